#!/usr/bin/env bash
# Runs a command with a window manager (Openbox) on the X display that
# DISPLAY names, for the tests of what a window manager does to a window: it
# frames, places, maximizes and restores it, and resizes it in steps of its
# own. Inside tools/with-x-display.sh:
#   tools/with-x-display.sh tools/with-window-manager.sh command...
set -euo pipefail
if ! command -v openbox >/dev/null || ! command -v xprop >/dev/null; then
  echo "openbox or xprop is missing: install the packages openbox and x11-utils" >&2
  exit 1
fi
log=$(mktemp)
openbox --sm-disable >"$log" 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; rm -f "$log"' EXIT
# The manager has taken the screen once the root window names its check
# window.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$manager" 2>/dev/null; then
    cat "$log" >&2
    echo "the window manager did not start" >&2
    exit 1
  fi
  sleep 0.05
done
# Tests that need a window manager look for this.
export LUNVIK_WINDOW_MANAGER=openbox
"$@"
