#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Job control of the real program under Xvfb, from interactive shells in a tmux pane
(dash, and bash without its line editor), the terminal read from outside with stty -F:

- Ctrl+Z during a demonstration: the game stops, and the terminal is exactly as before
  it started; fg: the game's mode again, and the same match plays on. In dash and in
  bash (bash puts its own mode back at a stop, so there it is fg that shows the fault).
- Ctrl+Z in the farewell pause, then fg: the farewell painted again, and the rest of
  the pause still to come: no time passed while stopped.
- SIGTSTP, then SIGCONT sent by another program: stopped as by Ctrl+Z; continued in
  the background it leaves the shell's terminal alone and plays on; fg takes it.
- SIGSTOP and SIGCONT in the farewell pause (from a plain sh): the rest of the pause
  still to come.

Usage: test_reliability_job_control.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_reliability_breaks import in_play  # noqa: E402
from reliability_flow import leave, menu_shown, playing  # noqa: E402
from test_reliability_soak import start_demonstration, trail_pixels  # noqa: E402

FAREWELL = "STEZKOVKA+ v. 2.0"
FAREWELL_PAUSE_S = 0.999
STOPPED_S = 1.5


def stopped(pid, timeout=5):
    sklib.wait_until(lambda: sklib.process_state(pid) == "T", timeout, interval=0.005, what="sk to stop")


def running(pid, timeout=5):
    sklib.wait_until(lambda: sklib.process_state(pid) not in ("T", None), timeout, interval=0.01,
                     what="sk to go on")


def settled(read, timeout=3):
    """A reading of the terminal that has stayed the same for a moment."""
    last = [None, 0.0]

    def same():
        now = read()
        if now != last[0]:
            last[0], last[1] = now, time.monotonic()
            return None
        return now if time.monotonic() - last[1] > 0.2 else None
    return sklib.wait_until(same, timeout, interval=0.05, what="the terminal to settle")


def expect_game_mode(tty, timeout=2):
    sklib.wait_until(lambda: sklib.game_mode(sklib.tty_flags(tty)), timeout, interval=0.02,
                     what="the game's terminal mode (-icanon -echo -ixon); it is %s"
                     % sorted(f for f in sklib.tty_flags(tty) if f.lstrip("-") in ("icanon", "echo", "ixon")))


def quit_and_check(sh, win, tty, before):
    leave(sh, win)
    rc = sklib.wait_until(lambda: sh.file("rc"), 10, what="sk to end")
    if rc.strip() != "0":
        raise sklib.TestFailure("exit code %s, expected 0" % rc.strip())
    after = settled(lambda: sklib.tty_settings(tty))
    if after != before:
        raise sklib.TestFailure("the terminal was left changed: %s, was %s" % (after, before))


def ctrl_z_then_fg(sk_path, shell):
    def run():
        with sklib.Xvfb() as x, sklib.ShellPane(sk_path, x.display, shell=shell) as sh:
            tty = sh.tty()
            before = sklib.tty_settings(tty)
            sh.type_line('"$SK"')
            win = sh.window(timeout=20)
            start_demonstration(sh, win)
            in_play(sh, win)
            pid = sh.sk_pid()
            sh.keys("C-z")
            stopped(pid)
            trails = trail_pixels(sh.screenshot(win))
            now = settled(lambda: sklib.tty_settings(tty))
            if now != before:
                raise sklib.TestFailure("stopped, the terminal is %s, was %s" % (now, before))
            sh.type_line('fg; echo $? > "$T/rc"')
            running(pid)
            expect_game_mode(tty)
            later = playing(sh, win)
            print("     %s: trail pixels %d when stopped, %d after fg" % (shell[0], trails, later), flush=True)
            quit_and_check(sh, win, tty, before)
    return run


