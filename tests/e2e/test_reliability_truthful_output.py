#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Ends that tell the truth, from outside: output asked for (--help, --version, the fast
player's report) that cannot be written (a full disk, a closed standard output) ends
with a failure and says so; the settings file's warnings show only printable text, and
a file too long is said to be cut rather than ending in a bad line; --replay with no
display says so and ends at once.

Usage: test_reliability_truthful_output.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GOLDEN = os.path.join(SOURCE, "tests", "replay", "golden", "demo-obstacles.skr")
SETTINGS_LIMIT = 64 * 1024
PRINTABLE = re.compile(rb"^[\x20-\x7e\n]*$")


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def quiet_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME")}
    env["SDL_AUDIODRIVER"] = "dummy"
    env.update(extra)
    return env


def shell(command, env=None, timeout=20):
    """command run by sh with $SK and $REPLAY set; (exit code, stdout, stderr, seconds)."""
    start = time.monotonic()
    r = subprocess.run(["sh", "-c", command], env=env or quiet_env(), stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=timeout)
    return r.returncode, r.stdout, r.stderr, time.monotonic() - start


def main(sk_path):
    results = sklib.Results()
    sk = os.path.abspath(sk_path)
    sk_replay = os.path.join(os.path.dirname(sk), "sk-replay")
    scratch = tempfile.mkdtemp(prefix="sk-truth-")
    base = quiet_env(SK=sk, REPLAY=sk_replay, F=GOLDEN, XDG_CONFIG_HOME=os.path.join(scratch, "none"))

    # (what, command, the text that was asked for when written to a file)
    lost = [
        ("sk --help > /dev/full", '"$SK" --help > /dev/full', '"$SK" --help'),
        ("sk --version > /dev/full", '"$SK" --version > /dev/full', '"$SK" --version'),
        ("sk --help with standard output closed", '"$SK" --help >&-', '"$SK" --help'),
        ("sk-replay F > /dev/full", '"$REPLAY" "$F" > /dev/full', '"$REPLAY" "$F"'),
        ("sk-replay F with standard output closed", '"$REPLAY" "$F" >&-', '"$REPLAY" "$F"'),
        ("sk --replay F --fast > /dev/full", '"$SK" --replay "$F" --fast > /dev/full', '"$SK" --replay "$F" --fast'),
    ]
    for what, command, whole in lost:
        def check(command=command, whole=whole):
            code, out, _, _ = shell(whole, base)
            expect(code == 0 and len(out) > 10, "written to a pipe: exit %d, %d bytes" % (code, len(out)))
            code, _, err, _ = shell(command, base)
            message = err.decode("utf-8", "replace")
            expect(code != 0, "exit code 0 with the output lost; stderr %r" % message)
            expect("standard output" in message, "stderr does not say what failed: %r" % message)
            print("     exit %d: %s" % (code, message.strip().splitlines()[-1]))

        results.check("%s: a failure, said on stderr" % what, check)

    def binary_settings():
        folder = os.path.join(scratch, "binary", "stezkovka")
        os.makedirs(folder)
        rng = random.Random(23)
        with open(os.path.join(folder, "sk.conf"), "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(3000)))
        env = dict(base, XDG_CONFIG_HOME=os.path.dirname(folder))
        code, out, err, _ = shell('"$SK" --version', env)
        expect(code == 0 and out.startswith(b"STEZKOVKA+"), "sk --version: exit %d %r" % (code, out))
        lines = err.splitlines()
        expect(lines and all(l.startswith(b"sk: ") for l in lines), "warnings %r" % err[:300])
        expect(PRINTABLE.match(err), "raw bytes reach stderr: %r" % err[:300])
        expect(b"\\x" in err, "nothing escaped in %r" % err[:300])
        print("     %d warning lines, %d bytes, all printable" % (len(lines), len(err)))

    results.check("a binary settings file: its warnings are printable text, odd bytes escaped", binary_settings)

    def long_settings():
        folder = os.path.join(scratch, "long", "stezkovka")
        os.makedirs(folder)
        line = b"scale = 2\n"
        text = b"# a settings file of good lines, longer than the limit\n"
        while len(text) < SETTINGS_LIMIT + 6 * 1024:
            text += line
        # The limit falls inside a line, not at its end.
        expect(text[:SETTINGS_LIMIT].rfind(b"\n") != SETTINGS_LIMIT - 1, "the cut falls at a line's end")
        with open(os.path.join(folder, "sk.conf"), "wb") as f:
            f.write(text)
        env = dict(base, XDG_CONFIG_HOME=os.path.dirname(folder))
        code, _, err, _ = shell('"$SK" --version', env)
        message = err.decode("utf-8", "replace")
        expect(code == 0, "exit %d" % code)
        expect(len(message.splitlines()) == 1 and "cut" in message and str(SETTINGS_LIMIT) in message,
               "not one line saying the file was cut: %r" % message)
        expect("expected" not in message and "not '" not in message, "a good line reported bad: %r" % message)
        print("     %s" % message.strip())

    results.check("a settings file over 64 KB: said to be cut, no bad line reported", long_settings)

    def replay_without_display():
        code, _, err, took = shell('"$SK" --replay "$F"', base)
        message = err.decode("utf-8", "replace")
        expect(code == 1, "exit %d, expected 1; %r" % (code, message))
        expect("no display" in message and "Escape closes the window" not in message, "the message: %r" % message)
        expect(took < 5, "took %.1f s" % took)
        print("     %.1f s: %s" % (took, message.strip()))

    results.check("--replay with no display: says there is none and ends at once, exit 1", replay_without_display)
    shutil.rmtree(scratch, ignore_errors=True)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
