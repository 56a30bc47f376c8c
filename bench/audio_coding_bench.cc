// The audio send path's cost: EncodeAudioBlock per 10 ms of 48 kHz stereo input into opus and
// into PCMU ("real_time_fraction": CPU time over the 10 ms it covers), and the resampler's
// 48 to 16 kHz and 16 to 48 kHz conversion against speexdsp's resampler at quality 2 (a stop
// band of similar depth) on the same input in the same run ("vs_reference": speexdsp's time
// over ours; 1 or more is as fast).
#include <benchmark/benchmark.h>

#include <speex/speex_resampler.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/coding/audio_codec_table.h"
#include "audio/coding/audio_coding_module.h"
#include "audio/processing/resampler.h"
#include "bench/seconds_of.h"
#include "media/audio_frame.h"

namespace {

// Measured near the band edge, speexdsp needs quality 2 for the stop band ours has.
constexpr int kSpeexQuality = 2;

std::vector<int16_t> Speechish(int rate, int count, int channels = 1) {
  std::vector<int16_t> samples(static_cast<size_t>(count * channels));
  for (int n = 0; n < count; ++n) {
    const double t = double(n) / rate;
    double value = 0;
    for (int h = 1; h <= 8; ++h)
      value += std::sin(2 * M_PI * 160 * h * t + h) / h;
    for (int c = 0; c < channels; ++c)
      samples[n * channels + c] = static_cast<int16_t>(7000 * value);
  }
  return samples;
}

// Row 7 PCMU, row 15 opus.
void BM_EncodeAudioBlock48kStereo(benchmark::State &state) {
  const int row = static_cast<int>(state.range(0));
  std::unique_ptr<webrtc::AudioCodingModule> module(webrtc::AudioCodingModule::Create());
  module->SetSendCodec(webrtc::CodecRow(row)->codec);
  const std::vector<int16_t> input = Speechish(48000, 48000, 2);
  webrtc::AudioFrame frame;
  frame.sample_rate_hz_ = 48000;
  frame.num_channels_ = 2;
  frame.samples_per_channel_ = 480;
  webrtc::EncodedAudioFrame encoded;
  uint32_t timestamp = 0;
  int64_t blocks = 0;
  double seconds = 0;
  for (auto _ : state) {
    const size_t offset = static_cast<size_t>(blocks % 100) * 960;
    std::copy(input.begin() + offset, input.begin() + offset + 960, frame.data_);
    seconds += SecondsOf(
        [&] { benchmark::DoNotOptimize(module->EncodeAudioBlock(frame, timestamp, encoded)); });
    timestamp += 480;
    ++blocks;
  }
  state.SetLabel(webrtc::CodecRow(row)->codec.plname);
  state.counters["real_time_fraction"] = seconds / (static_cast<double>(blocks) * 0.01);
}
BENCHMARK(BM_EncodeAudioBlock48kStereo)->Arg(7)->Arg(15);

// One second converted in 10 ms blocks per iteration, by ours and by speexdsp.
void BM_ResamplerAgainstSpeexdsp(benchmark::State &state) {
  const int in_rate = static_cast<int>(state.range(0));
  const int out_rate = static_cast<int>(state.range(1));
  const int in_block = in_rate / 100, out_block = out_rate / 100;
  const std::vector<int16_t> input = Speechish(in_rate, in_rate);
  std::vector<int16_t> output(static_cast<size_t>(out_block));
  webrtc::Resampler ours;
  ours.Reset(in_rate, out_rate, webrtc::kResamplerSynchronous);
  int error = 0;
  SpeexResamplerState *speex = speex_resampler_init(1, in_rate, out_rate, kSpeexQuality, &error);
  double our_seconds = 0, speex_seconds = 0;
  for (auto _ : state) {
    our_seconds += SecondsOf([&] {
      for (int start = 0; start < in_rate; start += in_block) {
        int length = 0;
        ours.Push(input.data() + start, in_block, output.data(), out_block, length);
        benchmark::DoNotOptimize(output.data());
      }
    });
    speex_seconds += SecondsOf([&] {
      for (int start = 0; start < in_rate; start += in_block) {
        spx_uint32_t in_length = in_block, out_length = out_block;
        speex_resampler_process_int(speex, 0, input.data() + start, &in_length, output.data(),
                                    &out_length);
        benchmark::DoNotOptimize(output.data());
      }
    });
  }
  speex_resampler_destroy(speex);
  state.counters["vs_reference"] = speex_seconds / our_seconds;
  state.counters["seconds_per_second_of_audio"] =
      our_seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ResamplerAgainstSpeexdsp)->Args({48000, 16000})->Args({16000, 48000});

} // namespace

BENCHMARK_MAIN();
