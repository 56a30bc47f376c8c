// Speed of the audio codecs, each against a reference run on the same input in the same run:
// "vs_reference" is the reference's time over ours (the speed ratio; 1 or more is as fast).
// G.722 and G.711 against spandsp's codecs, the Opus interface against libopus called directly.
#include <benchmark/benchmark.h>

#include <opus/opus.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/g711.h"
#include "audio/codecs/g722.h"
#include "audio/codecs/opus_interface.h"
#include "bench/seconds_of.h"

extern "C" {
#include <spandsp.h>
}

namespace {

std::vector<int16_t> Speechish(int rate, int count) {
  std::vector<int16_t> samples(count);
  for (int n = 0; n < count; ++n) {
    const double t = double(n) / rate;
    double value = 0;
    for (int h = 1; h <= 8; ++h) {
      value += std::sin(2 * M_PI * 160 * h * t + h) / h;
    }
    samples[n] = static_cast<int16_t>(7000 * value * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
  }
  return samples;
}

void Report(benchmark::State &state, double ours, double reference, int64_t samples) {
  state.counters["vs_reference"] = reference / ours;
  state.counters["samples_per_second"] = samples / ours;
}

// One 20 ms block (320 samples) per iteration, coded and decoded.
void BM_G722(benchmark::State &state) {
  const std::vector<int16_t> input = Speechish(16000, 320);
  uint8_t codes[160];
  int16_t output[320];
  int16_t speech_type;
  webrtc::G722State *encoder = nullptr;
  webrtc::G722State *decoder = nullptr;
  webrtc::G722_Create(&encoder);
  webrtc::G722_Create(&decoder);
  webrtc::G722_Init(encoder);
  webrtc::G722_Init(decoder);
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      webrtc::G722_Encode(encoder, input.data(), 320, codes);
      webrtc::G722_Decode(decoder, codes, 160, output, &speech_type);
      benchmark::DoNotOptimize(output[0]);
    }
  });
  g722_encode_state_t *their_encoder = g722_encode_init(nullptr, 64000, 0);
  g722_decode_state_t *their_decoder = g722_decode_init(nullptr, 64000, 0);
  const double reference = SecondsOf([&] {
    for (int64_t i = 0; i < state.iterations(); ++i) {
      g722_encode(their_encoder, codes, input.data(), 320);
      g722_decode(their_decoder, output, codes, 160);
      benchmark::DoNotOptimize(output[0]);
    }
  });
  Report(state, ours, reference, state.iterations() * 320);
  g722_encode_free(their_encoder);
  g722_decode_free(their_decoder);
  webrtc::G722_Free(encoder);
  webrtc::G722_Free(decoder);
}
BENCHMARK(BM_G722);

void BM_G711(benchmark::State &state) {
  const std::vector<int16_t> input = Speechish(8000, 160);
  uint8_t codes[160];
  int16_t output[160];
  int16_t speech_type;
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      webrtc::G711_EncodeA(input.data(), 160, codes);
      webrtc::G711_DecodeA(nullptr, codes, 160, output, &speech_type);
      webrtc::G711_EncodeU(input.data(), 160, codes);
      webrtc::G711_DecodeU(nullptr, codes, 160, output, &speech_type);
      benchmark::DoNotOptimize(output[0]);
    }
  });
  g711_state_t *alaw = g711_init(nullptr, G711_ALAW);
  g711_state_t *ulaw = g711_init(nullptr, G711_ULAW);
  const double reference = SecondsOf([&] {
    for (int64_t i = 0; i < state.iterations(); ++i) {
      g711_encode(alaw, codes, input.data(), 160);
      g711_decode(alaw, output, codes, 160);
      g711_encode(ulaw, codes, input.data(), 160);
      g711_decode(ulaw, output, codes, 160);
      benchmark::DoNotOptimize(output[0]);
    }
  });
  Report(state, ours, reference, state.iterations() * 320);
  g711_free(alaw);
  g711_free(ulaw);
}
BENCHMARK(BM_G711);

// The interface at `rate` against libopus at 48000 Hz with the same settings; at 32000 Hz the
// interface's time includes both resamplers.
void BM_Opus(benchmark::State &state) {
  const int rate = static_cast<int>(state.range(0));
  const int frame = rate / 50;
  const std::vector<int16_t> input = Speechish(rate, frame);
  const std::vector<int16_t> input48 = Speechish(48000, 960);
  uint8_t packet[1500];
  std::vector<int16_t> output(webrtc::kMaxDecodedSamples);
  int16_t speech_type;
  webrtc::OpusInst *encoder = nullptr;
  webrtc::OpusInst *decoder = nullptr;
  webrtc::Opus_EncoderCreate(&encoder, rate, 1, webrtc::kOpusSpeech);
  webrtc::Opus_DecoderCreate(&decoder, rate, 1);
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      const int16_t bytes =
          webrtc::Opus_Encode(encoder, input.data(), static_cast<int16_t>(frame), 1500, packet);
      webrtc::Opus_Decode(decoder, packet, bytes, output.data(), &speech_type);
      benchmark::DoNotOptimize(output[0]);
    }
  });
  int error = 0;
  OpusEncoder *their_encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  OpusDecoder *their_decoder = opus_decoder_create(48000, 1, &error);
  opus_encoder_ctl(their_encoder, OPUS_SET_FORCE_CHANNELS(1));
  opus_encoder_ctl(their_encoder, OPUS_SET_DTX(1));
  opus_encoder_ctl(their_encoder, OPUS_SET_VBR(1));
  opus_encoder_ctl(their_encoder, OPUS_SET_VBR_CONSTRAINT(0));
  opus_encoder_ctl(their_encoder, OPUS_SET_COMPLEXITY(10));
  opus_encoder_ctl(their_encoder, OPUS_SET_BITRATE(32000));
  opus_encoder_ctl(their_encoder, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_FULLBAND));
  const double reference = SecondsOf([&] {
    for (int64_t i = 0; i < state.iterations(); ++i) {
      const opus_int32 bytes = opus_encode(their_encoder, input48.data(), 960, packet, 1500);
      benchmark::DoNotOptimize(
          opus_decode(their_decoder, packet, bytes, output.data(), webrtc::kMaxDecodedSamples, 0));
    }
  });
  Report(state, ours, reference, state.iterations() * frame);
  opus_encoder_destroy(their_encoder);
  opus_decoder_destroy(their_decoder);
  webrtc::Opus_Free(encoder);
  webrtc::Opus_Free(decoder);
}
BENCHMARK(BM_Opus)->Arg(48000)->Arg(32000);

} // namespace
BENCHMARK_MAIN();
