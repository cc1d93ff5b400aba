#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Release build (what tools/play.sh and `cmake --install` build) carries the
distribution's hardening: configured and built apart, sk and sk-replay are read with
readelf; the build prints no compiler warning.

Usage: test_release_build.py SOURCE-DIR SCRATCH-DIR. Exit status 0 when every check passed."""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import sklib  # noqa: E402
import elf_checks  # noqa: E402

BUILD_JOBS = "4"


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def main(source, scratch):
    results = sklib.Results()
    shutil.rmtree(scratch, ignore_errors=True)
    state = {}

    def builds_without_warnings():
        r = subprocess.run(["cmake", "-S", source, "-B", scratch, "-DCMAKE_BUILD_TYPE=Release",
                            "-DSK_BUILD_TESTS=OFF", "-DSK_BUILD_BENCH=OFF"],
                           capture_output=True, text=True, timeout=300)
        expect(r.returncode == 0, "configure failed:\n%s%s" % (r.stdout[-3000:], r.stderr[-3000:]))
        r = subprocess.run(["cmake", "--build", scratch, "-j", BUILD_JOBS, "--target", "sk", "sk-replay"],
                           capture_output=True, text=True, timeout=600)
        expect(r.returncode == 0, "build failed:\n%s%s" % (r.stdout[-3000:], r.stderr[-3000:]))
        warnings = [l for l in (r.stdout + r.stderr).splitlines() if re.search(r"\bwarning:", l)]
        expect(not warnings, "the Release build warns:\n%s" % "\n".join(warnings[:20]))
        state["built"] = True

    results.check("a fresh Release build of sk and sk-replay prints no warning", builds_without_warnings)
    if "built" not in state:
        return results.finish()

    def hardened():
        for name in ("sk", "sk-replay"):
            faults = elf_checks.hardening_faults(os.path.join(scratch, name))
            print("     %s: %s" % (name, ", ".join(faults) or "BIND_NOW, PIE, RELRO, stack protector, fortified"))
            expect(not faults, "%s: %s" % (name, "; ".join(faults)))

    results.check("sk and sk-replay: BIND_NOW, PIE, RELRO, stack protector, fortified functions", hardened)
    shutil.rmtree(scratch, ignore_errors=True)
    return results.finish()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print("usage: %s SOURCE-DIR SCRATCH-DIR" % sys.argv[0])
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
