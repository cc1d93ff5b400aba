#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks the crash tone in a capture of what the page's audio graph rendered, with the
measures of the window's test (tests/e2e): the 200 ms fall from 400 Hz in steps of 20 Hz,
the 10 ms blip at 300 Hz, and the silence of the inaudible tail.

Usage: crash_tone_check.py CAPTURE (raw mono 32-bit float, little-endian, 48000 Hz).
Exit status 0 when every check passed."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import audio_analysis as aa  # noqa: E402
import test_crash_tone_audio as native  # noqa: E402


def main(path):
    samples = aa.read_capture(path)
    failed = []
    passed = 0

    def check(what, ok, detail=""):
        nonlocal passed
        print("%s %s%s" % ("ok  " if ok else "FAIL", what, (": " + detail) if detail else ""))
        if ok:
            passed += 1
        else:
            failed.append(what)

    tone = native.find_tone(samples)
    check("the capture holds a tone ending on a 300 Hz blip and silence", tone is not None,
          "%d samples (%.0f ms)" % (len(samples), aa.samples_to_ms(len(samples))))
    if tone is None:
        print("%d passed, %d failed" % (passed, len(failed)))
        return 1
    pitches = native.step_pitches(samples, tone)
    print("     steps: " + "  ".join("%d:%s" % (k, "-" if f is None else "%.0f" % f)
                                    for k, (f, _l, _c) in enumerate(pitches, 1)))
    check("the fall starts at 400 Hz and each step down to 160 Hz is found at its pitch",
          tone.measured >= native.FINE_STEPS, "%d steps found" % tone.measured)
    wrong = ["step %d lasts %.1f ms" % (k, length) for k, (_f, length, _c) in enumerate(pitches, 1)
             if length is not None and not 7.0 <= length <= 15.0]
    check("each measured step lasts about 10 ms", not wrong, "; ".join(wrong))
    fall = aa.samples_to_ms(tone.blip_start - tone.fall_start)
    check("the blip starts about 200 ms into the tone", 190.0 <= fall <= 210.0, "%.1f ms" % fall)
    blip = aa.samples_to_ms(tone.blip_end - tone.blip_start) - 0.5
    check("the 300 Hz blip lasts about 10 ms", 8.0 <= blip <= 14.0, "%.1f ms" % blip)
    quiet = aa.samples_to_ms(tone.silent_until - tone.blip_end)
    tail = samples[tone.blip_end + aa.ms_to_samples(2):tone.silent_until]
    peak = max((abs(v) for v in tail), default=0.0)
    check("after the blip the inaudible tail is silence", quiet >= native.SILENCE_MS and peak < native.SILENT_PEAK,
          "%.1f ms of silence, peak %.2g" % (quiet, peak))
    print("%d passed, %d failed" % (passed, len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
