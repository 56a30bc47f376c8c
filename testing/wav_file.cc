/*
 * Builds 16-bit PCM files, reads them back and measures the sound in them. The writers assemble
 * the whole file image in memory and put it on disk with one write; the tone writer only makes
 * samples and hands them on. Reading goes through the base stream and header parser, then copies
 * the data chunk block by block. The measuring functions keep no state and treat their input as
 * one channel, so interleaved stereo has to be split first.
 */
#include "testing/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/byte_order.h"
#include "base/file_stream.h"
#include "base/wav_header.h"

namespace testing_media {

namespace {

void Put32(std::string &out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string &out, uint16_t v) {
  out.push_back(static_cast<char>(v));
  out.push_back(static_cast<char>(v >> 8));
}

} // namespace

bool WriteWav(const std::string &path, int sample_rate, int channels,
              const std::vector<int16_t> &samples) {
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own eight leading bytes: the header is 44 bytes, so 36 plus the
  // data. 480 mono samples make 960 data bytes and a RIFF size of 996.
  Put32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(channels));
  Put32(out, static_cast<uint32_t>(sample_rate));
  Put32(out, static_cast<uint32_t>(sample_rate * channels * 2));
  Put16(out, static_cast<uint16_t>(channels * 2));
  Put16(out, 16);
  out += "data";
  Put32(out, data_bytes);
  for (int16_t s : samples)
    Put16(out, static_cast<uint16_t>(s));
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

bool WriteToneWav(const std::string &path, int sample_rate, int channels, double frequency,
                  int amplitude, int duration_ms) {
  const int frames = sample_rate / 1000 * duration_ms;
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(frames * channels));
  for (int i = 0; i < frames; ++i) {
    // The phase comes from the index, not a running sum, so rounding errors don't build up over a
    // long tone.
    const double value = amplitude * std::sin(2 * M_PI * frequency * i / sample_rate);
    for (int c = 0; c < channels; ++c)
      samples.push_back(static_cast<int16_t>(std::lround(value)));
  }
  return WriteWav(path, sample_rate, channels, samples);
}

bool ReadWav(const std::string &path, WavContent &content) {
  talk_base::FileStream file;
  int error = 0;
  talk_base::WavHeader header;
  if (!file.Open(path, "rb", &error) || !talk_base::ReadWavHeader(&file, &header) ||
      header.format_tag != talk_base::WavHeader::kFormatPcm || header.bits_per_sample != 16)
    return false;
  content.channels = header.channels;
  content.sample_rate = static_cast<int>(header.sample_rate);
  content.samples.clear();
  // The samples the file holds, up to the size the chunk claims.
  std::vector<uint8_t> bytes(4096);
  // An odd claimed size loses its last byte, 7 becoming 6, so that only whole samples are asked
  // for.
  uint32_t remaining = header.data_size & ~1u;
  size_t read = 0;
  // A file shorter than its header claims ends the loop at the failing read; the samples got so
  // far are kept and the result is still true.
  while (remaining > 0 && file.Read(bytes.data(), std::min<size_t>(bytes.size(), remaining), &read,
                                    nullptr) == talk_base::SR_SUCCESS) {
    for (size_t i = 0; i + 1 < read; i += 2)
      content.samples.push_back(static_cast<int16_t>(webrtc::LoadLittleEndian16(&bytes[i])));
    remaining -= static_cast<uint32_t>(read);
  }
  return true;
}

double GoertzelPower(const int16_t *samples, size_t count, double frequency, int sample_rate) {
  const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / sample_rate);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < count; ++i) {
    const double s = samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // The squared magnitude over the count still grows with length: a matching sine of amplitude A
  // gives about A * A * count / 4. Compare powers only between equally long spans.
  return count == 0 ? 0 : (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / count;
}

double DominantFrequency(const std::vector<int16_t> &samples, int sample_rate,
                         const std::vector<double> &candidates) {
  // Starting below zero lets silence, with power 0, pick the first candidate. Ties keep the
  // earlier one, and an empty list gives 0.
  double best = 0, best_power = -1;
  for (double f : candidates) {
    const double power = GoertzelPower(samples.data(), samples.size(), f, sample_rate);
    if (power > best_power) {
      best_power = power;
      best = f;
    }
  }
  return best;
}

size_t ToneBreaks(const std::vector<int16_t> &samples, int sample_rate, double frequency,
                  int threshold) {
  size_t first = 0, last = samples.size();
  while (first < samples.size() && std::abs(samples[first]) <= threshold)
    ++first;
  while (last > first && std::abs(samples[last - 1]) <= threshold)
    --last;
  // A tone that starts or ends may do so at any phase: the edges are not counted.
  const size_t edge = size_t(sample_rate / frequency) + 2;
  // Also keeps the unsigned last - edge below from wrapping.
  if (last < first + 2 * edge + 2)
    return 0;
  const double k = 2 * std::cos(2 * 3.14159265358979323846 * frequency / sample_rate);
  size_t breaks = 0;
  bool in_break = false;
  for (size_t n = first + edge; n + 1 < last - edge; ++n) {
    // A pure sine leaves only rounding here, at most 2 for samples rounded to integers, so a
    // threshold under that would count noise.
    double residual = samples[n + 1] - k * samples[n] + samples[n - 1];
    bool broken = std::fabs(residual) > threshold;
    // One jump disturbs neighbouring residuals; a run of them counts as a single break.
    if (broken && !in_break)
      ++breaks;
    in_break = broken;
  }
  return breaks;
}

size_t LoudSamples(const std::vector<int16_t> &samples, int threshold) {
  size_t loud = 0;
  for (int16_t sample : samples)
    loud += std::abs(sample) > threshold;
  return loud;
}

std::vector<int16_t> LoudestWindow(const std::vector<int16_t> &samples, size_t window,
                                   size_t step) {
  size_t best_start = 0;
  double best_energy = -1;
  // Only whole windows are tried. The caller must give a step above zero and at least one window
  // of samples, since the copy below takes a full window from best_start.
  for (size_t start = 0; start + window <= samples.size(); start += step) {
    double energy = 0;
    for (size_t i = start; i < start + window; ++i)
      energy += static_cast<double>(samples[i]) * samples[i];
    if (energy > best_energy) {
      best_energy = energy;
      best_start = start;
    }
  }
  return std::vector<int16_t>(samples.begin() + static_cast<long>(best_start),
                              samples.begin() + static_cast<long>(best_start + window));
}

} // namespace testing_media
