#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program's window under a real window manager (openbox in Xvfb), read from
screenshots of the whole screen as a player sees it:

- at start, a 1600 x 1200 screen gets a 1280 x 960 window: every game pixel a crisp 2 x 2
  block of palette colours, the menu's stripes 2-pixel lines;
- resized to other shapes the page keeps 4:3, centred, with black bars: 1000 x 500 shows it
  at scale 1; asked for less than 640 x 480 the window stays at least that, so the whole
  page still shows at scale 1;
- Alt+Enter covers the whole screen with the page filling it (2.5 pages, sharp), and
  Alt+Enter again gives back the window's old size, while a demonstration plays on;
- with no window manager at all, --fullscreen --scale 2 and Alt+Enter put the page right
  all the same: the whole screen, the page centred at scale 2, and a centred window between;
- --fullscreen alone fills all of a 1600x1200 screen (2.5 pages), sharp: each game
  pixel's middle in its colour, the edges between smoothed.

Usage: test_window_manager.py PATH-TO-SK. Exit status 0 when every check passed."""

import array
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_reliability_soak import demo_marker, trail_pixels  # noqa: E402

SCREEN = (1600, 1200)
WM = "openbox"
NOT_PALETTE = 255
STRIPE_ROWS = range(48, 109, 4)  # the menu's horizontal lines, white and blue
STRIPE_COLUMNS = (4, 40, 600, 635)  # clear of the title drawn over them


class WindowManager:
    """openbox on the given display, until the context ends."""

    def __init__(self, display):
        self.display = display
        self.proc = None
        self.log = None

    def __enter__(self):
        path = shutil.which(WM)
        if not path:
            raise sklib.TestFailure("the window manager '%s' is not installed (tools/deps.sh test installs it)" % WM)
        env = dict(os.environ, DISPLAY=self.display)
        # No session manager; its complaints about a missing menu file go nowhere.
        self.proc = subprocess.Popen([path, "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            sklib.wait_until(self._running, 10, interval=0.05, what="the window manager to take the screen")
        except BaseException:
            self.__exit__()
            raise
        return self

    def _running(self):
        if self.proc.poll() is not None:
            raise sklib.TestFailure("%s ended at once (exit code %d)" % (WM, self.proc.returncode))
        out = x_run(self.display, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout
        return "window id" in out

    def __exit__(self, *exc):
        sklib.stop_process(self.proc)
        return False


def x_run(display, *cmd, check=False):
    return subprocess.run(list(cmd), env=dict(os.environ, DISPLAY=display), capture_output=True, text=True,
                          timeout=10, check=check)


def wm_state(display, win):
    return x_run(display, "xprop", "-id", str(win), "_NET_WM_STATE").stdout


class Frame:
    """The part of a screenshot of the whole screen that the window covers, as palette
    indices (NOT_PALETTE for any other colour). Also an image for sklib.Screenshot."""

    def __init__(self, display, rect):
        r = subprocess.run(["xwd", "-root", "-silent"], env=dict(os.environ, DISPLAY=display),
                           capture_output=True, timeout=20)
        if r.returncode != 0:
            raise sklib.TestFailure("xwd -root failed: %s" % r.stderr.decode(errors="replace").strip())
        img = sklib.XwdImage(r.stdout)
        self.x, self.y, self.width, self.height = rect
        # The window's part of the dump as one 32-bit value a pixel, little-endian first.
        raw = bytearray()
        for y in range(self.y, self.y + self.height):
            start = img.offset + y * img.bytes_per_line + self.x * img.bpp
            raw += r.stdout[start:start + self.width * img.bpp]
        if img.bpp == 3:
            wide = bytearray(len(raw) // 3 * 4)
            for k in range(3):
                wide[k::4] = raw[k::3] if img.endian == "little" else raw[2 - k::3]
            raw = wide
        elif img.endian != "little":
            src = bytes(raw)
            for k in range(4):
                raw[k::4] = src[3 - k::4]
        words = array.array("I")
        words.frombytes(bytes(raw))
        if sys.byteorder != "little":
            words.byteswap()
        mask = img.red_mask | img.green_mask | img.blue_mask
        lut = {}
        for i, (cr, cg, cb) in enumerate(sklib.PALETTE):
            lut[(cr << img.shifts[0]) | (cg << img.shifts[1]) | (cb << img.shifts[2])] = i
        self.rows = [bytes(lut.get(v & mask, NOT_PALETTE) for v in words[y * self.width:(y + 1) * self.width])
                     for y in range(self.height)]
        self.img = img

    def rgb(self, x, y):
        return self.img.rgb(self.x + x, self.y + y)

    def at(self, x, y):
        return self.rows[y][x]


def snapshot(display, win):
    rect = sklib.window_geometry(display, win)
    if rect is None:
        raise sklib.TestFailure("no geometry for window %s" % win)
    return Frame(display, rect)


# --- what a frame must show ------------------------------------------------------------

def not_palette(frame):
    """(count, first position) of pixels in no palette colour."""
    n, first = 0, None
    for y, row in enumerate(frame.rows):
        c = row.count(NOT_PALETTE)
        if c:
            if first is None:
                first = (row.index(NOT_PALETTE), y)
            n += c
    return n, first


def bars_problem(frame, box):
    """Why the outside of `box` (x, y, w, h) is not all black, or None."""
    bx, by, bw, bh = box
    for y, row in enumerate(frame.rows):
        if by <= y < by + bh:
            outside = row[:bx] + row[bx + bw:]
        else:
            outside = row
        if outside.count(0) != len(outside):
            x = next(i for i, c in enumerate(row) if c != 0 and not (by <= y < by + bh and bx <= i < bx + bw))
            return "window pixel (%d, %d) outside the page's box %s is %s, not black" % (x, y, box, frame.rgb(x, y))
    return None


def page_at_scale(frame, box, scale):
    """The 640 x 480 page read from a box where every game pixel must be a scale x scale
    block of one colour; TestFailure at the first block that is not."""
    bx, by, bw, bh = box
    if (bw, bh) != (640 * scale, 480 * scale):
        raise sklib.TestFailure("box %s is not 640x480 at scale %d" % (box, scale))
    page = []
    for gy in range(480):
        first = frame.rows[by + gy * scale][bx:bx + bw]
        line = first[::scale]
        if bytes(c for c in line for _ in range(scale)) != first:
            gx = next(i for i in range(bw) if first[i] != line[i // scale]) // scale
            raise sklib.TestFailure("game pixel (%d, %d) is not one %dx%d block" % (gx, gy, scale, scale))
        for k in range(1, scale):
            if frame.rows[by + gy * scale + k][bx:bx + bw] != first:
                raise sklib.TestFailure("game row %d is not %d window rows alike" % (gy, scale))
        page.append(line)
    return page


def stripes_problem(frame, box, scale):
    """The menu's stripes as lines `scale` pixels high, black between; None when they are."""
    bx, by = box[0], box[1]
    for gx in STRIPE_COLUMNS:
        x = bx + gx * scale
        for gy in range(STRIPE_ROWS[0] - 4, STRIPE_ROWS[-1] + 5):
            for k in range(scale):
                c = frame.at(x, by + gy * scale + k)
                want_line = gy in STRIPE_ROWS
                if (c in (9, 15)) != want_line or (not want_line and c != 0):
                    return "window row %d (game row %d, column %d) has colour %d" % (by + gy * scale + k, gy, gx, c)
    return None


