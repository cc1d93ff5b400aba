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
  count            for bench/web_net_pace.mjs: time, trail and wall pixels, score hash
  kill             SIGKILL to sk, as a program that crashed
  wait             sk's exit code, once it ended (within 30 s)
  quit             ends sk and the display
Usage: native_side.py SK SERVER_ADDRESS host|join ROOM [RECORDING]"""
import base64
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import sklib  # noqa: E402
import netlib  # noqa: E402


class FastReader:
    """The page out of a window's xwd dump in some tens of milliseconds: where each game
    pixel's centre lies in the dump is worked out once per window size, and each raw
    pixel is looked up among the palette's raw values."""

    def __init__(self):
        self.key = None

    def page(self, shot):
        img = shot.image
        if img.bpp != 4 or img.endian != "little" or img.bytes_per_line % 4:
            rows = shot.game_pixels()
            return bytes(c if c >= 0 else 255 for row in rows for c in row)
        if (img.width, img.height) != self.key:
            self.key = (img.width, img.height)
            words_per_line = img.bytes_per_line // 4
            self.index = []
            for gy in range(480):
                for gx in range(640):
                    cx, cy = shot._centre(gx, gy)
                    self.index.append(cy * words_per_line + cx)
            self.raw = {}
            for rgb, i in sklib._INDEX_OF.items():
                self.raw[(rgb[0] << img.shifts[0]) | (rgb[1] << img.shifts[1]) | (rgb[2] << img.shifts[2])] = i
        words = memoryview(img.data)[img.offset:img.offset + img.height * img.bytes_per_line].cast("I")
        mask = img.red_mask | img.green_mask | img.blue_mask
        raw = self.raw
        return bytes(raw.get(words[i] & mask, 255) for i in self.index)


def count(sk, win):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench"))
    import web_pace_native
    t, trail, walls, score = web_pace_native.read(sk, win)
    return "%.6f" % t, trail, walls, score & 0x7FFFFFFF


def main():
    sk_path, address, role, room = sys.argv[1:5]
    args = ["--host" if role == "host" else "--join", address, "--room", room]
    if len(sys.argv) > 5:
        args += ["--record", sys.argv[5]]
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, args=args) as sk:
        win = None
        reader = FastReader()
        for line in sys.stdin:
            command, _, rest = line.strip().partition(" ")
            try:
                if command == "ready":
                    win = sk.window(timeout=60, title="^STEZKOVKA\\+ - room ")
                    sk.wait_for_screen(win, lambda s: {9, 15} & set(s.game_row(48)), timeout=30, what="the menu")
                    answer = "ok"
                elif command == "shot":
                    answer = base64.b64encode(reader.page(sk.screenshot(win))).decode()
                elif command == "count":
                    # For the pace benchmark: when, and the trails' and walls' pixels and the
                    # score row's hash, as bench/web_pace_native.py counts them.
                    answer = " ".join(str(v) for v in count(sk, win))
                elif command == "key":
                    netlib.xtest_keys(x.display, win, rest)
                    answer = "ok"
                elif command == "title":
                    answer = netlib.window_title(x.display, win)
                elif command == "terminal":
                    answer = base64.b64encode(sk.terminal().encode()).decode()
                elif command == "wait":
                    answer = str(netlib.wait_exit(sk, 30))
                elif command == "kill":
                    sk.signal(signal.SIGKILL)
                    answer = "ok"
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
