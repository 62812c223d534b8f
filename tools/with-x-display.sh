#!/usr/bin/env bash
# Runs a command on an X display server of its own (Xvfb), for the tests of
# what the window system decides, such as which window has the keys.
set -euo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing: install the package xvfb" >&2
  exit 1
fi
export QT_QPA_PLATFORM=xcb
# In sanitized builds: the X keyboard library hands strndup a keymap name
# that is bounded but not terminated, which the strict string checks take for
# an overflow.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
# LUNVIK_X_SCREEN sets the screen's size, for tests of what fits on it.
exec xvfb-run -a -s "-screen 0 ${LUNVIK_X_SCREEN:-1280x1024x24} -nolisten tcp" "$@"
