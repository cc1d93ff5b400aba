#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Started with no terminal at all (its own session, standard input, output and error
not terminals), as the desktop menu starts it, the window is the DOS text console:

- the loading text stands in the window in the 80 x 25 text mode, then the menu comes;
- Escape and "a" leave the farewell screen in the window, read back pixel by pixel
  against the text screen (the 8 x 16 glyphs, the colours on black, the cursor blinking
  at column 1 of row 15); it stays there well after its pause, until a key, and the
  program ends with code 0, having written nothing to standard output;
- Ctrl+C in the menu: the break message stands in the window until a key, code 0;
- a warning about sk.conf shows in the window's text console before the loading text;
- --console=window from a terminal: the same, and the terminal is left untouched;
- with no display either, the start-up failure still ends at once with code 1;
- with the terminal as the console and stderr on it, a missing sound device is said
  once, after the game, under the farewell screen, never on the screen while it runs;
  the farewell screen there stands on an explicit black background.

Usage: test_console_window.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
import text_screen as ts  # noqa: E402
from test_reliability_soak import menu_shown  # noqa: E402

# The farewell's pause is 999 ms; standing this long after it shows it is held.
HELD_S = 2.0


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def matches(sk, win, screen, what, timeout=10):
    """Screenshots until one is `screen` exactly; TestFailure with the last difference."""
    last = ["no shot"]

    def check():
        why = screen.problem(sk.screenshot(win))
        last[0] = why
        return why is None
    try:
        sklib.wait_until(check, timeout, interval=0.05, what=what)
    except sklib.TestFailure as e:
        raise sklib.TestFailure("%s; last difference: %s" % (e, last[0]))


def cursor_blinks(sk, win, screen):
    states = set()
    end = time.monotonic() + 1.5
    while time.monotonic() < end and len(states) < 2:
        states.add(screen.cursor_state(sk.screenshot(win)))
        time.sleep(0.03)
    expect(states == {True, False}, "the cursor at %s showed %s, not on and off" % (screen.cursor, states))


def no_terminal(sk_path, display, **kw):
    return sklib.Sk(sk_path, display, tmux=False, stdin_closed=True, new_session=True, **kw)


def leave_from_menu(sk, win):
    """Escape in the menu, then "a" at the question: the way to the farewell screen."""
    sk.key(win, "Escape")
    time.sleep(0.3)
    sk.key(win, "a")


