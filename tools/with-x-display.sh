#!/usr/bin/env bash
# Runs a command on an X display server of its own (Xvfb), for the tests of
# what the window system decides, such as which window has the keys.
set -euo pipefail
for tool in Xvfb xauth mcookie; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: install the packages xvfb and xauth" >&2
    exit 1
  fi
done
export QT_QPA_PLATFORM=xcb
# In sanitized builds: the X keyboard library hands strndup a keymap name
# that is bounded but not terminated, which the strict string checks take for
# an overflow.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
folder=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap cleanup EXIT
# The server takes a display number that is free and names it once it
# accepts clients: servers started at the same moment by tests run side by
# side never pick the same number, as they can when each looks for a free
# one first. Its cookie does not depend on the number.
cookie=$(mcookie)
touch "$folder/server" "$folder/client"
xauth -q -f "$folder/server" add :0 . "$cookie"
# LUNVIK_X_SCREEN sets the screen's size, for tests of what fits on it.
# Without -noreset the server starts over each time its last client leaves,
# and a client connecting at that moment is turned away ("could not connect
# to display"), as a test's program is when a helper it started left first.
Xvfb -displayfd 3 -auth "$folder/server" -nolisten tcp -noreset \
  -screen 0 "${LUNVIK_X_SCREEN:-1280x1024x24}" 3>"$folder/display" 2>"$folder/log" &
server=$!
until [ -n "$(head -n 1 "$folder/display" 2>/dev/null)" ]; do
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$folder/log" >&2
    echo "the X display server did not start" >&2
    exit 1
  fi
  sleep 0.05
done
number=$(head -n 1 "$folder/display")
export DISPLAY=":$number"
export XAUTHORITY="$folder/client"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
export LUNVIK_OWN_X_DISPLAY="$DISPLAY"
"$@"
