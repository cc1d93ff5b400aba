#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The command line and the settings file of the real program:

- --help and --version print and end with code 0, opening no window; a bad option or
  value gives one line, the usage and code 2;
- the window opens at the scale asked for by --scale or the settings file (the command
  line winning), no larger than the screen holds (one line says so), and a settings line it cannot read is one warning naming the file and
  the line, the setting keeping its default;
- --fullscreen opens the window over the whole screen, under a window manager, and
  Alt+Enter gives the window its size;
- --nosound opens no audio device, and with the menu's sound on a crash still takes the
  crash tone's 400 ms (with the menu's sound off it does not, as ever);
- the window's class is the desktop entry's id, and its icon is the desktop icon.

Usage: test_options.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_crash_tone_audio import message_screen  # noqa: E402
from test_reliability_soak import menu_shown, trail_pixels  # noqa: E402
from test_window_manager import WindowManager, wm_state, x_run  # noqa: E402

APP_ID = "cz.stezkovka.stezkovka"
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def run_plain(sk_path, args):
    """sk with no display and stdin closed: whatever it prints, its code, how long it took."""
    env = dict(os.environ)
    for k in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    start = time.monotonic()
    r = subprocess.run([sk_path] + args, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=10)
    return r.returncode, r.stdout, r.stderr, time.monotonic() - start


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def net_wm_icon(display, win):
    """The window's _NET_WM_ICON: (width, height, rows of 0xAARRGGBB), the first icon."""
    out = x_run(display, "xprop", "-notype", "-id", str(win), "32c", "_NET_WM_ICON").stdout
    expect("=" in out, "no _NET_WM_ICON on the window: %r" % out.strip())
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    w, h = values[0], values[1]
    pixels = values[2:2 + w * h]
    return w, h, [pixels[y * w:(y + 1) * w] for y in range(h)]