def main(sk_path):
    results = sklib.Results()

    def loading_menu_farewell():
        with sklib.Xvfb() as x, no_terminal(sk_path, x.display) as sk:
            win = sk.window(timeout=15)
            # The loading text stands for 500 ms: keep the shot, read it whole after.
            shot = sk.wait_for_screen(win, lambda s: ts.ink_at_cell(s, 1, 2, 7) or menu_shown(s), timeout=10,
                                      what="the loading text")
            expect(not menu_shown(shot), "the menu came before any loading text was seen")
            problem = ts.loading().problem(shot)
            expect(problem is None, "the loading screen: %s" % problem)
            sk.wait_for_screen(win, menu_shown, timeout=10, what="the menu after the loading text")
            time.sleep(0.2)
            leave_from_menu(sk, win)
            left = time.monotonic()
            screen = ts.farewell()
            matches(sk, win, screen, "the farewell screen in the window")
            cursor_blinks(sk, win, screen)
            time.sleep(max(0.0, left + 0.825 + 0.999 + HELD_S - time.monotonic()))
            expect(sk.running(), "the program ended without a key")
            problem = screen.problem(sk.screenshot(win))
            expect(problem is None, "after its pause the farewell screen changed: %s" % problem)
            sk.key(win, "x")
            code = sk.wait(timeout=5)
            expect(code == 0, "exit code %d, expected 0" % code)
            out = sk.stdout.decode("utf-8", "replace")
            expect(out == "", "standard output got %r" % out)

    results.check("no terminal: the loading text, the menu, the farewell screen held in the window, "
                  "a key ends it with code 0", loading_menu_farewell)

    def settings_warning_first():
        home = tempfile.mkdtemp(prefix="sk-conf-")
        os.makedirs(os.path.join(home, "stezkovka"))
        path = os.path.join(home, "stezkovka", "sk.conf")
        with open(path, "w") as f:
            f.write("scale = banana\n")
        with sklib.Xvfb() as x, no_terminal(sk_path, x.display, env={"XDG_CONFIG_HOME": home}) as sk:
            win = sk.window(timeout=15)
            screen = ts.TextScreen()
            warning = "sk: %s:1: scale is a whole number from 1 to 16 or fit, not 'banana'" % path
            screen.put(1, 1, warning, 7)
            row = 1 + (len(warning) - 1) // 80 + 1  # the line, then the loading text's own line end
            screen.put(1, row + 1, "Loading Stezkovka+....", 7)
            screen.cursor = (23, row + 1)
            matches(sk, win, screen, "the warning, then the loading text, in the window")
            sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
            sk.key(win, "ctrl+c")

    results.check("no terminal: a warning about sk.conf stands in the window before the loading text",
                  settings_warning_first)

    def break_message():
        with sklib.Xvfb() as x, no_terminal(sk_path, x.display) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
            time.sleep(0.2)
            sk.key(win, "ctrl+c")
            matches(sk, win, ts.break_message(), "the break message in the window")
            time.sleep(1.0)
            expect(sk.running(), "the program ended before a key")
            sk.key(win, "x")
            code = sk.wait(timeout=5)
            expect(code == 0, "exit code %d, expected 0" % code)

    results.check("no terminal: Ctrl+C's break message stands in the window until a key, code 0", break_message)

    def asked_from_a_terminal():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, args=["--console=window"]) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
            time.sleep(0.2)
            leave_from_menu(sk, win)
            matches(sk, win, ts.farewell(), "the farewell screen in the window")
            time.sleep(1.2)  # a key during the farewell's pause is dropped; this one comes after it
            sk.key(win, "x")
            code = sk.wait(timeout=5)
            expect(code == 0, "exit code %d, expected 0" % code)
            text = sk.terminal()
            expect("Loading" not in text and "\u2591" not in text, "the terminal shows %r" % text)
            expect(sk.terminal_restored(), "the terminal's settings were not restored")

    results.check("--console=window from a terminal: the console is the window, the terminal untouched",
                  asked_from_a_terminal)

    def no_display_either():
        with no_terminal(sk_path, None) as sk:
            start = time.monotonic()
            code = sk.wait(timeout=10)
            took = time.monotonic() - start
            out = sk.stdout.decode("utf-8", "replace")
            expect(code == 1, "exit code %d, expected 1; output %r" % (code, out))
            expect("Graficka chyba: " in out, "no error line in %r" % out)
            expect(took < 3, "took %.1f s" % took)

    results.check("no terminal and no display: the failure ends at once with code 1", no_display_either)

    def no_sound_said_after_the_game():
        said = "Zvuk neni k dispozici: "
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, env={"SDL_AUDIODRIVER": "nosuchdriver"}) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
            time.sleep(0.3)
            expect(said not in sk.terminal(), "said on the console while the game runs:\n%s" % sk.terminal())
            leave_from_menu(sk, win)
            code = sk.wait(timeout=10)
            rows = sk.terminal().split("\n")
            expect(code == 0, "exit code %d" % code)
            at = [r + 1 for r, row in enumerate(rows) if said in row]
            expect(len(at) == 1 and at[0] >= 15, "said on rows %s:\n%s" % (at, "\n".join(rows)))
            expect(rows[0].startswith("\u2591\u2592\u2593") and "STEZKOVKA+ v. 2.0" in rows[3],
                   "the farewell screen is not whole:\n%s" % "\n".join(rows[:12]))
            print("     row %d: %s" % (at[0], rows[at[0] - 1].strip()))
            # The text screen's colours stand on black, whatever the terminal's own background.
            band = sk.terminal(colours=True).split("\n")[0]
            before = band[:band.find("\u2591")]
            params = [p for seq in re.findall(r"\x1b\[([0-9;]*)m", before) for p in seq.split(";")]
            expect("40" in params, "the band's row starts %r: no black background" % before)

    results.check("no sound device, stderr on the console's terminal: said once, after the game; "
                  "the farewell on black",
                  no_sound_said_after_the_game)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