def page_shot(frame):
    """sklib's reading of a frame (for the game-pixel helpers shared with other tests); a
    frame over the whole screen shows the page filling it."""
    return sklib.Screenshot(frame, sharp=(frame.x, frame.y, frame.width, frame.height) == (0, 0) + SCREEN)


def sharp_problem(frame):
    """Why the frame is not the page filling the whole screen sharply (each game pixel's
    middle a palette colour, some edges smoothed), or None."""
    if (frame.x, frame.y, frame.width, frame.height) != (0, 0) + SCREEN:
        return "window at %s" % ((frame.x, frame.y, frame.width, frame.height),)
    for gy in range(480):
        y = int((gy + 0.5) * SCREEN[1] / 480)
        row = bytes(frame.rows[y][int((gx + 0.5) * SCREEN[0] / 640)] for gx in range(640))
        if NOT_PALETTE in row:
            return "game row %d: the middle of game pixel %d is no palette colour" % (gy, row.index(NOT_PALETTE))
    soft, _ = not_palette(frame)
    if soft == 0:
        return "no smoothed edge anywhere: nearest scaling, not sharp"
    return None


def menu_stripes(frame):
    return {9, 15} & set(page_shot(frame).game_row(48))


def legends(frame):
    """The controls block of the menu, as game pixels."""
    shot = page_shot(frame)
    return [shot.game_row(y, 190, 560) for y in range(316, 372, 2)]


