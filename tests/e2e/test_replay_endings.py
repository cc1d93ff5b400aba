#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""How recordings end, and recording files as users expect them, with the real program.

Every way a recorded program can end (SIGTERM, SIGHUP, the close button, Ctrl+C,
Ctrl+Pause, a lost display) is tried during a demonstration: the recording's end mark
(read by tests/replay/skr_reader.py) names the way and, where the program was ended from
outside, the wait it was in, with the state hash before it; `sk --replay F --fast` plays
to that end mark with exit status 0, and the playback in the window ends on the same
screen and holds it. (That this is the screen of the very wait the program was ended
in is tested headless, test_killed_recording.cpp, where that screen is known exactly:
on a busy machine the X server's read-back of a window lags a game at full speed.) A normal exit plays to its
end mark. SIGKILL loses at most the last moments: the file grows while the match runs
(the empty polls are written at least every 100 ms) and plays up to where it was
killed. `--record` onto an existing file or a FIFO is refused and the file is left as
it was; `--replay` of a FIFO does not block; output that cannot be written fails;
`record = auto` keeps each session by date and time and only the newest 100; a
playback that parts from its recording ends with status 2 however its window is closed.

Usage: test_replay_endings.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

# A playback's window says where it is after the game's name.
REPLAY_TITLE = "^STEZKOVKA\\+ - "

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replay"))
import skr_reader  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "..", "replay", "golden", "v2", "two-humans.skr")


def menu_shown(shot):
    return {9, 15} & set(shot.game_row(48))


def crash_message(shot):
    """The crash message: a black page with one line in green or blue (held 1500 ms)."""
    text = shot.count(2) + shot.count(3)
    return 30 < text < 3000 and shot.count(15) == 0 and shot.count(14) == 0


def raw(shot):
    return bytes(shot.image.data[shot.image.offset:])


def fast(sk_path, path):
    return subprocess.run([sk_path, "--replay", path, "--fast"], capture_output=True, text=True, timeout=120,
                          stdin=subprocess.DEVNULL)


def start_demo(sk, win):
    """The menu to a demonstration at the fastest speed."""
    sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
    for key in ("Return", "Return", "Return", "4", "4", "space"):
        time.sleep(0.2)
        sk.key(win, key)


REASONS = {"SIGTERM": "signal", "SIGHUP": "signal", "close button": "window closed", "Ctrl+C": "ctrl-break",
           "Ctrl+Pause": "ctrl-break", "lost display": "display lost"}
HELD_S = 0.3  # of the message's 1500 ms: the window has shown it, and it stands a while yet


def wait_for_crash_message(sk, win, timeout=90):
    """The crash message read back unchanged for HELD_S: the screen as it stands."""
    last = None
    since = 0.0
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        shot = sk.screenshot(win)
        now = time.monotonic()
        data = raw(shot)
        if data != last or not crash_message(shot):
            last, since = data, now
        elif now - since >= HELD_S:
            return shot
    raise sklib.TestFailure("no crash message within %d s" % timeout)


def ending(way):
    def check(sk_path, tmp):
        path = os.path.join(tmp, "end-%s.skr" % way)
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, args=["--record", path]) as sk:
            win = sk.window(timeout=15)
            start_demo(sk, win)
            time.sleep(4.0)  # a few rounds in
            if way == "SIGTERM":
                sk.signal(signal.SIGTERM)
            elif way == "SIGHUP":
                sk.signal(signal.SIGHUP)
            elif way == "close button":
                sk.close_window(win)
            elif way == "Ctrl+C":
                sk.key(win, "ctrl+c")
            elif way == "Ctrl+Pause":
                sk.key(win, "ctrl+Pause")
            elif way == "lost display":
                x.proc.kill()
            sk.wait(timeout=20)
        with open(path, "rb") as f:
            _, records, cut = skr_reader.read_file(f.read())
        end = records[-1]
        if cut is not None or end["type"] != "end" or end["reason"] != REASONS[way]:
            raise sklib.TestFailure("the recording ends with %s" % end)
        # A signal comes while the program waits (a tick's work is a thousandth of its
        # wait); the close button and a lost display are seen in a wait or at a poll.
        if way in ("SIGTERM", "SIGHUP") and not end["in_wait"]:
            raise sklib.TestFailure("a signal from outside during a wait, the end mark says %s" % end)
        if records[-2]["type"] != "state":
            raise sklib.TestFailure("no state hash before the end mark: %s" % records[-2])
        r = fast(sk_path, path)
        if r.returncode != 0:
            raise sklib.TestFailure("--fast: exit %d: %s %s" % (r.returncode, r.stdout, r.stderr))
        if "match 1: stopped in play after" not in r.stdout:
            raise sklib.TestFailure("no match in play: %s" % r.stdout)
        # The window's playback ends on the same screen as the fast one.
        want = [line for line in r.stdout.splitlines() if line.startswith("screen ")][0][7:]
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, args=["--replay", path]) as sk:
            win = sk.window(timeout=15, title=REPLAY_TITLE)
            # The same screen may pass by earlier (another crash message): the last one stays.
            end = time.monotonic() + 90
            while True:
                sk.wait_for_screen(win, lambda shot: sklib.page_hash(shot) == want, timeout=90,
                                   what="the screen the fast playback ends on")
                time.sleep(2.0)
                if sklib.page_hash(sk.screenshot(win)) == want:
                    break
                if time.monotonic() > end:
                    raise sklib.TestFailure("the playback's last screen did not stay")
            if not sk.running():
                raise sklib.TestFailure("the playback ended before Escape")
            sk.key(win, "Escape")
            code = sk.wait(timeout=10)
            if code != 0:
                raise sklib.TestFailure("exit %d after Escape" % code)
    return check


