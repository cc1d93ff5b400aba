# SPDX-License-Identifier: GPL-2.0-or-later
"""Measures the speaker's sound in a capture of the game's audio output.

Run the game with SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE=<path>; the file is then
what would have been played: raw samples, no header, mono, 48000 Hz, 32-bit float in
the machine's byte order (little-endian here), full scale +-1.0. A tone is a square wave
of amplitude 0.25 that ramps on and off over 1 ms; silence is exact zeros.

The disk driver keeps to real time only roughly, so match sound to the game by sample
position within the capture (find where a sequence starts, then count samples), not by
the wall clock.

Frequency per window comes from zero crossings. A 5 ms window holds enough crossings
above about 200 Hz, a 10 ms window above about 100 Hz; below that a window may hold one
crossing or none and the estimate falls back to the half period around the window's
middle (marked coarse), which straddles neighbouring steps. half_periods() gives the
pitch between every two crossings for such slow tones.

Stdlib only. `python3 audio_analysis.py CAPTURE [--window-ms 5] [--runs]` prints a table;
`python3 audio_analysis.py --selftest` checks the measures on made-up signals.
"""

from __future__ import annotations

import array
import math
import sys
from dataclasses import dataclass
from typing import List, Optional, Sequence, Tuple

RATE = 48000
AMPLITUDE = 0.25
# Below this a sample counts as silence when looking for crossings and sound.
QUIET = 0.01


def read_capture(path: str, sample_format: str = "f32") -> List[float]:
    """The samples of a raw capture: 'f32' (as the game opens the device) or 's16'."""
    with open(path, "rb") as f:
        data = f.read()
    if sample_format == "f32":
        a = array.array("f")
        usable = len(data) - len(data) % 4
        a.frombytes(data[:usable])
        if sys.byteorder != "little":
            a.byteswap()
        return list(a)
    if sample_format == "s16":
        a = array.array("h")
        usable = len(data) - len(data) % 2
        a.frombytes(data[:usable])
        if sys.byteorder != "little":
            a.byteswap()
        return [v / 32768.0 for v in a]
    raise ValueError("unknown sample format: " + sample_format)


def ms_to_samples(ms: float, rate: int = RATE) -> int:
    return int(round(ms * rate / 1000.0))


def samples_to_ms(n: float, rate: int = RATE) -> float:
    return n * 1000.0 / rate


def rms(samples: Sequence[float], start: int = 0, end: Optional[int] = None) -> float:
    end = len(samples) if end is None else min(end, len(samples))
    start = max(0, start)
    if end <= start:
        return 0.0
    return math.sqrt(sum(v * v for v in samples[start:end]) / (end - start))


def zero_crossings(samples: Sequence[float], start: int = 0, end: Optional[int] = None,
                   hysteresis: float = QUIET) -> List[float]:
    """Positions (fractional sample index) where the wave passes through zero: from at or
    below -hysteresis to at or above +hysteresis or back, interpolated between the last
    sample of one side and the first of the other. Silence between never counts."""
    end = len(samples) if end is None else min(end, len(samples))
    out: List[float] = []
    side = 0
    last_i = -1
    for i in range(max(0, start), end):
        v = samples[i]
        s = 1 if v >= hysteresis else (-1 if v <= -hysteresis else 0)
        if s == 0:
            continue
        if side != 0 and s != side and i - last_i <= 4:
            a = samples[last_i]
            b = v
            out.append(last_i + (i - last_i) * (a / (a - b)))
        side = s
        last_i = i
    return out


def frequency(samples: Sequence[float], start: int, end: int, rate: int = RATE) -> Optional[float]:
    """Pitch from the crossings inside [start, end), or None with fewer than two."""
    c = zero_crossings(samples, start, end)
    if len(c) < 2:
        return None
    return (len(c) - 1) * rate / (2.0 * (c[-1] - c[0]))


def half_periods(samples: Sequence[float], start: int = 0, end: Optional[int] = None,
                 rate: int = RATE) -> List[Tuple[float, float]]:
    """(middle position, pitch in Hz) for every pair of neighbouring crossings."""
    c = zero_crossings(samples, start, end)
    return [((a + b) / 2.0, rate / (2.0 * (b - a))) for a, b in zip(c, c[1:]) if b > a]