def both_computer(frame):
    """The controls block of the demonstration: "POCITAC" in both columns, no keys below."""
    shot = page_shot(frame)
    return (shot.count(15, 198, 316, 198 + 55, 323) > 0 and shot.count(15, 348, 316, 348 + 55, 323) > 0
            and shot.count(15, 198, 332, 560, 371) == 0)


def arena(frame):
    shot = page_shot(frame)
    return [shot.game_row(y, 98, 532) for y in range(102, 279)]


# --- the test --------------------------------------------------------------------------

def main(sk_path):
    results = sklib.Results()
    try:
        with sklib.Xvfb(*SCREEN) as x, WindowManager(x.display), sklib.Sk(sk_path, x.display, tmux=True) as sk:
            run_checks(results, x.display, sk)
    except sklib.TestFailure as e:
        results.failed += 1
        print("FAIL setting up: %s" % e, flush=True)
    try:
        with sklib.Xvfb(*SCREEN) as x, sklib.Sk(sk_path, x.display, tmux=True,
                                                 args=["--fullscreen", "--scale", "2"]) as sk:
            run_checks_without_wm(results, x.display, sk)
    except sklib.TestFailure as e:
        results.failed += 1
        print("FAIL setting up without a window manager: %s" % e, flush=True)
    try:
        with sklib.Xvfb(*SCREEN) as x, sklib.Sk(sk_path, x.display, tmux=True, args=["--fullscreen"]) as sk:
            run_fit_checks(results, x.display, sk)
    except sklib.TestFailure as e:
        results.failed += 1
        print("FAIL setting up --fullscreen: %s" % e, flush=True)
    return results.finish()


def run_fit_checks(results, display, sk):
    """Full screen with no --scale: 1600x1200 is 2.5 pages, between whole multiples. The
    page fills the whole screen, each game pixel's middle in its own colour, its edges
    smoothed (colours between the palette's), never a pixel doubled or dropped."""
    win = sk.window(timeout=15)

    def sharp_page(frame):
        return sharp_problem(frame) or (None if menu_stripes(frame) else "no menu stripe at game row 48")

    results.check("--fullscreen, 1600x1200: the page fills it, each pixel's middle exact, edges smoothed",
                  lambda: wait_frame_of(display, win, sharp_page, "the sharp page over the whole screen"))


def wait_frame_of(display, win, problem, what, interval=0.1):
    last = ["no frame"]

    def good():
        try:
            frame = snapshot(display, win)
        except sklib.TestFailure as e:
            last[0] = str(e)
            return None
        last[0] = problem(frame)
        return None if last[0] else frame
    try:
        return sklib.wait_until(good, 15, interval=interval, what=what)
    except sklib.TestFailure as e:
        raise sklib.TestFailure("%s; last seen: %s" % (e, last[0]))


def run_checks_without_wm(results, display, sk):
    """--fullscreen and Alt+Enter on an X server with no window manager: the game puts
    its window over the whole screen itself, and back."""
    win = sk.window(timeout=15)
    box = (160, 120, 1280, 960)  # 1600x1200 holds scale 2 at most

    def whole_screen_page(frame):
        if (frame.x, frame.y, frame.width, frame.height) != (0, 0) + SCREEN:
            return "window at %s" % ((frame.x, frame.y, frame.width, frame.height),)
        if not menu_stripes_at(frame, box):
            return "no menu in the box %s" % (box,)
        why = bars_problem(frame, box)
        if why:
            return why
        try:
            page_at_scale(frame, box, 2)
        except sklib.TestFailure as e:
            return str(e)
        return stripes_problem(frame, box, 2)

    def wait_for(problem, what):
        return wait_frame_of(display, win, problem, what, interval=0.05)

    results.check("no window manager, --fullscreen: the whole 1600x1200 screen, the menu at scale 2 centred",
                  lambda: wait_for(whole_screen_page, "the page over the whole screen"))

    def window_again():
        sk.key(win, "alt+Return")

        def problem(frame):
            if (frame.width, frame.height) == SCREEN:
                return "still the whole screen"
            x, y = (SCREEN[0] - frame.width) // 2, (SCREEN[1] - frame.height) // 2
            if (frame.x, frame.y) != (x, y):
                return "window at (%d, %d), not centred at (%d, %d)" % (frame.x, frame.y, x, y)
            return None
        wait_for(problem, "a window again, centred")
        sk.key(win, "alt+Return")
        wait_for(whole_screen_page, "the page over the whole screen again")

    results.check("no window manager, Alt+Enter: a centred window, and the whole screen again", window_again)


def menu_stripes_at(frame, box):
    return any(frame.at(box[0] + 8, box[1] + gy * 2) in (9, 15) for gy in STRIPE_ROWS)