def normal_exit(sk_path, tmp):
    path = os.path.join(tmp, "exit.skr")
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, args=["--record", path]) as sk:
        win = sk.window(timeout=15)
        start_demo(sk, win)
        time.sleep(3.0)
        # Escape leaves the demonstration at its next tick; one typed during a crash
        # message is dropped with the message's waiting keys, so it is typed again.
        for attempt in range(8):
            sk.key(win, "Escape")
            try:
                sk.wait_for_screen(win, menu_shown, timeout=2.5, what="the menu after Escape")
                break
            except sklib.TestFailure:
                if attempt == 7:
                    raise
        for key in ("Escape", "a"):
            time.sleep(1.0)
            sk.key(win, key)
        code = sk.wait(timeout=30)
        if code != 0:
            raise sklib.TestFailure("exit %d" % code)
    r = fast(sk_path, path)
    if r.returncode != 0 or "end: the program ended with exit code 0" not in r.stdout or \
            ", left with Escape," not in r.stdout:
        raise sklib.TestFailure("--fast: exit %d: %s %s" % (r.returncode, r.stdout, r.stderr))


def sigkill_loses_little(sk_path, tmp):
    path = os.path.join(tmp, "killed.skr")
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, args=["--record", path]) as sk:
        win = sk.window(timeout=15)
        start_demo(sk, win)
        time.sleep(3.0)
        grown = os.path.getsize(path)
        sk.signal(signal.SIGKILL)
        sk.wait(timeout=10)
    # The headless test of a kill (test_killed_recording.cpp) measures the 100 ms; here the
    # real program's file is seen to be written as it plays and to play up to the kill.
    if grown < 100:
        raise sklib.TestFailure("after 3 s of play the file holds %d bytes" % grown)
    r = fast(sk_path, path)
    if r.returncode != 2 or "ends early" not in r.stderr or "match 1: stopped in play after" not in r.stdout:
        raise sklib.TestFailure("--fast: exit %d: %s %s" % (r.returncode, r.stdout, r.stderr))
    ticks = int(r.stdout.split("stopped in play after ")[1].split()[0])
    if ticks < 500:
        raise sklib.TestFailure("only %d ticks kept of 3 s of play" % ticks)


