#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The golden recordings played by the real program: `sk --replay FILE --fast` (which
runs sk-replay) must print exactly NAME.expected for every NAME.skr, and exit 0.

The recordings and their .expected files are made anew only on purpose, with
tools/make_golden_recordings.sh; the .expected files hold what the live run that made
each recording played (its scores, ticks and screens).

Usage: check_golden.py PATH-TO-SK GOLDEN-DIR. Exit status 0 when every check passed."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import sklib  # noqa: E402


def main():
    if len(sys.argv) != 3:
        print("usage: %s PATH-TO-SK GOLDEN-DIR" % sys.argv[0])
        return 2
    sk, golden = sys.argv[1], sys.argv[2]
    results = sklib.Results()
    names = sorted(n[:-4] for n in os.listdir(golden) if n.endswith(".skr"))

    def plays(name):
        def check():
            env = dict(os.environ)
            env.pop("DISPLAY", None)  # headless: it must not want a display
            r = subprocess.run([sk, "--replay", os.path.join(golden, name + ".skr"), "--fast"],
                               capture_output=True, text=True, timeout=60, env=env, stdin=subprocess.DEVNULL)
            with open(os.path.join(golden, name + ".expected")) as f:
                expected = f.read()
            if r.returncode != 0:
                raise sklib.TestFailure("exit %d: %s" % (r.returncode, r.stderr.strip()))
            if r.stdout != expected:
                raise sklib.TestFailure("printed:\n%s\nexpected:\n%s\n(regenerate with "
                                        "tools/make_golden_recordings.sh only on purpose)" % (r.stdout, expected))
        return check

    if len(names) < 4:
        results.check("golden recordings present", lambda: (_ for _ in ()).throw(
            sklib.TestFailure("only %d recordings in %s" % (len(names), golden))))
    for name in names:
        results.check("golden %s" % name, plays(name))
    return results.finish()


if __name__ == "__main__":
    sys.exit(main())
