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
here=$(cd "$(dirname "$0")" && pwd)
export XAUTHORITY="$folder/client"
# A server whose clients cannot reach it (another server ending at that moment
# can take its socket file along) is replaced by one on another number.
for attempt in 1 2 3; do
  : >"$folder/display"
  # LUNVIK_X_SCREEN sets the screen's size, for tests of what fits on it.
  Xvfb -displayfd 3 -auth "$folder/server" -nolisten tcp \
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
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
  if "$here/x-display-answers.py" "$DISPLAY" 10; then
    break
  fi
  echo "the X display server on $DISPLAY takes no clients; another one is started" >&2
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
  if [ "$attempt" = 3 ]; then
    exit 1
  fi
done
export LUNVIK_OWN_X_DISPLAY="$DISPLAY"
"$@"
