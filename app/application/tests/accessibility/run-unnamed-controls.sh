#!/usr/bin/env bash
# Starts the application with a picture on an X display server of its own
# (tools/with-x-display.sh), with the accessibility bus on the current session
# bus, and walks its tree over AT-SPI as a screen reader does
# (unnamed_controls.py, or the check named third; its output and exit status
# are this script's).
# Usage: run-unnamed-controls.sh PROGRAM PICTURE [CHECK]
set -euo pipefail
program=$1
picture=$2
check=${3:-unnamed_controls.py}
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xauth mcookie "$launcher" /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: install the packages xvfb, xauth, at-spi2-core and python3-pyatspi" >&2
    exit 3
  fi
done
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "no session bus: run under tools/with-session-bus.sh" >&2
  exit 3
fi

# On an X display server of its own that takes clients.
if [ "${LUNVIK_OWN_X_DISPLAY:-}" != "${DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  exec "$here/../../../../tools/with-x-display.sh" "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

"$launcher" --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)

mkdir -p "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$program" "$picture" >"$work/app.log" 2>&1 &
pids+=($!)

status=0
/usr/bin/python3 "$here/$check" "$(basename "$program")" 60 "$(basename "$picture")" ||
  status=$?
if [ "$status" -ge 2 ]; then
  echo "--- application" >&2
  cat "$work/app.log" >&2
  echo "--- accessibility bus" >&2
  cat "$work/bus.log" >&2
fi
exit "$status"
