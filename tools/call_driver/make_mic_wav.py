"""Writes the speech-like signal a demo side's virtual microphone plays (looped): a tone whose
level drifts slowly, broken by short pauses, 48 kHz mono 16-bit. The microphone adds its own click
train on top, whose times go to its clock file for the delay measure.

Usage: make_mic_wav.py OUT.wav TONE_HZ"""
import array
import math
import sys
import wave

RATE = 48000
# Whole seconds and whole tone cycles, so the loop joins without a step.
LOOP_SECONDS = 12
PEAK = 8000
# The level drifts between 30% and 100% of the peak over this period.
DRIFT_SECONDS = 6.0
# A pause of PAUSE_SECONDS every PAUSE_EVERY seconds, between the microphone's clicks (each whole
# second), with short fades so the pause itself makes no click.
PAUSE_EVERY = 2.0
PAUSE_AT = 1.4
PAUSE_SECONDS = 0.2
FADE_SECONDS = 0.01


def pause_gain(t):
    at = (t - PAUSE_AT) % PAUSE_EVERY
    if at < PAUSE_SECONDS:
        return 0.0
    edge = min(at - PAUSE_SECONDS, PAUSE_EVERY - at)
    if edge >= FADE_SECONDS:
        return 1.0
    return 0.5 - 0.5 * math.cos(math.pi * edge / FADE_SECONDS)


def samples(tone_hz):
    out = array.array("h")
    for n in range(RATE * LOOP_SECONDS):
        t = n / RATE
        drift = 0.65 - 0.35 * math.cos(2 * math.pi * t / DRIFT_SECONDS)
        out.append(round(PEAK * drift * pause_gain(t) * math.sin(2 * math.pi * tone_hz * t)))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tone_hz = int(sys.argv[2])
    if tone_hz <= 0 or tone_hz >= RATE // 2:
        sys.exit("the tone must lie between 0 and %d Hz" % (RATE // 2))
    with wave.open(sys.argv[1], "wb") as stream:
        stream.setnchannels(1)
        stream.setsampwidth(2)
        stream.setframerate(RATE)
        stream.writeframes(samples(tone_hz).tobytes())


if __name__ == "__main__":
    main()
