#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program under Xvfb with its sound captured by SDL's disk driver: a crash at
the fastest speed plays the crash tone (a 200 ms fall from 400 Hz to 20 Hz in 20 steps
of 10 ms, a 10 ms blip at 300 Hz, then the inaudible tail as silence), and the crash
message stands on the window after it.

At the fastest speed the tick click (200 Hz for 1 ms every tick) sounds almost without
a break, so the tone is found by its end: the 300 Hz blip followed by silence. Sound is
matched to the game by sample position in the capture, never by the wall clock.

Usage: test_crash_tone_audio.py PATH-TO-SK. Exit status 0 when every check passed.
SK_E2E_KEEP_AUDIO=FILE keeps the capture of a failed run there."""

import bisect
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_analysis as aa  # noqa: E402
import sklib  # noqa: E402

RATE = aa.RATE
TIMER_HZ = 1193181

# The medium arena (the default) at 640 x 480: its top-left walls.
LEFT, TOP = 96, 100
# The crash message: text size 1 (8 x 8 cells) from here.
MSG_X, MSG_Y = 234, 232
MESSAGES = {2: "ZELENY HRAC HAVAROVAL...", 3: "MODRY HRAC HAVAROVAL..."}

FALL_STEPS = 20
# Steps 1 to 13 (400 to 160 Hz) last two half periods or more: measured one by one.
FINE_STEPS = 13
# Tolerances on pitch; the time checks below are the ones the game promises.
PITCH_TOLERANCE = 0.03
SILENCE_MS = 180.0
SILENT_RMS = 1e-4
SILENT_PEAK = 1e-3


def ms(n):
    return aa.ms_to_samples(n)


def to_ms(n):
    return aa.samples_to_ms(n)


def heard_hz(f):
    """The pitch the speaker really makes for `f`: the timer's whole divisor."""
    return TIMER_HZ / (TIMER_HZ // f)


def fall_hz(k):
    """Step k (1..20) of the fall: 400, 380, ... 20 Hz."""
    return heard_hz(400 - 20 * (k - 1))


def menu_shown(shot):
    return {9, 15} & set(shot.game_row(48))


def message_box_pixels(shot):
    """{colour: [(x, y), ...]} of the non-black pixels in and around the message's line."""
    found = {}
    for y in range(MSG_Y - 2, MSG_Y + 10):
        for i, c in enumerate(shot.game_row(y, MSG_X - 8, MSG_X + 8 * 25)):
            if c != 0:
                found.setdefault(c, []).append((MSG_X - 8 + i, y))
    return found


def message_screen(shot):
    """The crash message is up: the arena's walls are gone and text stands on its line."""
    if shot.game_pixel(LEFT + 20, TOP) != 0 or shot.game_pixel(LEFT, TOP + 20) != 0:
        return False
    found = message_box_pixels(shot)
    return any(len(found.get(c, ())) >= 60 for c in MESSAGES)


# --- finding the tone in the capture ------------------------------------------------

class Tone:
    """Where the crash tone lies in the capture, in samples. bounds[k - 1] to bounds[k] is
    step k of the fall; measured where the steps are steady stretches of pitch (the first
    `measured` of them), spread evenly over the rest up to the blip."""

    def __init__(self, fall_start, blip_start, blip_end, silent_until, stretches):
        self.fall_start = fall_start
        self.blip_start = blip_start
        self.blip_end = blip_end
        self.silent_until = silent_until   # next sound, or the end of the capture
        self.stretches = stretches          # (from, to, Hz) of the steps found steady
        self.measured = len(stretches)
        self.bounds = [s0 for s0, _s1, _f in stretches] or [fall_start]
        rest = FALL_STEPS + 1 - len(self.bounds)
        last = self.bounds[-1]
        self.bounds += [last + (blip_start - last) * k / rest for k in range(1, rest + 1)]

    @property
    def step(self):
        return (self.blip_start - self.fall_start) / FALL_STEPS


def silent(samples, a, b):
    if b > len(samples):
        return False
    part = samples[a:b]
    return aa.rms(part) < SILENT_RMS and max((abs(v) for v in part), default=0.0) < SILENT_PEAK


def find_tone(samples):
    """The first crash tone in the capture, or None: a sounding run at least 150 ms long
    that ends on about 10 ms of 300 Hz and is followed by SILENCE_MS of silence."""
    for a, b in aa.sounding_runs(samples):
        if b - a < ms(150) or not silent(samples, b + ms(2), b + ms(2 + SILENCE_MS)):
            continue
        tail = aa.frequency(samples, b - ms(8), b - ms(1))
        if tail is None or abs(tail - 300.0) > 15.0:
            continue
        return locate(samples, a, b)
    return None


def locate(samples, run_start, run_end):
    """The fall, its steps and the blip inside a run that ends with the blip."""
    begin = max(run_start, run_end - ms(320))
    crossings = aa.zero_crossings(samples, begin, run_end)
    # The blip: the crossings from the end back while the half periods stay at 300 Hz.
    hp300 = RATE / 600.0
    i = len(crossings) - 1
    while i > 0 and abs((crossings[i] - crossings[i - 1]) - hp300) <= 0.03 * hp300:
        i -= 1
    if i <= 0:
        raise sklib.TestFailure("no slow tone before the 300 Hz blip")
    # The half period [crossings[i - 1], crossings[i]] is part last step (20 Hz), part
    # blip; the wave keeps its phase, so the two parts make half a cycle together.
    low = fall_hz(FALL_STEPS)
    span = crossings[i] - crossings[i - 1]
    in_blip = (0.5 * RATE - low * span) / (300.0 - low)
    blip_start = crossings[i] - min(max(in_blip, 0.0), span)
    # The steady stretches: the click's 200 Hz, then the fall's steps as far as they hold
    # two half periods or more. Each change is placed where the half period that holds
    # it makes half a cycle of the two pitches.
    steps = aa.tone_steps(samples, begin, int(blip_start))
    first = None
    for k in range(len(steps) - 1, -1, -1):
        if abs(steps[k][2] - 400.0) <= 0.02 * 400.0:
            first = k
            break
    if first is None:
        raise sklib.TestFailure("no 400 Hz step before the blip; steady stretches: %s"
                                % ", ".join("%.0f Hz @%.1f ms" % (f, to_ms(a)) for a, _, f in steps))
    found = []
    for k, stretch in enumerate(steps[first:first + FALL_STEPS], 1):
        if abs(stretch[2] - fall_hz(k)) > PITCH_TOLERANCE * fall_hz(k):
            break
        found.append(stretch)
    nxt = aa.first_sound(samples, run_end + ms(2), threshold=aa.QUIET)
    return Tone(steps[first][0], blip_start, run_end, len(samples) if nxt is None else nxt, found)


def step_pitches(samples, tone):
    """(Hz, ms or None, coarse) of every step of the fall: the steady stretches where
    found; slower steps from the half period nearest the step's middle, which reaches into
    the neighbouring steps."""
    out = []
    halves = fall_halves(samples, tone)
    for k in range(1, FALL_STEPS + 1):
        if k < tone.measured:
            out.append((tone.stretches[k - 1][2], to_ms(tone.bounds[k] - tone.bounds[k - 1]), False))
            continue
        if k == tone.measured:
            out.append((tone.stretches[k - 1][2], None, False))
            continue
        middle = (tone.bounds[k - 1] + tone.bounds[k]) / 2.0
        if not halves:
            out.append((None, None, True))
            continue
        c0, c1 = min(halves, key=lambda h: abs((h[0] + h[1]) / 2.0 - middle))
        out.append((RATE / (2.0 * (c1 - c0)), None, True))
    return out


def fall_halves(samples, tone):
    """(from, to) of every half period that lies wholly within the fall (the one across
    the blip's start is part 300 Hz)."""
    slack = ms(0.2)
    c = aa.zero_crossings(samples, int(tone.fall_start - slack), int(tone.blip_start + slack) + 1)
    return [(a, b) for a, b in zip(c, c[1:]) if b > a and b <= tone.blip_start]


def step_at(tone, pos):
    """Which step of the fall sounds at sample `pos`: 0 before it (the click), 21 for the
    blip."""
    return bisect.bisect_right(tone.bounds, pos)


def sounding_hz(step):
    if step == 0:
        return heard_hz(200)
    if step == FALL_STEPS + 1:
        return heard_hz(300)
    return fall_hz(step)


# --- the test -----------------------------------------------------------------------

def main(sk_path):
    results = sklib.Results()
    tmp = tempfile.mkdtemp(prefix="sk-tone-")
    capture = os.path.join(tmp, "audio.raw")
    state = {}

    def overdue(_sig, _frame):
        raise sklib.TestFailure("the test ran out of time")

    signal.signal(signal.SIGALRM, overdue)
    signal.alarm(240)
    try:
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, audio_file=capture) as sk:

            def crash_shows_message():
                win = sk.window(timeout=20)
                sk.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
                time.sleep(0.2)
                # Speed 3 to 5: 1 ms ticks, so someone hits a wall within a second.
                for key in ("4", "4", "space"):
                    sk.key(win, key)
                    time.sleep(0.1)
                sk.wait_for_screen(win, message_screen, timeout=30, what="the crash message")
                # A moment later, so the shot cannot fall between clearing and text.
                time.sleep(0.1)
                state["shot"] = sk.screenshot(win)

                def tone_and_silence_captured():
                    try:
                        samples = aa.read_capture(capture)
                    except OSError:
                        return None
                    tone = find_tone(samples)
                    if tone is None or tone.silent_until - tone.blip_end < ms(SILENCE_MS + 20):
                        return None
                    return samples, tone
                # The speaker writes a few tens of ms behind the game; the disk driver drifts.
                state["samples"], state["tone"] = sklib.wait_until(
                    tone_and_silence_captured, 15, interval=0.1, what="the crash tone and its silence in the capture")

            results.check("a crash at the fastest speed brings up the crash message", crash_shows_message)

        # sk and the X server are gone; the rest is the capture and the shot.
        def need(key):
            if key not in state:
                raise sklib.TestFailure("nothing to check: no crash was captured")
            return state[key]

        def tone_found():
            samples, tone = need("samples"), need("tone")
            print("     fall from %.1f ms, blip %.1f to %.1f ms, silence to %.1f ms of a %.1f ms capture"
                  % (to_ms(tone.fall_start), to_ms(tone.blip_start), to_ms(tone.blip_end),
                     to_ms(tone.silent_until), to_ms(len(samples))))
            pitches = step_pitches(samples, tone)
            state["pitches"] = pitches
            print("     steps, Hz (ms) as steady stretches, ~Hz from a half period across neighbours:")
            cells = []
            for k, (f, length, coarse) in enumerate(pitches, 1):
                if f is None:
                    cells.append("%d:-" % k)
                elif coarse:
                    cells.append("%d:~%.1f" % (k, f))
                else:
                    cells.append("%d:%.1f%s" % (k, f, "" if length is None else " (%.1f)" % length))
            for row in range(0, len(cells), 7):
                print("       " + "  ".join(cells[row:row + 7]))

        results.check("the capture holds a tone ending on a 300 Hz blip and silence", tone_found)

        def fall_starts_at_400_and_drops_step_by_step():
            tone, pitches = need("tone"), need("pitches")
            # Steps down to 160 Hz hold two half periods or more: each is a steady stretch,
            # in order, at its own pitch (found stretches were matched on that).
            if tone.measured < FINE_STEPS:
                raise sklib.TestFailure("only the first %d steps found as steady stretches at their pitch, "
                                        "expected %d (400 down to %.0f Hz)"
                                        % (tone.measured, FINE_STEPS, fall_hz(FINE_STEPS)))
            # A late wake-up of the game on a busy machine lengthens a step a little.
            wrong = ["step %d lasts %.1f ms" % (k, length) for k, (_f, length, _c) in enumerate(pitches, 1)
                     if length is not None and not 7.0 <= length <= 15.0]
            if wrong:
                raise sklib.TestFailure("; ".join(wrong))

        results.check("the fall starts at 400 Hz and drops 20 Hz every 10 ms (steps down to 160 Hz)",
                      fall_starts_at_400_and_drops_step_by_step)

        def slow_steps_by_half_periods():
            samples, tone = need("samples"), need("tone")
            c = aa.zero_crossings(samples, int(tone.fall_start - ms(10)), int(tone.blip_start + ms(10)))
            halves = [(a, b) for a, b in zip(c, c[1:]) if b > tone.fall_start and a < tone.blip_start]
            wrong = []
            pitches = []
            for a, b in halves:
                f = RATE / (2.0 * (b - a))
                # The wave keeps its phase across steps: a half period that spans several
                # lies between the slowest and the fastest of them.
                covered = [sounding_hz(s) for s in range(step_at(tone, a - ms(0.5)), step_at(tone, b + ms(0.5)) + 1)]
                lo, hi = min(covered) * (1 - PITCH_TOLERANCE), max(covered) * (1 + PITCH_TOLERANCE)
                if not lo <= f <= hi:
                    wrong.append("%.1f Hz at %.1f ms (steps %d-%d: %.0f to %.0f Hz)"
                                 % (f, to_ms((a + b) / 2), step_at(tone, a), step_at(tone, b), lo, hi))
                # From the second 400 Hz half period on: none of them holds part of the click.
                if tone.fall_start + ms(1.3) <= a and b <= tone.blip_start:
                    pitches.append(f)
            rises = [(p, q) for p, q in zip(pitches, pitches[1:]) if q > p * (1 + PITCH_TOLERANCE)]
            if rises:
                wrong.append("the pitch rises within the fall: %s" % ", ".join("%.1f -> %.1f" % r for r in rises))
            if not pitches or min(pitches) > 60.0:
                wrong.append("the fall never gets below 60 Hz (lowest %s)" % (min(pitches) if pitches else None))
            print("     %d half periods in the fall, lowest %.1f Hz" % (len(pitches), min(pitches) if pitches else 0))
            if wrong:
                raise sklib.TestFailure("; ".join(wrong[:8]))

        results.check("every half period of the fall fits its steps, none rises, it ends below 60 Hz",
                      slow_steps_by_half_periods)

        def blip_timing():
            tone = need("tone")
            fall = to_ms(tone.blip_start - tone.fall_start)
            # The blip's end is read half way down the speaker's 1 ms fade; its start is
            # a change of pitch with no fade.
            blip = to_ms(tone.blip_end - tone.blip_start) - 0.5
            print("     fall %.1f ms (%.2f ms a step), blip %.1f ms" % (fall, to_ms(tone.step), blip))
            if not 190.0 <= fall <= 210.0:
                raise sklib.TestFailure("the blip starts %.1f ms after the fall, expected 190 to 210" % fall)
            # As for the steps, a late wake-up on a busy machine may add a little.
            if not 8.0 <= blip <= 14.0:
                raise sklib.TestFailure("the blip lasts %.1f ms, expected about 10" % blip)

        results.check("the 300 Hz blip lasts about 10 ms and starts about 200 ms into the tone", blip_timing)

        def silence_after():
            samples, tone = need("samples"), need("tone")
            quiet = to_ms(tone.silent_until - tone.blip_end)
            peak = max(abs(v) for v in samples[tone.blip_end + ms(2):tone.silent_until])
            print("     %.1f ms of silence after the blip (peak %.2g)" % (quiet, peak))
            if quiet < SILENCE_MS or peak >= SILENT_PEAK:
                raise sklib.TestFailure("%.1f ms of silence, peak %.2g" % (quiet, peak))

        results.check("after the blip the inaudible tail and the silenced speaker make no sound",
                      silence_after)

        def message_on_window():
            shot = need("shot")
            found = message_box_pixels(shot)
            colours = sorted(found)
            if len(colours) != 1 or colours[0] not in MESSAGES:
                raise sklib.TestFailure("colours on the message's line: %s"
                                        % {c: len(p) for c, p in found.items()})
            colour = colours[0]
            text = MESSAGES[colour]
            xs = [p[0] for p in found[colour]]
            ys = [p[1] for p in found[colour]]
            # The last cell is a full stop: its ink lies in the cell's left part.
            last_cell = MSG_X + 8 * (len(text) - 1)
            if min(xs) < MSG_X or not last_cell <= max(xs) < last_cell + 8 or min(ys) < MSG_Y or max(ys) > MSG_Y + 7:
                raise sklib.TestFailure("text spans x %d..%d, y %d..%d; %r would span x %d..%d, y %d..%d"
                                        % (min(xs), max(xs), min(ys), max(ys), text, MSG_X, last_cell + 7,
                                           MSG_Y, MSG_Y + 7))
            stray = sum(1 for row in shot.game_pixels() for c in row if c != 0) - len(found[colour])
            if stray:
                raise sklib.TestFailure("%d lit pixels besides the message" % stray)
            print("     %r in colour %d, x %d..%d" % (text, colour, min(xs), max(xs)))

        results.check("the crash message in its player's colour stands alone on the window",
                      message_on_window)
    except sklib.TestFailure as e:
        results.failed += 1
        print("FAIL the test ran to its end: %s" % e, flush=True)
    finally:
        signal.alarm(0)
        keep = os.environ.get("SK_E2E_KEEP_AUDIO")
        if keep and results.failed and os.path.exists(capture):
            # For a look at a failed run: python3 audio_analysis.py FILE --window-ms 5
            shutil.copy(capture, keep)
            print("     capture kept in %s" % keep)
        shutil.rmtree(tmp, ignore_errors=True)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
