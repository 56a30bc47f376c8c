// Decoders start on two threads while a third decodes: the process-wide selection races with
// the dispatched operations, and every result must still be the level 0 result.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "video/h264/dsp/kernel_dispatch.h"
#include "video/h264/dsp/kernel_entries.h"
#include "video/h264/dsp/kernel_selector.h"

namespace {

TEST(KernelSelectionThreadingTest, SelectionWhileDecodingGivesTheSameSamples) {
  std::mt19937 rng(8);
  uint8_t source[48 * 48];
  for (uint8_t &sample : source)
    sample = rng() & 0xFF;
  const uint8_t *block = source + 8 * 48 + 8;
  uint8_t expected_luma[16 * 16], expected_chroma[8 * 8];
  ASSERT_EQ(InterpolateLumaBlockEntries[0](block, 48, expected_luma, 16, 3, 1, {16, 16}),
            kKernelOk);
  ASSERT_EQ(InterpolateChromaBlockEntries[0](block, 48, expected_chroma, 8, 5, 2, {8, 8}),
            kKernelOk);

  constexpr int kSelections = 200;
  constexpr int kDecodes = 2000;
  std::atomic<int> mismatches{0};
  std::thread decoder([&] {
    for (int i = 0; i < kDecodes; ++i) {
      uint8_t luma[16 * 16], chroma[8 * 8];
      InterpolateLumaBlock(block, 48, luma, 16, 3, 1, {16, 16});
      InterpolateChromaBlock(block, 48, chroma, 8, 5, 2, {8, 8});
      if (std::memcmp(luma, expected_luma, sizeof(luma)) ||
          std::memcmp(chroma, expected_chroma, sizeof(chroma)))
        mismatches.fetch_add(1);
    }
  });
  std::thread first_init([] {
    for (int i = 0; i < kSelections; ++i)
      SwH264SelectCpuKernels();
  });
  std::thread second_init([] {
    for (int i = 0; i < kSelections; ++i)
      SwH264SelectCpuKernels();
  });
  decoder.join();
  first_init.join();
  second_init.join();
  EXPECT_EQ(mismatches.load(), 0);

  // Racing selections settle on the level that one selection alone gives.
  const int32_t settled = KernelLevel.load();
  SwH264SelectCpuKernels();
  EXPECT_EQ(KernelLevel.load(), settled);
  EXPECT_EQ(settled, LevelForFeatures(EnabledFeatureWord.load()).level);
}

} // namespace