def main(sk_path):
    results = sklib.Results()
    usage = {}

    def help_and_version():
        code, out, err, _ = run_plain(sk_path, ["--help"])
        expect(code == 0, "--help: exit code %d" % code)
        expect(out.startswith("Usage: sk [OPTION]...\n") and "--scale N" in out, "--help printed %r" % out)
        expect(err == "" and "Loading" not in out, "--help started the game: %r %r" % (out, err))
        usage["text"] = out
        code, out, err, _ = run_plain(sk_path, ["--version"])
        expect(code == 0, "--version: exit code %d" % code)
        expect(out == "STEZKOVKA+ 2.0\n" and err == "", "--version printed %r, %r" % (out, err))

    results.check("--help prints the usage and --version the version, code 0, no game", help_and_version)

    bad = [(["--bogus"], "unknown option '--bogus'"),
           (["--scale", "0"], "--scale needs a whole number"),
           (["--scale=17"], "--scale needs a whole number"),
           (["--console=tv"], "--console is 'terminal' or 'window'"),
           (["--fullscreen=yes"], "takes no value"),
           (["--scale"], "needs a value")]
    for args, said in bad:
        def refused(args=args, said=said):
            code, out, err, took = run_plain(sk_path, args)
            expect(code == 2, "exit code %d, expected 2" % code)
            first, _, rest = err.partition("\n")
            expect(first.startswith("sk: ") and said in first, "first line %r" % first)
            expect(rest == usage.get("text", rest), "the usage does not follow: %r" % rest)
            expect(out == "" and took < 3, "stdout %r, took %.1f s" % (out, took))
        results.check("%s: one line, the usage, code 2" % " ".join(args), refused)

    # Scale: a 2000 x 1500 screen holds three whole pages; no window manager, so the size
    # read back is the one the game asked for.
    cases = [
        ("no option: the largest that fits", [], None, (1920, 1440), None),
        ("--scale 2", ["--scale", "2"], None, (1280, 960), None),
        ("--scale=1", ["--scale=1"], None, (640, 480), None),
        ("scale = 1 in the settings file", [], "scale = 1\n", (640, 480), None),
        ("--scale 2 over scale = 1 in the file", ["--scale", "2"], "# mine\nscale = 1\n", (1280, 960), None),
        ("a bad line: one warning, the default", [], "console = terminal\nscale = banana\n", (1920, 1440),
         ":2: scale is a whole number from 1 to 16 or fit, not 'banana'"),
        ("--scale 16: no more than the screen holds, in one line", ["--scale", "16"], None, (1920, 1440),
         "the screen (2000 x 1500) holds the window at scale 3 at most, not 16"),
        ("--scale fit: the largest 4:3 window the screen holds", ["--scale", "fit"], None, (2000, 1500), None),
        ("scale = 4 in the file: the same", [], "scale = 4\n", (1920, 1440),
         "the screen (2000 x 1500) holds the window at scale 3 at most, not 4"),
    ]
    tmp = tempfile.mkdtemp(prefix="sk-options-")
    try:
        with sklib.Xvfb(2000, 1500) as x:
            for name, args, conf, size, warning in cases:
                def scaled(args=args, conf=conf, size=size, warning=warning):
                    config = os.path.join(tmp, "config")
                    path = os.path.join(config, "stezkovka", "sk.conf")
                    if os.path.exists(path):
                        os.remove(path)
                    if conf is not None:
                        os.makedirs(os.path.dirname(path), exist_ok=True)
                        with open(path, "w") as f:
                            f.write(conf)
                    env = {"XDG_CONFIG_HOME": config}
                    with sklib.Sk(sk_path, x.display, tmux=False, env=env, args=args + ["--console=terminal"]) as sk:
                        win = sk.window(timeout=15)
                        got = sk.window_size(win)
                        sk.close_window(win)
                        code = sk.wait(timeout=5)
                        err = sk.stderr.decode("utf-8", "replace")
                    expect(got == size, "window %sx%s, expected %dx%d" % (got + size))
                    expect(code == 0, "exit code %d after closing the window" % code)
                    if warning:
                        lines = [l for l in err.splitlines() if l.startswith("sk: ")]
                        said = path + warning if warning.startswith(":") else warning
                        expect(lines == ["sk: " + said], "warnings %r" % lines)
                    else:
                        expect("sk: " not in err, "stderr %r" % err)
                results.check("%s: %dx%d" % ((name,) + size), scaled)

        def full_screen():
            with sklib.Xvfb(1024, 768) as x, WindowManager(x.display), \
                    sklib.Sk(sk_path, x.display, tmux=True, args=["--fullscreen"]) as sk:
                win = sk.window(timeout=15)
                sklib.wait_until(lambda: sklib.window_geometry(x.display, win) == (0, 0, 1024, 768), 10,
                                 what="the window over the whole 1024x768 screen")
                expect("_NET_WM_STATE_FULLSCREEN" in wm_state(x.display, win), "not in the full-screen state")
                # Full screen fills the screen: the page at 1.6x, sharp.
                sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu", sharp=True)
                sk.key(win, "alt+Return")
                sklib.wait_until(lambda: (sklib.window_geometry(x.display, win) or (0, 0, 0, 0))[2:] == (640, 480), 10,
                                 what="Alt+Enter to give the window its 640x480")

        results.check("--fullscreen: over the whole screen; Alt+Enter gives the window", full_screen)

        def identity():
            with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
                win = sk.window(timeout=15)
                cls = x_run(x.display, "xprop", "-id", win, "WM_CLASS").stdout
                expect('"%s", "%s"' % (APP_ID, APP_ID) in cls, "WM_CLASS %r" % cls.strip())
                w, h, icon = net_wm_icon(x.display, win)
            entry = open(os.path.join(os.path.dirname(os.path.abspath(sk_path)), APP_ID + ".desktop")).read()
            for line in ("Icon=" + APP_ID, "StartupWMClass=" + APP_ID, "Terminal=false"):
                expect(line in entry.splitlines(), "the desktop entry has no %r" % line)
            png = os.path.join(os.path.dirname(os.path.abspath(sk_path)), "icons", "%dx%d" % (w, h), APP_ID + ".png")
            pw, ph, rows = sklib.read_png(png)
            expect((pw, ph) == (w, h), "%s is %dx%d" % (png, pw, ph))
            wrong = [(px, py) for py in range(h) for px in range(w)
                     if icon[py][px] != (rows[py][px][3] << 24 | rows[py][px][0] << 16 | rows[py][px][1] << 8
                                         | rows[py][px][2])]
            expect(not wrong, "%d icon pixels differ from %s, the first at %s" % (len(wrong), png, wrong[:1]))
            print("     WM_CLASS %s; a %dx%d icon, the desktop icon's pixels" % (APP_ID, w, h))

        results.check("the window's class is the desktop entry's id, its icon the desktop icon", identity)

        # --nosound against the menu's own sound switch: the time the arena stands still
        # between the crash and the crash message, measured from screenshots.
        crash_cases = [
            ("--nosound, the menu's sound on: no device, the crash still takes 400 ms",
             ["--nosound"], [], (330, 600)),
            ("the menu's sound off: the crash tone's time does not pass", [], ["1"], (0, 150)),
        ]
        for name, args, keys, (lo, hi) in crash_cases:
            def crash(args=args, keys=keys, lo=lo, hi=hi):
                capture = os.path.join(tmp, "audio.raw")
                if os.path.exists(capture):
                    os.remove(capture)
                with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, audio_file=capture,
                                                 args=args + ["--console=terminal"]) as sk:
                    win = sk.window(timeout=15)
                    sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
                    # No obstacles, no slowing points, the fastest speed: both run straight
                    # into the wall opposite, green first.
                    for key in ["3", "3", "3", "5", "4", "4"] + keys:
                        time.sleep(0.2)  # a key during the menu's beep is dropped
                        sk.key(win, key)
                    time.sleep(0.3)
                    sk.key(win, "space")
                    # Shots as fast as they come, compared whole (a tick changes a pixel or two).
                    seen = []
                    end = time.monotonic() + 20
                    while time.monotonic() < end:
                        shot = sk.screenshot(win)
                        t = time.monotonic()
                        if seen and shot.image.data == seen[-1][1].image.data:
                            seen[-1] = (seen[-1][0], shot, seen[-1][2] + 1)
                            continue
                        if message_screen(shot):
                            break
                        seen.append((t, shot, 1))
                    else:
                        raise sklib.TestFailure("no crash message")
                    still_from, last, same = seen[-1]
                    expect(trail_pixels(last) > 100, "only %d trail pixels before the message" % trail_pixels(last))
                    still = (t - still_from) * 1000
                    shots = sum(n for _t, _s, n in seen)
                    sk.close_window(win)
                    sk.wait(timeout=5)
                    err = sk.stderr.decode("utf-8", "replace")
                print("     the arena stood %.0f ms between the crash and the message (%d alike of %d shots)"
                      % (still, same, shots))
                expect(lo <= still <= hi, "%.0f ms, expected %d to %d" % (still, lo, hi))
                if "--nosound" in args:
                    expect(not os.path.exists(capture), "an audio device was opened: %s exists" % capture)
                    expect("Zvuk" not in err, "stderr %r" % err)
            results.check(name, crash)
    finally:
        import shutil
        shutil.rmtree(tmp, ignore_errors=True)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
