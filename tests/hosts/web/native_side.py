#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The window's program for the page's network tests: sk on an Xvfb display of its own,
hosting or joining a room of sk-server, read back and typed at by XTEST keys (the e2e
tests' own helpers). Commands on standard input, one answer line each:
  ready            once the window is on the menu
  shot             the 640 x 480 page as palette indices, base64
  key NAME         xdotool key names (XTEST)
  title            the window's title
  terminal         the terminal's text, base64
  wait             sk's exit code, once it ended (within 30 s)
  quit             ends sk and the display
Usage: native_side.py SK SERVER_ADDRESS host|join ROOM"""
import base64
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import sklib  # noqa: E402
import netlib  # noqa: E402


def main():
    sk_path, address, role, room = sys.argv[1:5]
    args = ["--host" if role == "host" else "--join", address, "--room", room]
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, args=args) as sk:
        win = None
        for line in sys.stdin:
            command, _, rest = line.strip().partition(" ")
            try:
                if command == "ready":
                    win = sk.window(timeout=60, title="^STEZKOVKA\\+ - room ")
                    sk.wait_for_screen(win, lambda s: {9, 15} & set(s.game_row(48)), timeout=30, what="the menu")
                    answer = "ok"
                elif command == "shot":
                    rows = sk.screenshot(win).game_pixels()
                    answer = base64.b64encode(bytes(c if c >= 0 else 255 for row in rows for c in row)).decode()
                elif command == "key":
                    netlib.xtest_keys(x.display, win, rest)
                    answer = "ok"
                elif command == "title":
                    answer = netlib.window_title(x.display, win)
                elif command == "terminal":
                    answer = base64.b64encode(sk.terminal().encode()).decode()
                elif command == "wait":
                    answer = str(netlib.wait_exit(sk, 30))
                elif command == "quit":
                    print("ok", flush=True)
                    return
                else:
                    answer = "error unknown command " + command
            except Exception as e:  # noqa: BLE001 - said to the test, which fails
                answer = "error " + " ".join(str(e).split())
            print(answer, flush=True)


if __name__ == "__main__":
    main()
