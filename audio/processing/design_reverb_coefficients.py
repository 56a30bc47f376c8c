#!/usr/bin/env python3
"""Writes reverb_coefficients.cc: one early-reflection response of about 43 ms, sampled at 48, 32
and 16 kHz into 2048, 1366 and 683 taps for the early-reflection reverb.

The response is a dense cloud of reflections, evenly spread in time, whose amplitude falls by
30 dB over the response, each rendered at every rate as a band-limited
(Hann-windowed sinc) impulse, so that almost every tap is non-zero. Each table is scaled to a
peak of 0.1 and starts with the taps the effect's sound was tuned with.

Run: python3 design_reverb_coefficients.py > reverb_coefficients.cc
"""
import math
import random

LENGTH_S = 2048 / 48000.0
TABLES = [(2048, 48000), (1366, 32000), (683, 16000)]
FIRST_TAPS = {
    2048: [0.050628, -0.103882, -0.02304, 0.095245],
    1366: [0.012664, -0.07727, 0.091705],
    683: [-0.023315, 0.039764, -0.014434],
}
PEAK = 0.1
DECAY_DB = 30.0
REFLECTIONS = 1500
HALF_WIDTH = 16


def reflections():
    rng = random.Random(20260101)
    cloud = []
    for _ in range(REFLECTIONS):
        t = LENGTH_S * rng.random()
        amplitude = 10 ** (-DECAY_DB / 20.0 * t / LENGTH_S) * rng.choice((-1.0, 1.0))
        amplitude *= 0.5 + rng.random()
        cloud.append((t, amplitude))
    return cloud


def render(cloud, taps, rate):
    table = [0.0] * taps
    cutoff = 0.45 * rate
    for t, amplitude in cloud:
        centre = t * rate
        for n in range(int(centre) - HALF_WIDTH, int(centre) + HALF_WIDTH + 1):
            if not 0 <= n < taps:
                continue
            x = n - centre
            if abs(x) > HALF_WIDTH:
                continue
            window = 0.5 + 0.5 * math.cos(math.pi * x / HALF_WIDTH)
            arg = 2.0 * cutoff / rate * x
            sinc = 1.0 if abs(arg) < 1e-12 else math.sin(math.pi * arg) / (math.pi * arg)
            table[n] += amplitude * window * sinc * 2.0 * cutoff / rate
    peak = max(abs(v) for v in table)
    table = [v * PEAK / peak for v in table]
    first = FIRST_TAPS[taps]
    table[: len(first)] = first
    return table


def main():
    cloud = reflections()
    print("// Written by design_reverb_coefficients.py; do not edit by hand.")
    print('#include "audio/processing/reverb_coefficients.h"')
    print()
    print("// clang-format off")
    print("namespace webrtc {")
    for taps, rate in TABLES:
        table = render(cloud, taps, rate)
        print()
        print("const float kReverbCoefficients%d[%d] = {" % (taps, taps))
        for i in range(0, taps, 8):
            print("    " + " ".join("%.6ff," % v for v in table[i : i + 8]))
        print("};")
    print()
    print("} // namespace webrtc")
    print("// clang-format on")


if __name__ == "__main__":
    main()