def run_checks(results, display, sk):
    state = {}

    def wait_geometry(win, rect_ok, what, timeout=10):
        return sklib.wait_until(lambda: (lambda g: g if g and rect_ok(g) else None)(sklib.window_geometry(display, win)),
                                timeout, interval=0.05, what=what)

    def wait_frame(win, problem, timeout=10, what="the window"):
        """Frames until `problem(frame)` says nothing is wrong; the last reason on timeout."""
        last = ["no frame"]

        def good():
            try:
                frame = snapshot(display, win)
            except sklib.TestFailure as e:  # e.g. the window between two sizes
                last[0] = str(e)
                return None
            why = problem(frame)
            if why:
                last[0] = why
                return None
            return frame
        try:
            return sklib.wait_until(good, timeout, interval=0.05, what=what)
        except sklib.TestFailure as e:
            raise sklib.TestFailure("%s; last seen: %s" % (e, last[0]))

    def start_window():
        win = state["win"] = sk.window(timeout=15)
        title = x_run(display, "xprop", "-id", win, "_NET_WM_NAME").stdout
        if '"STEZKOVKA+"' not in title:
            raise sklib.TestFailure("window title: %s" % title.strip())
        frame_extents = x_run(display, "xprop", "-id", win, "_NET_FRAME_EXTENTS").stdout
        if "=" not in frame_extents:
            raise sklib.TestFailure("the window manager has not framed the window: %s" % frame_extents.strip())
        allowed = x_run(display, "xprop", "-id", win, "_NET_WM_ALLOWED_ACTIONS").stdout
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN"):
            if action not in allowed:
                raise sklib.TestFailure("the window manager does not allow %s: %s" % (action, allowed.strip()))
        g = wait_geometry(win, lambda g: True, "the window's geometry")
        if g[2:] != (1280, 960):
            raise sklib.TestFailure("window is %dx%d on a 1600x1200 screen, expected 1280x960" % g[2:])

        def menu_crisp(frame):
            if not menu_stripes(frame):
                return "no menu yet"
            n, first = not_palette(frame)
            if n:
                return "%d pixels in no palette colour, the first at %s: %s" % (n, first, frame.rgb(*first))
            try:
                state["page"] = page_at_scale(frame, (0, 0, 1280, 960), 2)
            except sklib.TestFailure as e:
                return str(e)
            return stripes_problem(frame, (0, 0, 1280, 960), 2)
        frame = wait_frame(win, menu_crisp, timeout=15, what="the menu at scale 2")
        page = state["page"]
        title = {c for row in page[52:100] for c in row[78:558]} - {0, 9, 15}
        if not title:
            raise sklib.TestFailure("no title colour among the stripes")
        print("     window %dx%d at (%d, %d), frame %s; title colours %s"
              % (frame.width, frame.height, frame.x, frame.y, frame_extents.split("=")[1].strip(), sorted(title)))

    results.check("window STEZKOVKA+ 1280x960: menu at scale 2, 2x2 blocks, stripes 2 rows high, palette only",
                  start_window)
    if "page" not in state:
        return
    win, page = state["win"], state["page"]

    def resize(w, h):
        subprocess.run(["xdotool", "windowsize", win, str(w), str(h)], env=dict(os.environ, DISPLAY=display),
                       check=True, timeout=10, capture_output=True)
        wait_geometry(win, lambda g: g[2:] == (w, h), "the window to become %dx%d" % (w, h))

    def scale_one_with_bars():
        resize(1000, 500)
        box = (180, 10, 640, 480)  # 500 rows hold one 480: scale 1, centred

        def problem(frame):
            return bars_problem(frame, box) or (None if page_at_scale(frame, box, 1) == page
                                                else "the page at scale 1 differs from the one at scale 2")
        wait_frame(win, problem, what="the page at scale 1 in 1000x500 with black bars")

    results.check("1000x500: the page at scale 1 centred at (180, 10), bars black", scale_one_with_bars)

    # Asked to be smaller than the page: the window manager keeps it at one whole page,
    # so every pixel of the page still shows, at scale 1.
    for w, h in [(500, 300), (480, 400), (800, 400)]:
        def at_least_the_page(w=w, h=h):
            subprocess.run(["xdotool", "windowsize", win, str(w), str(h)], env=dict(os.environ, DISPLAY=display),
                           check=True, timeout=10, capture_output=True)
            want = (max(w, 640), max(h, 480))
            g = wait_geometry(win, lambda g: g[2:] == want, "the window to become %dx%d" % want)
            box = ((want[0] - 640) // 2, (want[1] - 480) // 2, 640, 480)

            def problem(frame):
                n, first = not_palette(frame)
                if n:
                    return "%d pixels in no palette colour, the first at %s: %s" % (n, first, frame.rgb(*first))
                return bars_problem(frame, box) or (None if page_at_scale(frame, box, 1) == page
                                                    else "the page at scale 1 differs from the one at scale 2")
            wait_frame(win, problem, what="the whole page at scale 1 in %dx%d" % g[2:])
        results.check("asked for %dx%d: kept at %dx%d, the whole page at scale 1" % ((w, h) + (max(w, 640), max(h, 480))),
                      at_least_the_page)

    def demonstration():
        resize(1000, 500)
        box = (180, 10, 640, 480)
        wait_frame(win, lambda f: bars_problem(f, box) or (None if menu_stripes(f) else "no menu"),
                   what="the menu at 1000x500")
        presses = 0
        for _ in range(8):
            frame = snapshot(display, win)
            if both_computer(frame):
                break
            before = legends(frame)
            sk.key(win, "Return")
            presses += 1
            try:
                wait_frame(win, lambda f: None if legends(f) != before else "legends unchanged", timeout=2)
            except sklib.TestFailure:
                pass  # the key came while the menu beeped: it was lost, so again
        if not both_computer(snapshot(display, win)):
            raise sklib.TestFailure("Enter never got the menu to the demonstration")
        for _ in range(3):
            sk.key(win, "space")
            try:
                frame = wait_frame(win, lambda f: None if demo_marker(page_shot(f)) else "no D E M O", timeout=3)
                break
            except sklib.TestFailure:
                pass
        else:
            raise sklib.TestFailure("space did not start the demonstration")
        state["demo"] = frame
        print("     Enter pressed %d times" % presses)

    results.check("Enter three times and space start the demonstration", demonstration)
    if "demo" not in state:
        return

    def playing(frame, before):
        """A problem if the frame shows no demonstration with trails, or the same arena as `before`."""
        shot = page_shot(frame)
        if not demo_marker(shot):
            return "no D E M O on the screen"
        if trail_pixels(shot) == 0:
            return "no trails in the arena"
        if before is not None and arena(frame) == before:
            return "the arena has not changed"
        return None

    def fullscreen():
        old = sklib.window_geometry(display, win)
        before = arena(snapshot(display, win))
        sk.key(win, "alt+Return")
        g = wait_geometry(win, lambda g: g == (0, 0) + SCREEN, "the window to cover the whole screen")
        if "_NET_WM_STATE_FULLSCREEN" not in wm_state(display, win):
            raise sklib.TestFailure("the window manager does not know it as fullscreen")

        def problem(frame):
            return sharp_problem(frame) or playing(frame, before)
        frame = wait_frame(win, problem, what="the demonstration filling the whole screen")
        state["full"] = (old, arena(frame))
        print("     fullscreen %s; %d trail pixels" % (g, trail_pixels(page_shot(frame))))

    results.check("Alt+Enter: the whole 1600x1200 screen, the page filling it sharply, demo plays",
                  fullscreen)
    if "full" not in state:
        return

    def back_to_window():
        old, before = state["full"]
        sk.key(win, "alt+Return")
        g = wait_geometry(win, lambda g: g[2:] == old[2:], "the window to get back its %dx%d" % old[2:])
        if "_NET_WM_STATE_FULLSCREEN" in wm_state(display, win):
            raise sklib.TestFailure("still fullscreen for the window manager")
        box = (180, 10, 640, 480)

        def problem(frame):
            if (frame.width, frame.height) != old[2:]:
                return "window %dx%d" % (frame.width, frame.height)
            why = bars_problem(frame, box)
            if why:
                return why
            try:
                page_at_scale(frame, box, 1)
            except sklib.TestFailure as e:
                return str(e)
            return playing(frame, before)
        frame = wait_frame(win, problem, what="the demonstration at scale 1 in 1000x500 again")
        # It plays on: the arena keeps changing after both toggles.
        after = arena(frame)
        wait_frame(win, lambda f: playing(f, after), what="the arena to change again")
        if not sk.running():
            raise sklib.TestFailure("sk ended")
        print("     back to %s (was %s)" % (g, old))

    results.check("Alt+Enter again: the old 1000x500 window, page at scale 1, the demonstration goes on",
                  back_to_window)


if __name__ == "__main__":
    sklib.run_main(main)
