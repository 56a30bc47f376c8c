// Speed of the decoder's dispatched kernels at the highest level that the decoder selects on this
// processor. Each benchmark also runs the same work at level 0 and reports "vs_level0": the
// level's time over the level 0 time (below 1 is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "video/h264/dsp/kernel_entries.h"
#include "video/h264/dsp/kernel_selector.h"
#include "video/h264/dsp/processor_info.h"

namespace {

using Clock = std::chrono::steady_clock;

// The decoder's own initialisation never goes above level 4.
int32_t DecoderLevel() { return std::min(LevelForFeatures(ComputeFeatureWord()).level, 4); }

// A 64x64-sample plane of noise with a step of 64, and a destination of the same size.
struct Planes {
  Planes() : source(64 * 64), destination(64 * 64) {
    std::mt19937 rng(7);
    for (uint8_t &sample : source)
      sample = static_cast<uint8_t>(rng() & 0xFF);
  }
  const uint8_t *At(int x, int y) const { return source.data() + y * 64 + x; }
  uint8_t *Out(int x, int y) { return destination.data() + y * 64 + x; }
  std::vector<uint8_t> source, destination;
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Times run(level) in the benchmark loop, then the same number of runs at level 0.
template <typename Run> void AgainstLevelZero(benchmark::State &state, Run run) {
  const int32_t level = DecoderLevel();
  const Clock::time_point start = Clock::now();
  for (auto _ : state)
    run(level);
  const double ours = Seconds(Clock::now() - start);
  const Clock::time_point reference_start = Clock::now();
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    run(0);
  const double reference = Seconds(Clock::now() - reference_start);
  state.counters["level"] = level;
  state.counters["vs_level0"] = reference > 0 ? ours / reference : 0;
}

// All sixteen quarter-sample positions of one block size.
void BM_InterpolateLumaBlock(benchmark::State &state) {
  const BlockSize size{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
  Planes planes;
  AgainstLevelZero(state, [&](int32_t level) {
    for (int slot = 0; slot < 16; ++slot) {
      InterpolateLumaBlockEntries[level](planes.At(8 + slot, 8), 64, planes.Out(slot, 0), 64,
                                         slot & 3, slot >> 2, size);
    }
    benchmark::DoNotOptimize(planes.destination.data());
  });
}
BENCHMARK(BM_InterpolateLumaBlock)->Args({16, 16})->Args({8, 8})->Args({4, 4});

// The motion search's three half-sample blocks, at each of the four shift pairs.
void BM_InterpolateLumaHalfSamples(benchmark::State &state) {
  const BlockSize size{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
  Planes planes;
  const HalfSampleBlocks blocks{planes.Out(0, 0), planes.Out(16, 0), planes.Out(32, 0), 64};
  AgainstLevelZero(state, [&](int32_t level) {
    for (int k = 0; k < 4; ++k) {
      InterpolateLumaHalfSamplesEntries[level](planes.At(8 + k, 8), 64, -(k & 1), -(k >> 1), blocks,
                                               size);
    }
    benchmark::DoNotOptimize(planes.destination.data());
  });
}
BENCHMARK(BM_InterpolateLumaHalfSamples)->Args({16, 16})->Args({8, 8});

// Eight offsets, a few in each class (copy, horizontal, vertical, both).
void BM_InterpolateChromaBlock(benchmark::State &state) {
  const BlockSize size{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
  Planes planes;
  static const int kOffsets[8][2] = {{0, 0}, {3, 0}, {0, 5}, {1, 7},
                                     {4, 4}, {6, 2}, {7, 0}, {2, 3}};
  AgainstLevelZero(state, [&](int32_t level) {
    for (int k = 0; k < 8; ++k) {
      InterpolateChromaBlockEntries[level](planes.At(4 + k, 4), 64, planes.Out(8 * k, 0), 64,
                                           kOffsets[k][0], kOffsets[k][1], size);
    }
    benchmark::DoNotOptimize(planes.destination.data());
  });
}
BENCHMARK(BM_InterpolateChromaBlock)->Args({8, 8})->Args({4, 4})->Args({2, 2});

// One macroblock of a smooth picture with blocky steps: a strong left and top edge, weaker
// inner edges, as an intra macroblock beside inter ones gives.
void BM_Deblock(benchmark::State &state) {
  const DeblockEntry *entries[] = {
      DeblockLumaVerticalEdgesEntries, DeblockLumaHorizontalEdgesEntries,
      DeblockChromaVerticalEdgesEntries, DeblockChromaHorizontalEdgesEntries};
  const DeblockEntry *operation = entries[state.range(0)];
  std::vector<uint8_t> plane(48 * 48);
  std::mt19937 rng(9);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      plane[y * 48 + x] = static_cast<uint8_t>(100 + ((x / 4 + y / 4) % 2) * 6 + rng() % 3);
  const uint8_t alpha[2] = {40, 40}, beta[2] = {9, 9};
  const uint8_t tc0[16] = {1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2};
  const uint8_t bs[16] = {4, 4, 4, 4, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2};
  AgainstLevelZero(state, [&](int32_t level) {
    operation[level](plane.data() + 16 * 48 + 16, 48, alpha, beta, tc0, bs);
    benchmark::DoNotOptimize(plane.data());
  });
}
BENCHMARK(BM_Deblock)->ArgName("luma_v_luma_h_chroma_v_chroma_h")->DenseRange(0, 3);

// Sixteen 4x4 blocks of a macroblock: with coefficients (range(0) = 1) or DC only.
void BM_DequantTransformAdd4x4(benchmark::State &state) {
  const int32_t ac = static_cast<int32_t>(state.range(0));
  std::mt19937 rng(11);
  int16_t coefficients[16][16];
  uint8_t block[16 * 16];
  for (auto &coeffs : coefficients)
    for (int16_t &c : coeffs)
      c = static_cast<int16_t>(static_cast<int>(rng() % 9) - 4);
  for (uint8_t &sample : block)
    sample = static_cast<uint8_t>(rng() & 0xFF);
  const int16_t dc = 40;
  AgainstLevelZero(state, [&](int32_t level) {
    for (int k = 0; k < 16; ++k) {
      int16_t coeffs[16];
      std::copy(coefficients[k], coefficients[k] + 16, coeffs);
      uint8_t *at = block + (k / 4) * 64 + (k % 4) * 4;
      DequantTransformAdd4x4Entries[level](at, coeffs, ac ? nullptr : &dc, at, 16, 16, 28, ac);
    }
    benchmark::DoNotOptimize(block);
  });
}
BENCHMARK(BM_DequantTransformAdd4x4)->ArgName("ac")->Arg(1)->Arg(0);

void BM_CopyBlocks(benchmark::State &state) {
  Planes planes;
  AgainstLevelZero(state, [&](int32_t level) {
    CopyBlock16x16Entries[level](planes.At(0, 0), 64, planes.Out(16, 16), 64);
    CopyBlock8x8Entries[level](planes.At(3, 5), 64, planes.Out(1, 40), 64);
    CopyBlock8x8Entries[level](planes.At(40, 2), 64, planes.Out(40, 40), 64);
    benchmark::DoNotOptimize(planes.destination.data());
  });
}
BENCHMARK(BM_CopyBlocks);

void BM_DcTransforms(benchmark::State &state) {
  std::mt19937 rng(13);
  int16_t luma[16], chroma[2][4] = {};
  for (int16_t &c : luma)
    c = static_cast<int16_t>(static_cast<int>(rng() % 64) - 32);
  AgainstLevelZero(state, [&](int32_t level) {
    int16_t block[16];
    std::copy(luma, luma + 16, block);
    TransformDequantLumaDcEntries[level](block, 26);
    chroma[0][0] = block[0];
    chroma[1][0] = block[1];
    TransformDequantChromaDcEntries[level](chroma[0], 26);
    TransformDequantChromaDcEntries[level](chroma[1], 29);
    benchmark::DoNotOptimize(chroma);
  });
}
BENCHMARK(BM_DcTransforms);

} // namespace

BENCHMARK_MAIN();
