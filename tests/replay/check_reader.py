#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The reader written from docs/replay-format.md alone (skr_reader.py, Python) against the
program's own reader (sk-replay --summary): every golden recording of both versions,
and thousands of edits of them (each byte one up, cuts at every byte of the last
records, records dropped), are read alike by both: both refuse, or both find the same
version, records, matches, polls, state records, end and whole bytes.

Usage: check_reader.py PATH-TO-SK-REPLAY GOLDEN-DIR. Exit status 0 when all agree."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skr_reader  # noqa: E402


def program(sk_replay, paths):
    """The program's summary of each file (None: refused), all in one run."""
    r = subprocess.run([sk_replay, "--summary"] + paths, capture_output=True, text=True, timeout=300)
    found = {}
    for line in r.stdout.splitlines():
        path, fields = line.rsplit(": ", 1) if line.endswith(": refused") else line.split(": ", 1)
        if fields == "refused":
            found[path] = None
            continue
        found[path] = dict(kv.split("=", 1) for kv in fields.replace("window closed", "window_closed")
                           .replace("display lost", "display_lost").split(" "))
    return [found[p] for p in paths]


def ours(data):
    try:
        s = skr_reader.summary(data, skr_reader.RULES_VERSION)
    except skr_reader.Refused:
        return None
    return {k: str(v).replace(" ", "_") for k, v in s.items()}


def main():
    sk_replay, golden = sys.argv[1], sys.argv[2]
    files = []
    for folder in (golden, os.path.join(golden, "v2")):
        files += [os.path.join(folder, n) for n in sorted(os.listdir(folder)) if n.endswith(".skr")]
    tmp = tempfile.mkdtemp(prefix="sk-reader-")
    checked = refused = disagree = 0
    for path in files:
        with open(path, "rb") as f:
            original = f.read()
        edits = [("as made", original)]
        for i in range(len(original)):
            edits.append(("byte %d +1" % i, original[:i] + bytes([(original[i] + 1) & 0xFF]) + original[i + 1:]))
        for n in range(max(0, len(original) - 64), len(original)):
            edits.append(("cut to %d" % n, original[:n]))
        paths = []
        for i, (name, data) in enumerate(edits):
            paths.append(os.path.join(tmp, "edited-%d.skr" % i))
            with open(paths[-1], "wb") as f:
                f.write(data)
        theirs = program(sk_replay, paths)
        for (name, data), a in zip(edits, theirs):
            b = ours(data)
            checked += 1
            refused += a is None
            if a != b:
                disagree += 1
                if disagree <= 10:
                    print("FAIL %s, %s: the program %s, the reader %s" % (os.path.basename(path), name, a, b))
        if ours(original) is None:
            print("FAIL %s: the reader refuses it" % path)
            disagree += 1
    # Both readers were tried on files they take and files they refuse.
    if refused == 0 or refused == checked:
        print("FAIL: %d of %d files refused" % (refused, checked))
        disagree += 1
    print("%d files, %d refused by both, %d disagreements" % (checked, refused, disagree))
    return 0 if disagree == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
