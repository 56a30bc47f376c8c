// The encoder's temporal denoiser on the luma of a moving 720p texture clip, against the plain
// sample-by-sample filter on the same pictures, in the same run: "vs_plain" is the plain
// filter's time over ours (above 1 is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "video/h264/encoder/denoise_reference.h"
#include "video/h264/encoder/sw_h264_preprocess.h"
#include "video/h264/encoder/texture_clips.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720, kFrames = 8;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::vector<std::vector<uint8_t>> LumaPlanes(TextureKind kind) {
  const std::vector<uint8_t> clip = MakeTextureClip(kind, kWidth, kHeight, kFrames);
  const size_t luma = static_cast<size_t>(kWidth) * kHeight, frame = luma * 3 / 2;
  std::vector<std::vector<uint8_t>> planes;
  for (int i = 0; i < kFrames; ++i)
    planes.emplace_back(clip.begin() + static_cast<long>(frame * i),
                        clip.begin() + static_cast<long>(frame * i + luma));
  return planes;
}

void BM_Denoise(benchmark::State &state) {
  const std::vector<std::vector<uint8_t>> planes =
      LumaPlanes(static_cast<TextureKind>(state.range(0)));
  // The filtered plane with the encoder's margin of rows above it.
  const int stride = kWidth + 64;
  std::vector<uint8_t> memory(static_cast<size_t>(stride) * (kHeight + 2), 0);
  uint8_t *filtered = memory.data() + 2 * stride;
  int64_t runs = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    SwH264DenoisePlane(planes[runs % kFrames].data(), filtered, kWidth, kHeight, kWidth, stride);
    benchmark::DoNotOptimize(filtered[stride + 1]);
    ++runs;
  }
  const double ours = Seconds(Clock::now() - start);
  std::vector<uint8_t> previous(static_cast<size_t>(kWidth) * kHeight, 0);
  const Clock::time_point plain_start = Clock::now();
  for (int64_t i = 0; i < runs; ++i) {
    previous = DenoiseReference(planes[i % kFrames], kWidth, previous, kWidth, kHeight);
    benchmark::DoNotOptimize(previous.data());
  }
  const double plain = Seconds(Clock::now() - plain_start);
  state.counters["vs_plain"] = plain / ours;
  state.SetLabel(TextureKindName(static_cast<TextureKind>(state.range(0))));
}
BENCHMARK(BM_Denoise)
    ->Arg(static_cast<int>(TextureKind::kNoise))
    ->Arg(static_cast<int>(TextureKind::kPan))
    ->Arg(static_cast<int>(TextureKind::kEasy))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
