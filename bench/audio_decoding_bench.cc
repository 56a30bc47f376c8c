// Speed of the decoding module's pull under network jitter. "overhead" is the module's time over
// decoding the same packets with libopus directly in the same run (the jitter buffer's cost above
// the bare decoder; target 1.3 or less); for L16 "real_time_fraction" is the module's time over
// the minute of audio it played (the core and the stretcher alone).
#include <benchmark/benchmark.h>

#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/codecs/opus_interface.h"
#include "audio/codecs/pcm16b.h"
#include "audio/coding/audio_decoding_module_impl.h"
#include "bench/seconds_of.h"
#include "media/audio_frame.h"

namespace {

using webrtc::kOpusSpeech;
using webrtc::Opus_Encode;
using webrtc::Opus_EncoderCreate;
using webrtc::Opus_Free;
using webrtc::OpusInst;
using webrtc::Pcm16b_Encode;

constexpr int kCallMs = 60000;
constexpr int kJitterMs = 40;

struct Arrival {
  uint32_t at_ms;
  webrtc::WebRtcRTPHeader header;
  std::vector<uint8_t> payload;
};

// A minute of 20 ms packets of a speech-like signal, arriving 0..40 ms late (seeded).
std::vector<Arrival> MakeCall(bool opus) {
  const int rate = opus ? 16000 : 8000;
  const int samples_per_packet = rate / 50;
  OpusInst *encoder = nullptr;
  if (opus)
    Opus_EncoderCreate(&encoder, rate, 1, kOpusSpeech);
  uint32_t seed = 99;
  std::vector<Arrival> call;
  std::vector<int16_t> block(static_cast<size_t>(samples_per_packet));
  for (int i = 0; i < kCallMs / 20; ++i) {
    for (int n = 0; n < samples_per_packet; ++n) {
      const double t = static_cast<double>(i * samples_per_packet + n) / rate;
      double value = 0;
      for (int h = 1; h <= 6; ++h)
        value += std::sin(2 * M_PI * 160 * h * t + h) / h;
      block[static_cast<size_t>(n)] =
          static_cast<int16_t>(6000 * value * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
    }
    uint8_t payload[1000];
    const int bytes =
        opus ? Opus_Encode(encoder, block.data(), static_cast<int16_t>(samples_per_packet), 1000,
                           payload)
             : Pcm16b_Encode(block.data(), static_cast<int16_t>(samples_per_packet), payload);
    seed = seed * 1103515245u + 12345u;
    Arrival arrival;
    arrival.at_ms = static_cast<uint32_t>(i * 20) + (seed >> 16) % (kJitterMs + 1);
    arrival.header.payload_type = opus ? 121 : 105;
    arrival.header.sequence_number = static_cast<uint16_t>(i);
    arrival.header.timestamp = static_cast<uint32_t>(i * samples_per_packet);
    arrival.header.ssrc = 0x1234;
    arrival.payload = std::vector<uint8_t>(payload, payload + std::max(bytes, 0));
    call.push_back(arrival);
  }
  if (encoder != nullptr)
    Opus_Free(encoder);
  std::stable_sort(call.begin(), call.end(),
                   [](const Arrival &a, const Arrival &b) { return a.at_ms < b.at_ms; });
  return call;
}

void PlayCall(const std::vector<Arrival> &call, int rate) {
  webrtc::AudioDecodingModuleImpl module(1);
  webrtc::AudioFrame frame;
  size_t next = 0;
  for (uint32_t t = 0; t < kCallMs + 500; t += 10) {
    for (; next < call.size() && call[next].at_ms <= t; ++next)
      module.IncomingPacket(call[next].payload.data(), static_cast<int>(call[next].payload.size()),
                            call[next].header, t);
    int delay = 0;
    module.PullAudio10Ms(rate, frame, t, 0, &delay);
    benchmark::DoNotOptimize(frame.data_[0]);
  }
}

void DecodeWithLibopus(const std::vector<Arrival> &call) {
  int error = 0;
  OpusDecoder *decoder = opus_decoder_create(16000, 1, &error);
  int16_t samples[5760];
  for (const Arrival &arrival : call) {
    benchmark::DoNotOptimize(opus_decode(decoder, arrival.payload.data(),
                                         static_cast<opus_int32>(arrival.payload.size()), samples,
                                         5760, 0));
  }
  opus_decoder_destroy(decoder);
}

void BM_OpusPullUnderJitter(benchmark::State &state) {
  const std::vector<Arrival> call = MakeCall(true);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    ours += SecondsOf([&] { PlayCall(call, 16000); });
    reference += SecondsOf([&] { DecodeWithLibopus(call); });
  }
  state.counters["overhead"] = ours / reference;
}
BENCHMARK(BM_OpusPullUnderJitter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_L16PullUnderJitter(benchmark::State &state) {
  const std::vector<Arrival> call = MakeCall(false);
  double ours = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    ours += SecondsOf([&] { PlayCall(call, 8000); });
    ++runs;
  }
  state.counters["real_time_fraction"] = ours / (runs * (kCallMs + 500) / 1000.0);
}
BENCHMARK(BM_L16PullUnderJitter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
