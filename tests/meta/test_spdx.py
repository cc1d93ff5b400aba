#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Every source file of the project carries its SPDX licence line near the top (after a
shebang or an XML declaration): GPL-2.0-or-later, or for the AppStream metadata the
permissive licence AppStream requires of it. Licence texts, documentation, the Debian
changelog, copyright file and source format, test fixtures and recordings are data, not source.

Usage: test_spdx.py SOURCE-DIR. Exit status 0 when every check passed."""

import fnmatch
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import sklib  # noqa: E402

NOT_SOURCE = [".git", "LICENSE", "*.md", "*LICENSE*.txt", "debian/copyright", "debian/changelog",
              "debian/source/format", "tests/*/fixtures/*",
              "*.skr", "*.expected", "tests/fuzz/corpus/*", "tests/fuzz/net_corpus/*", "tests/fuzz/lobby_corpus/*",
              "package.json", "package-lock.json"]  # JSON has no comments; package.json names its licence
OTHER_LICENCE = {"data/*.metainfo.xml.in": "FSFAP"}
SKIP_DIRS = {".git", "__pycache__", "node_modules"}
LOOK_LINES = 3


def source_files(top):
    for folder, dirs, files in os.walk(top):
        rel_folder = os.path.relpath(folder, top)
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not (rel_folder == "." and d.startswith("build")))
        for name in sorted(files):
            rel = os.path.normpath(os.path.join(rel_folder, name))
            if not any(fnmatch.fnmatch(rel, p) for p in NOT_SOURCE):
                yield rel


def main(top):
    results = sklib.Results()
    files = list(source_files(top))

    def every_file():
        missing = []
        for rel in files:
            licence = next((l for p, l in OTHER_LICENCE.items() if fnmatch.fnmatch(rel, p)), "GPL-2.0-or-later")
            with open(os.path.join(top, rel), "rb") as f:
                head = f.read(600).decode("utf-8", "replace").splitlines()[:LOOK_LINES]
            if not any("SPDX-License-Identifier: " + licence in line for line in head):
                missing.append(rel)
        print("     %d source files" % len(files))
        if missing:
            raise sklib.TestFailure("no 'SPDX-License-Identifier: ...' line at the top of: %s" % ", ".join(missing))

    results.check("every source file starts with its SPDX licence line", every_file)

    def enough_found():
        for kind in (".cpp", ".h", ".py", ".sh", "CMakeLists.txt"):
            if not any(f.endswith(kind) for f in files):
                raise sklib.TestFailure("no %s file found under %s" % (kind, top))

    results.check("the walk found the project's sources", enough_found)
    return results.finish()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: %s SOURCE-DIR" % sys.argv[0])
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
