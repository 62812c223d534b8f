#!/usr/bin/env python3
"""Whether an X display server accepts a client: connects to DISPLAY as a
client does (libxcb, with XAUTHORITY), until it is accepted or SECONDS have
passed. Exit status 0 when it was accepted, 1 otherwise.

A server that named its display number can still be out of reach: another
server ending at that moment can take the socket file with it."""
import ctypes
import sys
import time


def main():
    display = sys.argv[1].encode()
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    xcb = ctypes.CDLL("libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    until = time.monotonic() + seconds
    while True:
        connection = xcb.xcb_connect(display, None)
        refused = xcb.xcb_connection_has_error(connection)
        xcb.xcb_disconnect(connection)
        if not refused:
            return 0
        if time.monotonic() >= until:
            return 1
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main())
