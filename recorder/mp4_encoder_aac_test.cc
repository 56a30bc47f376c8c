#include "recorder/mp4_encoder_aac.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorder/aac_gain_stage.h"
#include "testing/mp4_file.h"
#include "testing/temp_folder.h"

namespace {

using testing_media::AssembledFile;

constexpr double kPi = 3.14159265358979323846;

std::vector<int16_t> Tone(double frequency, double amplitude, int rate, size_t count,
                          int channels = 1) {
  std::vector<int16_t> samples(count * channels);
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < channels; ++c)
      samples[i * channels + c] =
          static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * frequency * i / rate)));
  return samples;
}

// Magnitude of one frequency in the samples (a single DFT bin).
double Magnitude(const std::vector<int16_t> &samples, size_t begin, double frequency, int rate) {
  double re = 0, im = 0;
  for (size_t i = begin; i < samples.size(); ++i) {
    re += samples[i] * std::cos(2 * kPi * frequency * i / rate);
    im += samples[i] * std::sin(2 * kPi * frequency * i / rate);
  }
  return std::hypot(re, im);
}

int Peak(const std::vector<int16_t> &samples, size_t begin, size_t end) {
  int peak = 0;
  for (size_t i = begin; i < end && i < samples.size(); ++i)
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  return peak;
}

TEST(AacGainStageTest, LimitsAndCeiling) {
  const struct {
    const char *name;
    double amplitude;
    int min_peak; // of the last half second
    int max_peak;
  } cases[] = {
      // Brought towards half of full scale.
      {"moderate tone is levelled", 4000, 15000, 17500},
      // At most 20 dB: 300 becomes at most 3000.
      {"quiet tone gains at most 20 dB", 300, 2900, 3001},
      // A loud tone is lowered towards half scale and never passes 0.98 of it on the way.
      {"loud tone is lowered", 32000, 16000, 32112},
      {"silence stays silent", 0, 0, 0},
  };
  for (const auto &c : cases) {
    voip2::AacGainStage stage(20.0f, 48000);
    std::vector<int16_t> samples = Tone(1000, c.amplitude, 48000, 48000 * 20);
    for (size_t at = 0; at < samples.size(); at += 1024)
      stage.Process(samples.data() + at, std::min<size_t>(1024, samples.size() - at));
    EXPECT_LE(Peak(samples, 0, samples.size()), 32112) << c.name;
    const int peak = Peak(samples, samples.size() - 24000, samples.size());
    EXPECT_GE(peak, c.min_peak) << c.name;
    EXPECT_LE(peak, c.max_peak) << c.name;
    EXPECT_GE(stage.gain(), 0.125f) << c.name;
  }
}

TEST(AacGainStageTest, SuddenLoudBlockIsCappedAtOnce) {
  voip2::AacGainStage stage(20.0f, 48000);
  std::vector<int16_t> quiet = Tone(1000, 300, 48000, 48000 * 5);
  stage.Process(quiet.data(), quiet.size());
  ASSERT_GT(stage.gain(), 9.0f);
  std::vector<int16_t> loud = Tone(1000, 30000, 48000, 64);
  stage.Process(loud.data(), loud.size());
  EXPECT_LE(Peak(loud, 0, loud.size()), 32112);
  EXPECT_GE(Peak(loud, 0, loud.size()), 31000);
}

TEST(Mp4EncoderAacTest, RefusesBadBlocks) {
  AssembledFile file;
  Mp4Mux *mux = Mp4MuxOpen(AssembledFile::Callback, &file);
  auto encoder = voip2::Mp4EncoderAAC::Create(mux);
  ASSERT_NE(nullptr, encoder);
  const std::vector<int16_t> block(481 * 3, 100);
  const struct {
    const char *name;
    size_t count;
    int channels;
    int rate;
    bool accepted;
  } cases[] = {
      {"mono 48 kHz", 480, 1, 48000, true},
      {"stereo 16 kHz", 160, 2, 16000, true},
      {"three channels", 160, 3, 16000, false},
      {"more than 480 samples", 481, 1, 48100, false},
      {"rate not matching the count", 160, 1, 48000, false},
      {"empty block", 0, 1, 0, false},
      {"rate the resampler refuses", 123, 1, 12300, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.accepted, encoder->Encode(block.data(), c.count, c.channels, c.rate)) << c.name;
  EXPECT_FALSE(encoder->Encode(nullptr, 160, 1, 16000));
  encoder.reset();
  Mp4MuxClose(mux);
}

// A 1 kHz tone through the encoder and ffmpeg's AAC decoder: the track is AAC-LC at 48 kHz mono,
// its spectrum peaks at 1 kHz, and its level is the gain stage's.
TEST(Mp4EncoderAacTest, ToneDecodesInFfmpeg) {
  const struct {
    const char *name;
    int rate;
    int channels;
  } cases[] = {{"16 kHz mono", 16000, 1}, {"48 kHz stereo", 48000, 2}, {"32 kHz mono", 32000, 1}};
  for (const auto &c : cases) {
    constexpr int kSeconds = 3;
    const size_t per_block = static_cast<size_t>(c.rate / 100);
    const std::vector<int16_t> tone =
        Tone(1000, 4000, c.rate, per_block * 100 * kSeconds, c.channels);
    AssembledFile file;
    Mp4Mux *mux = Mp4MuxOpen(AssembledFile::Callback, &file);
    auto encoder = voip2::Mp4EncoderAAC::Create(mux);
    ASSERT_NE(nullptr, encoder);
    for (size_t at = 0; at < tone.size(); at += per_block * c.channels)
      ASSERT_TRUE(encoder->Encode(tone.data() + at, per_block, c.channels, c.rate)) << c.name;
    encoder.reset();
    ASSERT_EQ(kMp4MuxOk, Mp4MuxClose(mux));
    talk_base::TempFolder folder;
    const std::string path = folder.path() + "tone.mp4";
    ASSERT_TRUE(file.Save(path));
    const testing_media::ProbeResult probe = testing_media::ProbeMp4(path);
    ASSERT_TRUE(probe.ran) << c.name;
    EXPECT_EQ("", probe.errors) << c.name;
    const testing_media::ProbedStream *audio = probe.Find("aac");
    ASSERT_NE(nullptr, audio) << c.name;
    EXPECT_EQ(48000, audio->sample_rate) << c.name;
    EXPECT_EQ(1, audio->channels) << c.name;
    // Whole frames of 1024 at 48 kHz: every one but a part frame still buffered.
    const int64_t frames = 48000 * kSeconds / 1024;
    EXPECT_NEAR(frames, audio->frames, 1) << c.name;
    EXPECT_NEAR(frames * 1024 / 48000.0, audio->duration, 0.03) << c.name;
    EXPECT_EQ("", testing_media::DecodeMessages(path)) << c.name;

    std::vector<int16_t> decoded;
    ASSERT_TRUE(testing_media::DecodeAudio(path, decoded)) << c.name;
    ASSERT_GT(decoded.size(), 48000u * 2) << c.name;
    // Past the codec delay and the gain's rise: the tone at half of full scale, within 10 %.
    const size_t settled = 48000;
    const int peak = Peak(decoded, settled, decoded.size() - 4800);
    EXPECT_NEAR(16384, peak, 1640) << c.name;
    const double at_tone = Magnitude(decoded, settled, 1000, 48000);
    for (double other : {250.0, 500.0, 750.0, 1250.0, 2000.0, 3000.0, 5000.0})
      EXPECT_GT(at_tone, 20 * Magnitude(decoded, settled, other, 48000)) << c.name << " " << other;
  }
}

} // namespace
