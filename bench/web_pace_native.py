#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Benchmark: how many ticks a second the native window holds, measured as
bench/web_pace.mjs measures the page: trail growth of a demonstration (large arena, no
obstacles, no slowing points) in xwd read-backs of the real window under Xvfb.

Usage: web_pace_native.py PATH-TO-SK [TICK_DELAY_MS=1|20] [SECONDS=10]"""

import array
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import sklib  # noqa: E402

FROM_SPEED_3 = {60: ["4", "4", "4"], 40: ["4", "4", "4", "4"], 20: [], 7: ["4"], 1: ["4", "4"]}
GREEN, CYAN, WHITE = 0x00AA00, 0x00AAAA, 0xFFFFFF


def read(sk, win):
    """(time, trail pixels, wall pixels, score hash) of the window now, in game pixels."""
    t0 = time.monotonic()
    r = subprocess.run(["xwd", "-id", str(win), "-silent"], env=sk._x_env(), capture_output=True, timeout=10)
    t1 = time.monotonic()
    img = sklib.XwdImage(r.stdout)
    if img.bpp != 4:
        raise sklib.TestFailure("this benchmark reads 32-bit windows only")
    px = array.array("I")
    px.frombytes(img.data[img.offset:img.offset + img.bytes_per_line * img.height])
    if img.endian != sys.byteorder:
        px.byteswap()
    mask = img.red_mask | img.green_mask | img.blue_mask
    if mask != 0xFFFFFF:
        raise sklib.TestFailure("this benchmark reads 8-bit RGB channels only")
    px = array.array("I", (v & mask for v in px))
    shot = sklib.Screenshot(img, 480)
    vx, vy, vw, vh = shot.view
    per_pixel = (vw // 640) * (vh // 480)
    trail = (px.count(GREEN) + px.count(CYAN)) // per_pixel
    walls = px.count(WHITE) // per_pixel
    score = hash(tuple(shot.game_row(392)))
    return (t0 + t1) / 2.0, trail, walls, score


def check_menu(sk, win, keys):
    dump = os.environ.get("SK_PAGE_DUMP") or os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "tests", "hosts", "web", "sk_page_dump")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "menu.pgm")
        args = [dump, "--clock", "1", "--end-shot", out]
        for i, k in enumerate(keys):
            args += ["--key", "%d:%s" % (2000 + 100 * i, "enter" if k == "Return" else k)]
        subprocess.run(args, check=True, capture_output=True, timeout=60)
        with open(out, "rb") as f:
            data = f.read()
    want = data[len(data) - 640 * 480:]
    got = sk.screenshot(win).game_pixels()
    wrong = sum(1 for y in range(480) for x in range(640) if got[y][x] != want[y * 640 + x])
    if wrong:
        raise sklib.TestFailure("the menu is not as its keys would make it (a key lost?): %d pixels differ" % wrong)


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    delay = int(argv[2]) if len(argv) > 2 else 1
    seconds = float(argv[3]) if len(argv) > 3 else 10.0
    with sklib.Xvfb() as x, sklib.Sk(argv[1], x.display, tmux=True) as sk:
        win = sk.window(timeout=20)
        sk.wait_for_screen(win, lambda s: {9, 15} & set(s.game_row(48)), timeout=20, what="the menu")
        time.sleep(0.2)
        # The menu drops a key typed during the beep of the one before: the settings are
        # checked against the headless backend's menu for the same keys.
        menu_keys = ["2", "3", "3", "3", "5"] + FROM_SPEED_3[delay] + ["Return", "Return", "Return"]
        for key in menu_keys:
            sk.key(win, key)
            time.sleep(0.15)
        check_menu(sk, win, menu_keys)
        sk.key(win, "space")
        samples = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            samples.append(read(sk, win))
            time.sleep(0.25)
    # As for the page: stretches of read-backs within one round, their trailing read-backs
    # without growth and the interval in which the round ended left out; the window too
    # shows the frame last presented.
    stretches = []
    run = []

    def close():
        while len(run) > 1 and run[-1][1] == run[-2][1]:
            run.pop()
        if run:
            run.pop()
        if len(run) > 1 and run[-1][0] - run[0][0] >= 0.5:
            stretches.append(list(run))
        run.clear()

    for x in samples:
        t, trail, walls, score = x
        playing = walls > 1000 and trail > 0
        if run and (not playing or score != run[-1][3] or trail < run[-1][1]):
            close()
        if playing:
            run.append(x)
    close()
    ticks = sum((r[-1][1] - r[0][1]) / 2.0 for r in stretches)
    secs = sum(r[-1][0] - r[0][0] for r in stretches)
    if secs < 2.0:
        print("too little play to measure (%.1f s)" % secs)
        return 1
    rate = ticks / secs
    expected = 1000.0 / delay
    print("window tick_delay %d ms: %.1f ticks/s = %.4f of %g (%.0f ticks in %d rounds' stretches, %.1f s of play)"
          % (delay, rate, rate / expected, expected, ticks, len(stretches), secs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