def record_refuses_an_existing_file(sk_path, tmp):
    for kind in ("file", "fifo"):
        path = os.path.join(tmp, "taken-" + kind)
        if kind == "file":
            with open(path, "w") as f:
                f.write("keep me\n")
        else:
            os.mkfifo(path)
        r = subprocess.run([sk_path, "--record", path], capture_output=True, text=True, timeout=20,
                           stdin=subprocess.DEVNULL, env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        if r.returncode != 2 or path not in r.stderr or "exists" not in r.stderr:
            raise sklib.TestFailure("%s: exit %d: %s" % (kind, r.returncode, r.stderr))
        if kind == "file" and open(path).read() != "keep me\n":
            raise sklib.TestFailure("the existing file was changed")


def replay_of_a_fifo_does_not_block(sk_path, tmp):
    path = os.path.join(tmp, "pipe.skr")
    os.mkfifo(path)
    for args in (["--replay", path, "--fast"], ["--replay", path]):
        r = subprocess.run([sk_path] + args, capture_output=True, text=True, timeout=20,
                           stdin=subprocess.DEVNULL, env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        if r.returncode != 2 or "not a regular file" not in r.stderr or path not in r.stderr:
            raise sklib.TestFailure("%s: exit %d: %s" % (args, r.returncode, r.stderr))


def output_that_cannot_be_written_fails(sk_path, tmp):
    for args in (["--help"], ["--version"], ["--replay", GOLDEN, "--fast"]):
        with open("/dev/full", "w") as full:
            r = subprocess.run([sk_path] + args, stdout=full, stderr=subprocess.PIPE, text=True, timeout=60)
        if r.returncode == 0:
            raise sklib.TestFailure("%s into a full disk: exit 0" % args)


def record_auto_keeps_and_prunes(sk_path, tmp):
    config = os.path.join(tmp, "config", "stezkovka")
    data = os.path.join(tmp, "data")
    folder = os.path.join(data, "stezkovka", "recordings")
    os.makedirs(config)
    os.makedirs(folder)
    with open(os.path.join(config, "sk.conf"), "w") as f:
        f.write("record = auto\n")
    old = ["2001-01-01_00-%02d-%02d.skr" % (i // 60, i % 60) for i in range(100)]
    for name in old + ["notes.txt"]:
        with open(os.path.join(folder, name), "w") as f:
            f.write("old\n")
    env = {"XDG_CONFIG_HOME": os.path.join(tmp, "config"), "XDG_DATA_HOME": data}
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, env=env) as sk:
        win = sk.window(timeout=15)
        sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
        sk.signal(signal.SIGTERM)
        sk.wait(timeout=10)
    names = sorted(os.listdir(folder))
    kept = [n for n in names if n.endswith(".skr")]
    new = [n for n in kept if n not in old]
    if len(kept) != 100 or len(new) != 1 or old[0] in names or "notes.txt" not in names:
        raise sklib.TestFailure("the folder holds %d recordings, %d new: %s" % (len(kept), len(new), names[:3]))
    if not new[0].startswith(time.strftime("%Y-")):
        raise sklib.TestFailure("the new recording is named %s" % new[0])
    r = fast(sk_path, os.path.join(folder, new[0]))
    if r.returncode != 0 or "ended by a signal" not in r.stdout:
        raise sklib.TestFailure("it does not play: exit %d: %s %s" % (r.returncode, r.stdout, r.stderr))


def failed_playback_exits_2_however_closed(sk_path, tmp):
    """A recording whose first seed was changed plays another game: in the window it
    stops where --fast stops, holds that screen, and every way out says 2."""
    with open(GOLDEN.replace("two-humans", "demo-obstacles"), "rb") as f:  # its seeds place obstacles
        data = bytearray(f.read())
    _, records, _ = skr_reader.read_file(bytes(data))
    match = [r for r in records if r["type"] == "match"][0]
    clock = [r for r in records if r["type"] == "clock" and r["offset"] > match["offset"]][0]  # round 1's seed
    data[clock["offset"] + 1] ^= 0x01  # the seed's lowest bit
    path = os.path.join(tmp, "other-seed.skr")
    with open(path, "wb") as f:
        f.write(data)
    r = fast(sk_path, path)
    if r.returncode != 2 or "the game differs from the recording" not in r.stderr:
        raise sklib.TestFailure("--fast: exit %d: %s" % (r.returncode, r.stderr))
    want = [line for line in r.stdout.splitlines() if line.startswith("screen ")][0][7:]
    for way in ("close button", "Escape", "Ctrl+C"):
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, args=["--replay", path]) as sk:
            win = sk.window(timeout=15, title=REPLAY_TITLE)
            sk.wait_for_screen(win, lambda shot: sklib.page_hash(shot) == want, timeout=90,
                               what="the screen where the playback parts from the recording")
            time.sleep(1.0)
            if way == "close button":
                sk.close_window(win)
            elif way == "Escape":
                sk.key(win, "Escape")
            else:
                sk.key(win, "ctrl+c")
            code = sk.wait(timeout=15)
            if code != 2:
                raise sklib.TestFailure("%s after a failed playback: exit %d" % (way, code))


def main(sk_path):
    results = sklib.Results()
    tmp = tempfile.mkdtemp(prefix="sk-endings-e2e-")

    def with_tmp(fn):
        return lambda: fn(sk_path, tmp)

    cases = [("ended by %s: the end mark says so, and where" % way, with_tmp(ending(way)))
             for way in ("SIGTERM", "SIGHUP", "close button", "Ctrl+C", "Ctrl+Pause", "lost display")]
    cases += [
        ("a normal exit plays to its end", with_tmp(normal_exit)),
        ("SIGKILL loses at most the last moments", with_tmp(sigkill_loses_little)),
        ("record = auto keeps every session and only the newest 100", with_tmp(record_auto_keeps_and_prunes)),
        ("a failed playback exits 2 however its window is closed", with_tmp(failed_playback_exits_2_however_closed)),
    ]
    results.check_all(cases, workers=4)
    results.check("--record refuses an existing file and a FIFO", with_tmp(record_refuses_an_existing_file))
    results.check("--replay of a FIFO does not block", with_tmp(replay_of_a_fifo_does_not_block))
    results.check("output into a full disk fails", with_tmp(output_that_cannot_be_written_fails))
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
