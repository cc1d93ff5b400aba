#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Folder-level layering of src/ from its #include "..." lines.

Prints, per folder, the folders it includes; then every pair of folders that include
each other both ways (directly); then every game folder that includes a game folder
ranked above it. With --check it exits 1 when either list is not empty, which is how
the test suite runs it.

Usage: tools/layering.py [--check] [SRC_DIR]
"""
import os
import re
import sys

# The game's folders, lowest first: a folder may include itself and the folders before
# it (and anything outside the game: the PC's service headers).
GAME_ORDER = ["rules", "sound", "arena", "control", "match", "menu", "shell"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path, src):
    rel = os.path.relpath(path, src)
    return os.path.dirname(rel) or "."


def edges(src):
    """{(from_folder, to_folder): [example 'file: include', ...]} for folders that differ."""
    found = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            here = folder_of(path, src)
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if "/" not in target:  # beside the file: the same folder
                        continue
                    there = os.path.dirname(target)
                    if not os.path.isdir(os.path.join(src, there)):
                        continue  # not one of ours
                    if there != here:
                        found.setdefault((here, there), []).append(
                            f"{os.path.relpath(path, src)}: {target}")
    return found


def top(folder):
    return folder.split("/")[0]


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    src = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
    src = os.path.normpath(src)
    found = edges(src)

    by_folder = {}
    for (a, b) in found:
        by_folder.setdefault(a, set()).add(b)
    print("Folder includes:")
    for a in sorted(by_folder):
        print(f"  {a} -> {', '.join(sorted(by_folder[a]))}")

    both_ways = sorted({tuple(sorted(p)) for p in found if (p[1], p[0]) in found})
    print(f"\nFolder pairs that include each other both ways: {len(both_ways)}")
    for a, b in both_ways:
        print(f"  {a} <-> {b}")
        for example in found[(a, b)][:3] + found[(b, a)][:3]:
            print(f"      {example}")

    upward = []
    for (a, b), examples in sorted(found.items()):
        ta, tb = top(a), top(b)
        if ta in GAME_ORDER and tb in GAME_ORDER and GAME_ORDER.index(tb) > GAME_ORDER.index(ta):
            upward.append((a, b, examples))
    print(f"\nGame folders that include a game folder above them "
          f"(order {' < '.join(GAME_ORDER)}): {len(upward)}")
    for a, b, examples in upward:
        print(f"  {a} -> {b}")
        for example in examples[:3]:
            print(f"      {example}")

    if check and (both_ways or upward):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
