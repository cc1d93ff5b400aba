# SPDX-License-Identifier: GPL-2.0-or-later
"""Steps through the real program that the reliability scripts share: knowing the menu
and the question on the screen, leaving through the question from anywhere, and seeing
that a match is being played."""

import time

import sklib
from test_reliability_soak import trail_pixels


def menu_shown(shot):
    """The menu's stripes: every third line from y 48 to 108 white, the rest light blue."""
    return all(shot.game_pixel(x, r * 4) == (15 if r % 3 == 0 else 9) for r in range(12, 28) for x in (0, 639))


QUESTION_BANDS = ((148, 172), (200, 224))  # "Navrat do OS ?" and "(a/n)", rows from..to


def question_shown(shot):
    """ "Navrat do OS ?" in yellow, at size 3, on a page black elsewhere: a match whose
    yellow obstacles happen to fill that band alone is not the question (every sixteenth
    row and column is looked at, so the arena's frame and trails are seen)."""
    seen = set()
    for gy in range(148, 148 + 24):
        seen.update(shot.game_row(gy, 156, 156 + 14 * 24 - 1))
    seen.discard(0)
    if seen != {14}:
        return False

    def in_text(y):
        return any(a <= y < b for a, b in QUESTION_BANDS)
    for gy in range(0, shot.page_height, 16):
        if not in_text(gy) and any(shot.game_row(gy)):
            return False
    for gx in range(0, 640, 16):
        if any(shot.game_pixel(gx, gy) for gy in range(shot.page_height) if not in_text(gy)):
            return False
    return True


def leave(sk, win, timeout=20):
    """From a match, its end screens or the menu: Escape until the menu shows (an Escape
    in a crash message is dropped by the game, so it may take a few), Escape again for
    the question, and "a". `sk` is an sklib.Sk or sklib.ShellPane."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        shot = sk.screenshot(win)
        if question_shown(shot):
            sk.key(win, "a")
            return
        if menu_shown(shot):
            time.sleep(0.3)  # keys that come during a menu beep are dropped
            sk.key(win, "Escape")
            try:
                sk.wait_for_screen(win, question_shown, timeout=2, what="the question")
            except sklib.TestFailure:
                continue
            sk.key(win, "a")
            return
        sk.key(win, "Escape")
        time.sleep(0.3)
    raise sklib.TestFailure("could not reach the question within %d s" % timeout)


def playing(sk, win, timeout=5):
    """Returns once the arena changes between two screenshots: the match goes on."""
    first = sk.screenshot(win).image.data

    def changed():
        time.sleep(0.2)
        return sk.screenshot(win).image.data != first
    sklib.wait_until(changed, timeout, interval=0.05, what="the match to go on")
    return trail_pixels(sk.screenshot(win))


def farewell_held_in_window(sk, win, timeout=10):
    """With the window as the text console: the farewell screen shows there, exactly, and
    stays after its pause until a key, which is sent once the pause is over."""
    import text_screen
    screen = text_screen.farewell()
    last = ["no shot"]

    def shown():
        last[0] = screen.problem(sk.screenshot(win))
        return last[0] is None
    try:
        sklib.wait_until(shown, timeout, interval=0.05, what="the farewell screen in the window")
    except sklib.TestFailure as e:
        raise sklib.TestFailure("%s; last difference: %s" % (e, last[0]))
    time.sleep(1.2)  # a key during the farewell's pause is dropped; this one comes after it
    sk.key(win, "x")