def goertzel_power(samples: Sequence[float], freq: float, start: int, end: int,
                   rate: int = RATE) -> float:
    """Power of one frequency over [start, end), normalised by the length."""
    end = min(end, len(samples))
    n = end - start
    if n <= 0:
        return 0.0
    coeff = 2.0 * math.cos(2.0 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for i in range(start, end):
        s0 = samples[i] + coeff * s1 - s2
        s2, s1 = s1, s0
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (n * n)


def dominant_frequency(samples: Sequence[float], start: int, end: int, rate: int = RATE,
                       low: float = 15.0, high: float = 2000.0, step: float = 5.0) -> Optional[float]:
    """The strongest frequency of a Goertzel scan over [low, high]; None in silence.
    Resolution is about rate / (end - start): coarse for short windows."""
    if rms(samples, start, end) < QUIET:
        return None
    best_f, best_p = None, -1.0
    f = low
    while f <= high:
        p = goertzel_power(samples, f, start, end, rate)
        if p > best_p:
            best_f, best_p = f, p
        f += step
    return best_f


@dataclass
class Window:
    start: int              # first sample
    time_ms: float          # start in ms from the beginning of the capture
    rms: float
    freq: Optional[float]   # Hz, None in silence
    coarse: bool            # freq from the half period around the middle, not crossings within


def analyse(samples: Sequence[float], window_ms: float = 5.0, start: int = 0,
            end: Optional[int] = None, rate: int = RATE) -> List[Window]:
    """The capture cut into windows of window_ms from `start`, each with RMS and pitch."""
    end = len(samples) if end is None else min(end, len(samples))
    size = max(1, ms_to_samples(window_ms, rate))
    reach = ms_to_samples(60.0, rate)
    out: List[Window] = []
    pos = start
    while pos + size <= end:
        level = rms(samples, pos, pos + size)
        freq: Optional[float] = None
        coarse = False
        if level >= QUIET:
            freq = frequency(samples, pos, pos + size, rate)
            if freq is None:
                middle = pos + size / 2.0
                around = zero_crossings(samples, max(0, pos - reach), min(end, pos + size + reach))
                before = [c for c in around if c <= middle]
                after = [c for c in around if c > middle]
                if before and after:
                    freq = rate / (2.0 * (after[0] - before[-1]))
                    coarse = True
        out.append(Window(pos, samples_to_ms(pos, rate), level, freq, coarse))
        pos += size
    return out


def first_sound(samples: Sequence[float], start: int = 0, threshold: float = QUIET) -> Optional[int]:
    """The first sample at or after `start` whose magnitude reaches `threshold`."""
    for i in range(max(0, start), len(samples)):
        if abs(samples[i]) >= threshold:
            return i
    return None


def first_sound_window(windows: Sequence[Window], threshold: float = QUIET) -> Optional[Window]:
    """The first window whose RMS reaches `threshold`."""
    for w in windows:
        if w.rms >= threshold:
            return w
    return None


def sounding_runs(samples: Sequence[float], start: int = 0, end: Optional[int] = None,
                  level: float = AMPLITUDE / 2.0, bridge: int = 8) -> List[Tuple[int, int]]:
    """Stretches [begin, end) where the wave stands at `level` or above in magnitude,
    gaps up to `bridge` samples (the wave's own edges) bridged. At half the amplitude
    the on and off ramps cancel out, so end - begin is the length the tone was asked for."""
    end = len(samples) if end is None else min(end, len(samples))
    runs: List[Tuple[int, int]] = []
    run_start = -1
    last_loud = -1
    for i in range(max(0, start), end):
        if abs(samples[i]) >= level:
            if run_start < 0:
                run_start = i
            elif i - last_loud > bridge + 1:
                runs.append((run_start, last_loud + 1))
                run_start = i
            last_loud = i
    if run_start >= 0:
        runs.append((run_start, last_loud + 1))
    return runs


def tone_steps(samples: Sequence[float], start: int = 0, end: Optional[int] = None,
               rate: int = RATE, tolerance: float = 0.01) -> List[Tuple[float, float, float]]:
    """Stretches of steady pitch: (from, to, Hz), from and to in samples. The wave keeps
    its phase when the pitch changes, so the half period in which a change falls is part
    of one tone and part of the other: the change is placed where the two parts add up
    to half a cycle. A tone needs two half periods or more to count as a stretch."""
    c = zero_crossings(samples, start, end)
    hp = [(a, b, rate / (2.0 * (b - a))) for a, b in zip(c, c[1:]) if b > a]
    groups: List[List[int]] = []   # indices into hp
    for k, (_, _, f) in enumerate(hp):
        if groups:
            g = groups[-1]
            mean = (len(g)) * rate / (2.0 * (hp[g[-1]][1] - hp[g[0]][0]))
            if abs(f - mean) <= tolerance * mean:
                g.append(k)
                continue
        groups.append([k])
    steady = [g for g in groups if len(g) >= 2]
    steps: List[Tuple[float, float, float]] = []
    for g in steady:
        steps.append((hp[g[0]][0], hp[g[-1]][1], len(g) * rate / (2.0 * (hp[g[-1]][1] - hp[g[0]][0]))))
    # Move each boundary between neighbouring stretches to where the pitch changed.
    for i in range(len(steps) - 1):
        a0, a1, fa = steps[i]
        b0, b1, fb = steps[i + 1]
        if fa == fb:
            continue
        lo, hi = a1, b0
        if hi - lo < 1e-9:
            # The change fell in the last half period of one or the first of the other.
            lo = max(a0, a1 - rate / (2.0 * fa))
            hi = min(b1, b0 + rate / (2.0 * fb))
            t = a1
            for x0, x1 in ((lo, a1), (b0, hi)):
                cand = (0.5 * rate + x0 * fa - x1 * fb) / (fa - fb)
                if x0 < cand < x1 and abs((x1 - x0) - rate / (2.0 * (fa if x1 <= a1 else fb))) > 0.5:
                    t = cand
        else:
            t = (0.5 * rate + lo * fa - hi * fb) / (fa - fb)
            t = min(max(t, lo), hi)
        steps[i] = (a0, t, fa)
        steps[i + 1] = (t, b1, fb)
    return steps


def _square(freq: float, ms: float, rate: int = RATE) -> List[float]:
    n = ms_to_samples(ms, rate)
    return [AMPLITUDE if (k * freq / rate) % 1.0 < 0.5 else -AMPLITUDE for k in range(n)]


def _selftest() -> None:
    sig = [0.0] * 480 + _square(400.0, 40) + [0.0] * 480 + _square(300.0, 7) + [0.0] * 960
    assert first_sound(sig) == 480, first_sound(sig)
    w = analyse(sig, 5.0)
    assert w[0].freq is None and w[0].rms == 0.0
    assert abs(w[2].freq - 400.0) < 4.0, w[2].freq
    assert first_sound_window(w).start == 480
    runs = sounding_runs(sig)
    assert len(runs) == 2, runs
    assert runs[0] == (480, 480 + 1920), runs
    assert runs[1][1] - runs[1][0] == ms_to_samples(7), runs
    slow = _square(20.0, 200)
    hp = half_periods(slow)
    assert all(abs(f - 20.0) < 0.5 for _, f in hp), hp
    assert dominant_frequency(sig, 480, 480 + 1920) == 400.0
    steps = tone_steps(_square(400.0, 30) + _square(200.0, 30))
    assert [round(f) for _, _, f in steps] == [400, 200], steps
    print("audio_analysis selftest: 9 passed, 0 failed")


def _main(argv: List[str]) -> int:
    if "--selftest" in argv:
        _selftest()
        return 0
    if not argv or argv[0].startswith("-"):
        print(__doc__)
        return 2
    window_ms = 5.0
    if "--window-ms" in argv:
        window_ms = float(argv[argv.index("--window-ms") + 1])
    samples = read_capture(argv[0])
    print("%d samples, %.1f ms" % (len(samples), samples_to_ms(len(samples))))
    if "--runs" in argv:
        for a, b in sounding_runs(samples):
            f = frequency(samples, a, b)
            print("%10.2f ms  %7.2f ms  %s Hz" % (samples_to_ms(a), samples_to_ms(b - a),
                                                  "-" if f is None else "%.1f" % f))
        return 0
    for w in analyse(samples, window_ms):
        if w.rms < QUIET:
            continue
        print("%10.2f ms  rms %.3f  %s" % (w.time_ms, w.rms,
                                          "-" if w.freq is None else
                                          "%.1f Hz%s" % (w.freq, " ~" if w.coarse else "")))
    return 0


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
