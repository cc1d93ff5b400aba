# SPDX-License-Identifier: GPL-2.0-or-later
"""What readelf says of a program built with the distribution's hardening: bound at
start-up (BIND_NOW), position-independent, read-only relocations, the stack protector
and fortified functions linked in; and, for an installed program, nothing left that
only the build needed (symbols, debug data, the compiler's .comment)."""

import re
import subprocess


def readelf(*args):
    r = subprocess.run(["readelf", "-W", *args], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise RuntimeError("readelf %s: %s" % (" ".join(args), r.stderr))
    return r.stdout


def hardening_faults(path):
    """Each missing hardening feature of the program at path, in words; empty when none."""
    faults = []
    dynamic = readelf("-d", path)
    header = readelf("-h", path)
    segments = readelf("-l", path)
    symbols = readelf("--dyn-syms", path)
    if not re.search(r"\(FLAGS\)\s+BIND_NOW", dynamic) and not re.search(r"\(FLAGS_1\).*\bNOW\b", dynamic):
        faults.append("not bound at start-up (no BIND_NOW)")
    if "DYN (Position-Independent Executable" not in header or not re.search(r"\(FLAGS_1\).*\bPIE\b", dynamic):
        faults.append("not a position-independent executable")
    if "GNU_RELRO" not in segments:
        faults.append("no read-only relocations (GNU_RELRO)")
    if "__stack_chk_fail" not in symbols:
        faults.append("no stack protector (__stack_chk_fail)")
    if not re.search(r"\b__\w+_chk@", symbols):
        faults.append("no fortified functions (__*_chk)")
    return faults


def section_names(path):
    names = []
    for line in readelf("-S", path).splitlines():
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
        if m:
            names.append(m.group(1))
    return names


def unstripped_sections(path):
    """The sections an installed program should not carry."""
    return [n for n in section_names(path) if n in (".symtab", ".strtab", ".comment") or n.startswith(".debug")]
