#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program under Xvfb in a terminal: the window, the title, the menu, and
Ctrl+C in the window ending it with exit code 0 and the break message on the terminal.

Usage: test_startup.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

TITLE_ROWS = (204, 214, 226, 236)  # rows through the size-6 title at (78, 200)


def title_colours(shot):
    """Colours other than black on sample rows through the title's glyphs."""
    seen = set()
    for y in TITLE_ROWS:
        seen.update(shot.game_row(y, 78, 557))
    seen.discard(0)
    return seen


def menu_stripes(shot):
    return {9, 15} & set(shot.game_row(48))


def main(sk_path):
    results = sklib.Results()
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
        state = {}

        def window_appears():
            state["win"] = sk.window(timeout=15)
            w, h = sk.window_size(state["win"])
            # 1024 x 768 holds one whole multiple of 640 x 480.
            if (w, h) != (640, 480):
                raise sklib.TestFailure("window is %sx%s, expected 640x480" % (w, h))

        results.check("window titled STEZKOVKA+ at 640x480", window_appears)
        if "win" not in state:
            return results.finish()
        win = state["win"]

        def title_then_menu():
            seen = set()
            end = time.monotonic() + 15
            while time.monotonic() < end:
                shot = sk.screenshot(win)
                if menu_stripes(shot):
                    state["menu"] = shot
                    break
                seen |= title_colours(shot)
                time.sleep(0.005)
            if not seen:
                raise sklib.TestFailure("the title never showed")
            # The title steps through the colours 50 ms each and ends white; a screenshot
            # may miss a step, but not most of them.
            if len(seen) < 6:
                raise sklib.TestFailure("the title showed only colours %s" % sorted(seen))
            if "menu" not in state:
                raise sklib.TestFailure("no menu (row 48 never got colour 9 or 15) after the title")
            print("     title colours seen: %s" % sorted(seen))

        results.check("title animates, then the menu replaces it", title_then_menu)

        def crisp_pixels():
            shot = state.get("menu") or sk.screenshot(win)
            vx, vy, vw, vh = shot.view
            odd = [(x, vy + 48) for x in range(vx, vx + vw) if shot.window_rgb(x, vy + 48) not in sklib.PALETTE]
            if odd:
                raise sklib.TestFailure("%d window pixels of row 48 are not palette colours (blurred?)" % len(odd))
            if not shot.bars_black():
                raise sklib.TestFailure("something outside the page's box is not black")

        results.check("every shown pixel is a palette colour", crisp_pixels)

        def ctrl_c_ends():
            sk.key(win, "ctrl+c")
            code = sk.wait(timeout=5)
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0" % code)
            text = sk.terminal()
            if "Control-Break stisknut.  Program je prerusen..." not in text:
                raise sklib.TestFailure("break message missing; terminal shows:\n%s" % text)

        results.check("Ctrl+C in the window: message on the terminal, exit code 0", ctrl_c_ends)

    # Two more ways out, each from the menu, which waits in getch: Ctrl+C on the terminal
    # is a break with its message; closing the window is leaving, with none.
    ways = [
        ("closing the window ends it with exit code 0 and no break message",
         lambda sk, win: sk.close_window(win), False),
        ("Ctrl+C on the terminal ends it with exit code 0", lambda sk, win: sk.send_terminal_keys("C-c"), True),
    ]
    for name, act, message in ways:
        def run(act=act, message=message):
            with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
                win = sk.window(timeout=15)
                sk.wait_for_screen(win, menu_stripes, timeout=15, what="the menu")
                time.sleep(0.2)
                act(sk, win)
                code = sk.wait(timeout=5)
                if code != 0:
                    raise sklib.TestFailure("exit code %d, expected 0" % code)
                text = sk.terminal()
                if ("Control-Break stisknut.  Program je prerusen..." in text) != message:
                    raise sklib.TestFailure("break message %s; terminal shows:\n%s"
                                            % ("missing" if message else "shown", text))
        results.check(name, run)

    def ega_on_pipes():
        # --console=terminal: the console stays on the pipes although there is no terminal.
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, env={"SK_SCREEN": "640x350"},
                                         args=["--console=terminal"]) as sk:
            win = sk.window(timeout=15)
            # The menu's stripes stand at 12 * unit_y = 36 on the 350-row page.
            shot = sk.wait_for_screen(win, lambda s: {9, 15} & set(s.game_row(36)), timeout=15,
                                      what="the menu on the 350-row page")
            if shot.view != (0, 0, 640, 480):
                raise sklib.TestFailure("350 rows not stretched to the 4:3 window: view %s" % (shot.view,))
            sk.key(win, "ctrl+c")
            code = sk.wait(timeout=5)
            out = sk.stdout.decode("utf-8", "replace")
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0" % code)
            # No terminal: the text screen comes out as plain lines at the end.
            if not out.endswith("\nControl-Break stisknut.  Program je prerusen...\n") or "\x1b" in out:
                raise sklib.TestFailure("stdout %r" % out)

    results.check("640x350 stretched to 4:3; piped stdout gets the text screen as plain lines", ega_on_pipes)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
