"""Draws what each side's speaker played: a stretch of its waveform and its spectrum, one row
per side, as one PNG through gnuplot."""
import cmath
import math
import os
import subprocess
import wave

# The stretch drawn as a waveform and the samples of the spectrum (a power of two).
WAVEFORM_MS = 30
SPECTRUM_SAMPLES = 8192


def fft(values):
    """Iterative radix-2 FFT of a list whose length is a power of two."""
    count = len(values)
    out = list(values)
    j = 0
    for i in range(1, count):
        bit = count >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            out[i], out[j] = out[j], out[i]
    size = 2
    while size <= count:
        step = cmath.exp(-2j * math.pi / size)
        for start in range(0, count, size):
            twiddle = 1
            for k in range(size // 2):
                even, odd = out[start + k], out[start + k + size // 2] * twiddle
                out[start + k], out[start + k + size // 2] = even + odd, even - odd
                twiddle *= step
        size *= 2
    return out


def speaker_samples(path):
    try:
        with wave.open(path) as stream:
            rate, channels = stream.getframerate(), stream.getnchannels()
            data = stream.readframes(stream.getnframes())
    except (OSError, EOFError, wave.Error):
        return None, []
    if len(data) % (2 * channels):
        return None, []
    return rate, list(memoryview(data).cast("h")[::channels])


def write_side_data(samples, rate, waveform_path, spectrum_path):
    """False when the speaker played too little to draw."""
    heard = [i for i, x in enumerate(samples) if abs(x) > 100]
    if not heard or len(samples) - heard[0] < SPECTRUM_SAMPLES:
        return False
    # From the middle of what was heard.
    middle = (heard[0] + len(samples)) // 2
    with open(waveform_path, "w", encoding="utf-8") as out:
        for i in range(middle, middle + rate * WAVEFORM_MS // 1000):
            out.write("%.3f %d\n" % (1000 * (i - middle) / rate, samples[i]))
    start = max(heard[0], middle - SPECTRUM_SAMPLES // 2)
    window = [samples[start + i] * (0.5 - 0.5 * math.cos(2 * math.pi * i / SPECTRUM_SAMPLES))
              for i in range(SPECTRUM_SAMPLES)]
    bins = fft(window)
    # dB relative to a full-scale sine under the same window.
    full_scale = 32768 * SPECTRUM_SAMPLES / 4
    with open(spectrum_path, "w", encoding="utf-8") as out:
        for k in range(1, SPECTRUM_SAMPLES // 2):
            level = 20 * math.log10(max(abs(bins[k]) / full_scale, 1e-7))
            out.write("%.1f %.2f\n" % (k * rate / SPECTRUM_SAMPLES, level))
    return True


def plot_received_audio(work, sides, png):
    """`sides`: (name, speaker WAV) pairs. The PNG's path, or None when nothing could be drawn
    (no gnuplot, no sound)."""
    rows = []
    for name, wav in sides:
        rate, samples = speaker_samples(wav)
        waveform = os.path.join(work, "%s_waveform.dat" % name)
        spectrum = os.path.join(work, "%s_spectrum.dat" % name)
        if rate and write_side_data(samples, rate, waveform, spectrum):
            rows.append((name, waveform, spectrum, rate))
    if not rows:
        return None
    script = ["set terminal pngcairo size 1000,%d font 'sans,9'" % (300 * len(rows)),
              "set output '%s'" % png, "set multiplot layout %d,2" % len(rows), "set grid",
              "unset key"]
    for name, waveform, spectrum, rate in rows:
        script += ["set title \"%s's speaker: %d ms of the waveform\"" % (name, WAVEFORM_MS),
                   "set xlabel 'ms'", "set ylabel 'sample'", "set autoscale y",
                   "plot '%s' with lines lw 1.5" % waveform,
                   "set title \"%s's speaker: spectrum\"" % name, "set xlabel 'Hz'",
                   "set ylabel 'dBFS'", "set yrange [-140:0]", "set xrange [0:%d]" % (rate // 2),
                   "plot '%s' with lines lw 1" % spectrum, "set autoscale x"]
    script.append("unset multiplot")
    try:
        subprocess.run(["gnuplot"], input="\n".join(script), text=True, timeout=60, check=True,
                       capture_output=True)
    except (OSError, subprocess.SubprocessError):
        return None
    return png