def farewell_ctrl_z(sk_path):
    def run():
        with sklib.Xvfb() as x, sklib.ShellPane(sk_path, x.display) as sh:
            tty = sh.tty()
            before = sklib.tty_settings(tty)
            sh.type_line('"$SK"')
            win = sh.window(timeout=20)
            sh.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            pid = sh.sk_pid()
            time.sleep(0.3)
            leave(sh, win)
            sklib.wait_until(lambda: FAREWELL in sh.screen(), 5, interval=0.005, what="the farewell screen")
            seen = time.monotonic()
            sh.keys("C-z")
            stopped(pid)
            into_pause = time.monotonic() - seen
            time.sleep(STOPPED_S)
            if FAREWELL in sh.screen().split("Stopped")[-1]:
                raise sklib.TestFailure("the shell's prompt did not come")
            sh.type_line('fg; echo $? > "$T/rc"')
            resumed = time.monotonic()
            sklib.wait_until(lambda: FAREWELL in sh.screen() and "Stopped" not in sh.screen(), 2,
                             interval=0.01, what="the farewell painted again")
            rc = sklib.wait_until(lambda: sh.file("rc"), 5, interval=0.01, what="sk to end")
            left = time.monotonic() - resumed
            expected = FAREWELL_PAUSE_S - into_pause
            print("     stopped %.0f ms into the pause; ended %.0f ms after fg (about %.0f ms were left)"
                  % (into_pause * 1000, left * 1000, expected * 1000), flush=True)
            if left < 0.5 * expected:
                raise sklib.TestFailure("the pause did not go on after fg: ended %.0f ms after it" % (left * 1000))
            if rc.strip() != "0":
                raise sklib.TestFailure("exit code %s, expected 0" % rc.strip())
            after = settled(lambda: sklib.tty_settings(tty))
            if after != before:
                raise sklib.TestFailure("the terminal was left changed: %s, was %s" % (after, before))
    return run


def signals_from_outside(sk_path):
    def run():
        with sklib.Xvfb() as x, sklib.ShellPane(sk_path, x.display) as sh:
            tty = sh.tty()
            before = sklib.tty_settings(tty)
            sh.type_line('"$SK"; echo $? > "$T/first"')
            win = sh.window(timeout=20)
            sh.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            pid = sh.sk_pid()
            os.kill(pid, signal.SIGTSTP)
            stopped(pid)
            now = settled(lambda: sklib.tty_settings(tty))
            if now != before:
                raise sklib.TestFailure("stopped by SIGTSTP, the terminal is %s, was %s" % (now, before))
            # Continued, but the shell keeps the terminal: a background job now.
            os.kill(pid, signal.SIGCONT)
            running(pid)
            start_demonstration(sh, win)
            in_play(sh, win)
            now = sklib.tty_settings(tty)
            if now != before:
                raise sklib.TestFailure("continued in the background, it changed the shell's terminal to %s" % now)
            sh.type_line('fg; echo $? > "$T/rc"')
            expect_game_mode(tty)
            quit_and_check(sh, win, tty, before)
    return run


def farewell_sigstop(sk_path):
    def run():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
            win = sk.window(timeout=20)
            sk.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            pid = sk.sk_pid()
            time.sleep(0.3)
            leave(sk, win)
            sklib.wait_until(lambda: FAREWELL in sk.terminal(), 5, interval=0.005, what="the farewell screen")
            seen = time.monotonic()
            os.kill(pid, signal.SIGSTOP)
            stopped(pid)
            into_pause = time.monotonic() - seen
            time.sleep(STOPPED_S)
            os.kill(pid, signal.SIGCONT)
            resumed = time.monotonic()
            code = sk.wait(timeout=5)
            left = time.monotonic() - resumed
            expected = FAREWELL_PAUSE_S - into_pause
            print("     SIGSTOP %.0f ms into the pause; ended %.0f ms after SIGCONT (about %.0f ms were left)"
                  % (into_pause * 1000, left * 1000, expected * 1000), flush=True)
            if left < 0.5 * expected:
                raise sklib.TestFailure("the pause did not go on after SIGCONT: ended %.0f ms after it" % (left * 1000))
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0" % code)
            if not sk.terminal_restored():
                raise sklib.TestFailure("the terminal's settings were not restored")
    return run


def main(sk_path):
    results = sklib.Results()
    results.check_all([
        ("dash: Ctrl+Z in play gives the terminal back as it was; fg takes it and the match plays on",
         ctrl_z_then_fg(sk_path, sklib.ShellPane.DASH)),
        ("bash: Ctrl+Z in play gives the terminal back as it was; fg takes it and the match plays on",
         ctrl_z_then_fg(sk_path, sklib.ShellPane.BASH)),
        ("Ctrl+Z in the farewell pause: fg paints the farewell again and the pause goes on",
         farewell_ctrl_z(sk_path)),
        ("SIGTSTP stops it like Ctrl+Z; SIGCONT in the background leaves the terminal alone; fg takes it",
         signals_from_outside(sk_path)),
        ("SIGSTOP and SIGCONT in the farewell pause: no time passed while stopped",
         farewell_sigstop(sk_path)),
    ], workers=5)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
