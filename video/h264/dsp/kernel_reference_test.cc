// Level 0 of every dispatched operation against the standard's equations (ITU-T H.264 8.4.2.2,
// 8.5, 8.7), computed sample by sample in reference_kernels, and against worked values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "video/h264/dsp/kernel_entries.h"
#include "video/h264/dsp/kernel_test_support.h"
#include "video/h264/dsp/level_scale_table.h"
#include "video/h264/dsp/reference_kernels.h"

namespace {

using h264_test::AlignedPlane;
namespace ref = h264_reference;

// Index of the first entry in the per-level tables. Tests that use it check that implementation
// alone, while those that loop over RunnableLevels check the other runnable ones against the same
// reference.
constexpr int kLevel0 = 0;

// The block origin is (8, 8) in a 48x48 plane. A 16-sample block with its filter support spans 6
// to 26 in both directions, so no read needs edge padding.
TEST(KernelReferenceTest, LumaInterpolationFollowsTheStandard) {
  std::mt19937 rng(21);
  AlignedPlane source(48, 48, 48);
  // Three contents: random bytes, random 0 or 255, and a fixed diagonal pattern with 255 at every
  // third sample. The last two use only the extreme values, which push the filter sums beyond
  // 0..255 and exercise the clipping.
  for (int content = 0; content < 3; ++content) {
    if (content == 0)
      source.FillWith([&](int, int) { return rng() & 0xFF; });
    else if (content == 1)
      source.FillWith([&](int, int) { return (rng() & 1) * 255; });
    else
      source.FillWith([](int x, int y) { return ((x + y) % 3 == 0) ? 255 : 0; });
    for (int width : {4, 8, 16}) {
      for (int height : {4, 8, 16}) {
        // A slot encodes one quarter-sample position, so the 16 slots cover every fraction pair.
        // Slot 6, for example, is dx 2, dy 1.
        for (int slot = 0; slot < 16; ++slot) {
          const int dx = slot % 4, dy = slot / 4;
          // The step stays 16 for every width, so sample (x, y) is at 16 * y + x. The array is not
          // initialised, and samples beyond the block are neither defined nor compared here.
          uint8_t out[16 * 16];
          ASSERT_EQ(InterpolateLumaBlockEntries[kLevel0](source.At(8, 8), 48, out, 16, dx, dy,
                                                         {width, height}),
                    kKernelOk);
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
              ASSERT_EQ(out[16 * y + x], ref::LumaSample(source.At(8, 8), 48, x, y, dx, dy))
                  << "dx " << dx << " dy " << dy << " at " << x << "," << y << " size " << width
                  << "x" << height << " content " << content;
        }
      }
    }
  }
}

// Every level, every shift pair, in a buffer of exactly the three blocks' support (three
// samples on each side), so that a read beyond it stops the sanitizer build.
TEST(KernelReferenceTest, HalfSampleBlocksFollowTheStandard) {
  // The six-tap filter reaches two samples before and three after a position. A shift of -1 moves
  // the origin one sample back, which makes it three before; the unshifted blocks still need three
  // after.
  constexpr int kSide = 3;
  struct Block {
    const char *name;
    int dx, dy;
    bool column_shifted, row_shifted;
  };
  // The flags say which shift moves which block: the horizontal one follows column_shift, the
  // vertical one row_shift, and the centre one both. The reference origin below is derived from
  // them.
  const Block kBlocks[] = {{"horizontal", 2, 0, true, false},
                           {"vertical", 0, 2, false, true},
                           {"centre", 2, 2, true, true}};
  std::mt19937 rng(33);
  for (int level : h264_test::RunnableLevels()) {
    for (int width : {4, 8, 16}) {
      // Height 0 is a valid request here: the call has to return kKernelOk and leave all three
      // outputs as they were.
      for (int height : {0, 4, 8, 12, 16}) {
        const int step = kSide + width + kSide;
        for (int content = 0; content < 3; ++content) {
          std::vector<uint8_t> support(static_cast<size_t>(step) * (kSide + height + kSide));
          // The third content repeats 0, 0, 255, 255, 0, 0 over the linear index. Steps of 10, 14
          // and 22 are not multiples of 6, so the pattern slides from row to row and the filter
          // meets it in different phases.
          for (size_t i = 0; i < support.size(); ++i)
            support[i] = content == 0   ? rng() & 0xFF
                         : content == 1 ? (rng() & 1) * 255
                                        : ((i % 6) == 2 || (i % 6) == 3 ? 255 : 0);
          // Skips three rows and three columns, so the block origin has exactly its support before
          // it. For width 4 the step is 10 and the origin is sample 33.
          const uint8_t *src = support.data() + kSide * step + kSide;
          for (int column_shift : {0, -1}) {
            for (int row_shift : {0, -1}) {
              uint8_t out[3][16 * 16];
              // The fill value marks samples that must not be written; the comparison below covers
              // the full 16x16 area of each output, not just the block.
              std::memset(out, 0xA5, sizeof(out));
              // The three outputs are filled by one call and share the step of 16.
              const HalfSampleBlocks blocks{out[0], out[1], out[2], 16};
              ASSERT_EQ(InterpolateLumaHalfSamplesEntries[level](src, step, column_shift, row_shift,
                                                                 blocks, {width, height}),
                        kKernelOk);
              for (int b = 0; b < 3; ++b) {
                const Block &block = kBlocks[b];
                // Undoes the shift on the reference side: the reference is asked for the plain
                // half-sample position from an origin already moved by the shifts that apply to
                // this block.
                const uint8_t *origin = src + (block.column_shifted ? column_shift : 0) +
                                        (block.row_shifted ? row_shift * step : 0);
                for (int y = 0; y < 16; ++y)
                  for (int x = 0; x < 16; ++x) {
                    const bool inside = x < width && y < height;
                    ASSERT_EQ(out[b][16 * y + x],
                              inside ? ref::LumaSample(origin, step, x, y, block.dx, block.dy)
                                     : 0xA5)
                        << block.name << " level " << level << " " << width << "x" << height
                        << " shifts " << column_shift << "," << row_shift << " content " << content
                        << " at " << x << "," << y;
                  }
              }
            }
          }
        }
      }
    }
  }
}

// Pins the kernel and the reference to values worked out by hand, so that an error common to both
// would still show.
TEST(KernelReferenceTest, LumaHalfSamplesSaturateAndUseUnroundedSums) {
  struct Case {
    const char *name;
    int dx, dy;
    uint8_t columns[6][6]; // rows -2..3, columns -2..3
    uint8_t expected;
  };
  // With taps 1, -5, 20, 20, -5, 1 the first row sums to 20 * 510 = 10200, and (10200 + 16) >> 5 =
  // 319 clips to 255. The second sums to -8 * 255 = -2040, which rounds to -64 and clips to 0.
  const Case cases[] = {
      {"b clips high", 2, 0, {{0}, {0}, {0, 0, 255, 255, 0, 0}, {0}, {0}, {0}}, 255},
      {"b clips low", 2, 0, {{0}, {0}, {255, 255, 0, 0, 255, 255}, {0}, {0}, {0}}, 0},
      {"j from unrounded sums",
       2,
       2,
       {{0, 0, 255, 255, 0, 255},
        {0, 0, 255, 255, 0, 255},
        {0, 0, 255, 255, 0, 0},
        {0, 0, 255, 255, 0, 0},
        {0, 0, 255, 255, 0, 255},
        {0, 0, 255, 255, 0, 255}},
       255},
  };
  for (const Case &c : cases) {
    AlignedPlane source(16, 16, 16);
    source.Fill(0);
    // The 6x6 patch starts at (6, 6), so its row 2, column 2 lands on (8, 8), the origin passed to
    // the kernel. Everything around it stays 0.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        *source.At(6 + x, 6 + y) = c.columns[y][x];
    const uint8_t *g = source.At(8, 8);
    uint8_t out[4 * 4];
    // A 4x4 block is predicted, but the patch is laid out for its first sample, so that is the one
    // compared.
    ASSERT_EQ(InterpolateLumaBlockEntries[kLevel0](g, 16, out, 4, c.dx, c.dy, {4, 4}), kKernelOk);
    EXPECT_EQ(out[0], c.expected) << c.name;
    EXPECT_EQ(out[0], ref::LumaSample(g, 16, 0, 0, c.dx, c.dy)) << c.name;
  }
}

// Chroma fractions are in eighths, giving 64 pairs for each size. A block needs one more column
// and row than its size, which the origin (4, 4) in a 32x32 plane leaves room for.
TEST(KernelReferenceTest, ChromaInterpolationFollowsTheStandard) {
  std::mt19937 rng(22);
  AlignedPlane source(32, 32, 32);
  source.FillWith([&](int, int) { return rng() & 0xFF; });
  for (int width : {2, 4, 8}) {
    for (int height : {2, 4, 8}) {
      for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
          uint8_t out[8 * 8];
          ASSERT_EQ(InterpolateChromaBlockEntries[kLevel0](source.At(4, 4), 32, out, 8, dx, dy,
                                                           {width, height}),
                    kKernelOk);
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
              ASSERT_EQ(out[8 * y + x], ref::ChromaSample(source.At(4, 4), 32, x, y, dx, dy))
                  << "dx " << dx << " dy " << dy << " at " << x << "," << y;
        }
      }
    }
  }
  // Half way between 0 and 255.
  const uint8_t pair[2 * 3] = {0, 255, 0, 0, 255, 0};
  // The weights are 32 and 32 out of 64: (32 * 0 + 32 * 255 + 32) >> 6 = 8192 >> 6 = 128, so 127.5
  // rounds up. The source has a third column for the second output sample but no third row, which
  // dy 0 does not need.
  uint8_t out[2 * 2];
  ASSERT_EQ(InterpolateChromaBlockEntries[kLevel0](pair, 3, out, 2, 4, 0, {2, 2}), kKernelOk);
  EXPECT_EQ(out[0], 128);
}

// Both planes of the pair, each from its own source, at every level, fraction and a tiled size.
TEST(KernelReferenceTest, ChromaPairFollowsTheStandard) {
  std::mt19937 rng(23);
  AlignedPlane cb(32, 32, 32), cr(32, 32, 32);
  // The planes get different random content, so swapped sources or destinations would not go
  // unnoticed.
  cb.FillWith([&](int, int) { return rng() & 0xFF; });
  cr.FillWith([&](int, int) { return rng() & 0xFF; });
  const uint8_t *const sources[2] = {cb.At(4, 4), cr.At(4, 4)};
  for (int level : h264_test::RunnableLevels()) {
    for (BlockSize size : {BlockSize{2, 2}, BlockSize{4, 8}, BlockSize{8, 8}, BlockSize{14, 6}}) {
      // Slot 29, for example, is dx 5, dy 3.
      for (int slot = 0; slot < 64; ++slot) {
        const int dx = slot % 8, dy = slot / 8;
        // Each plane has room for 16x8 samples, more than the largest size tested (14x6 and 8x8),
        // so the filled remainder shows writes to the right of the block, and below it when it is
        // less than 8 high.
        uint8_t out[2][16 * 8];
        std::memset(out, 0xA5, sizeof(out));
        uint8_t *const destinations[2] = {out[0], out[1]};
        ASSERT_EQ(
            InterpolateChromaBlocksEntries[level](sources, 32, destinations, 16, dx, dy, size),
            kKernelOk);
        for (int p = 0; p < 2; ++p)
          for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
              const bool inside = x < size.width && y < size.height;
              ASSERT_EQ(out[p][16 * y + x],
                        inside ? ref::ChromaSample(sources[p], 32, x, y, dx, dy) : 0xA5)
                  << "plane " << p << " level " << level << " dx " << dx << " dy " << dy << " "
                  << size.width << "x" << size.height << " at " << x << "," << y;
            }
      }
    }
  }
}

// The source has no samples before its origin, so the luma call with dx 1, dy 2 relies on an empty
// block reading nothing as well as writing nothing.
TEST(KernelReferenceTest, ChromaZeroSizeWritesNothing) {
  uint8_t source[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  uint8_t out[16];
  std::memset(out, 0xEE, sizeof(out));
  // One dimension is zero at a time, since either alone makes the block empty. Luma gets both
  // doubled: {0, 2} becomes {0, 4} and {2, 0} becomes {4, 0}.
  for (BlockSize size : {BlockSize{0, 2}, BlockSize{2, 0}}) {
    for (int level : h264_test::RunnableLevels()) {
      ASSERT_EQ(InterpolateChromaBlockEntries[level](source, 4, out, 4, 3, 5, size), kKernelOk);
      ASSERT_EQ(InterpolateLumaBlockEntries[level](source, 4, out, 4, 1, 2,
                                                   {size.width * 2, size.height * 2}),
                kKernelOk);
      for (uint8_t byte : out)
        ASSERT_EQ(byte, 0xEE) << "level " << level;
    }
  }
}

TEST(KernelReferenceTest, LumaDcFollowsTheStandard) {
  std::mt19937 rng(23);
  for (int qp = 0; qp <= 51; ++qp) {
    for (int trial = 0; trial < 20; ++trial) {
      // The kernel works in place on 16-bit values, while the reference gets a 32-bit copy so that
      // large results keep their true value.
      int16_t block[16];
      int32_t expected[16];
      for (int k = 0; k < 16; ++k) {
        block[k] = static_cast<int16_t>(static_cast<int>(rng() % 64) - 32);
        expected[k] = block[k];
      }
      ref::LumaDc(expected, qp);
      ASSERT_EQ(TransformDequantLumaDcEntries[kLevel0](block, qp), kKernelOk);
      for (int k = 0; k < 16; ++k) {
        // Sixteen inputs of up to 32 in magnitude can add up to 512, and at high qp the scaled
        // result no longer fits in 16 bits. Such positions are left out, as the kernel's output
        // type cannot hold the reference value.
        if (expected[k] >= -32768 && expected[k] <= 32767) {
          ASSERT_EQ(block[k], expected[k]) << "qp " << qp << " position " << k;
        }
      }
    }
  }
  struct Case {
    int qp;
    int16_t expected;
  };
  // A lone 1 in the DC position spreads to all 16 outputs, scaled by 160 at these qps. At qp 0,
  // (160 + 32) >> 6 = 3; at 6, (160 + 16) >> 5 = 5; at 12, (160 + 8) >> 4 = 10; at 30, (160 + 1)
  // >> 1 = 80.
  for (const Case c : {Case{0, 3}, Case{6, 5}, Case{12, 10}, Case{30, 80}}) {
    int16_t block[16] = {1};
    ASSERT_EQ(TransformDequantLumaDcEntries[kLevel0](block, c.qp), kKernelOk);
    for (int16_t value : block)
      EXPECT_EQ(value, c.expected) << "qp " << c.qp;
  }
}

TEST(KernelReferenceTest, ChromaDcFollowsTheStandard) {
  std::mt19937 rng(24);
  for (int qpc = 0; qpc <= 51; ++qpc) {
    for (int trial = 0; trial < 20; ++trial) {
      int16_t block[4];
      int32_t expected[4];
      for (int k = 0; k < 4; ++k) {
        // Values run from -16 to 15. Four of them can still leave 16 bits after scaling at high
        // qpc, hence the range check before the comparison.
        block[k] = static_cast<int16_t>(static_cast<int>(rng() % 32) - 16);
        expected[k] = block[k];
      }
      ref::ChromaDc(expected, qpc);
      ASSERT_EQ(TransformDequantChromaDcEntries[kLevel0](block, qpc), kKernelOk);
      for (int k = 0; k < 4; ++k) {
        if (expected[k] >= -32768 && expected[k] <= 32767) {
          ASSERT_EQ(block[k], expected[k]) << "qpc " << qpc << " position " << k;
        }
      }
    }
  }
  // The single 1 transforms to 1 in each position, and at qpc 0 each becomes 160 >> 5 = 5. Four
  // ones gather in the first position as 4, giving 640 >> 5 = 20, and cancel in the others.
  int16_t single[4] = {1, 0, 0, 0};
  ASSERT_EQ(TransformDequantChromaDcEntries[kLevel0](single, 0), kKernelOk);
  EXPECT_EQ(std::vector<int16_t>(single, single + 4), std::vector<int16_t>({5, 5, 5, 5}));
  int16_t flat[4] = {1, 1, 1, 1};
  ASSERT_EQ(TransformDequantChromaDcEntries[kLevel0](flat, 0), kKernelOk);
  EXPECT_EQ(std::vector<int16_t>(flat, flat + 4), std::vector<int16_t>({20, 0, 0, 0}));
}

TEST(KernelReferenceTest, ResidualFollowsTheStandard) {
  std::mt19937 rng(25);
  // Counts the blocks that were really compared, because the loop below drops some of them.
  int checked = 0;
  for (int qp = 0; qp <= 51; ++qp) {
    for (int trial = 0; trial < 40; ++trial) {
      // Scaled coefficients of a few thousand; blocks whose intermediates leave 16 bits are not
      // conforming and are skipped.
      const int range = 2 * (1 + 6000 / LevelScale4x4Table[qp][5]);
      int16_t coeffs[16];
      int32_t wide[16];
      for (int k = 0; k < 16; ++k) {
        // The range is even and at least 2, so the modulus is never 0, even where the table value
        // exceeds 6000. A table value of 100 would give 122, hence coefficients from -61 to 60.
        coeffs[k] = static_cast<int16_t>(static_cast<int>(rng() % range) - range / 2);
        wide[k] = coeffs[k];
      }
      // Odd trials pass the DC separately, in place of coefficient 0; even trials pass null, so
      // coefficient 0 is scaled like the others.
      const bool has_dc = trial % 2;
      const int16_t dc = static_cast<int16_t>(static_cast<int>(rng() % 2000) - 1000);
      int32_t residual[16];
      // The reference returns false when an intermediate leaves 16 bits. It runs before the
      // kernel, which overwrites coeffs, and works from the wide copy.
      if (!ref::Residual4x4(wide, has_dc, dc, qp, residual))
        continue;
      ++checked;
      uint8_t pred[16], out[16];
      for (uint8_t &p : pred)
        p = rng() & 0xFF;
      ASSERT_EQ(DequantTransformAdd4x4Entries[kLevel0](pred, coeffs, has_dc ? &dc : nullptr, out, 4,
                                                       4, qp, 1),
                kKernelOk);
      // Two results are checked: the clipped sum of prediction and residual in out, and the
      // residual itself, which the kernel leaves in coeffs.
      for (int k = 0; k < 16; ++k) {
        const int v = pred[k] + residual[k];
        ASSERT_EQ(out[k], v < 0 ? 0 : (v > 255 ? 255 : v)) << "qp " << qp << " position " << k;
        ASSERT_EQ(coeffs[k], residual[k]) << "qp " << qp << " position " << k;
      }
    }
  }
  // More than 1040 of the 2080 draws must survive, otherwise the test could pass having compared
  // almost nothing.
  EXPECT_GT(checked, 52 * 40 / 2) << "too few conforming blocks were drawn";
}

TEST(KernelReferenceTest, ResidualWorkedValues) {
  struct Case {
    const char *name;
    int16_t dc;
    bool dc_given;
    int32_t ac;
    int16_t coeff0;
    uint8_t pred;
    uint8_t expected;
    int16_t coeffs_after; // -999: untouched
  };
  // The residual of a lone DC is (dc + 32) >> 6 at every position: 31 gives 0, 32 gives 1, -32
  // gives 0 and -33 gives -1. Coefficient 0 is set to 7 in these rows to show that it is ignored
  // when a DC is given. Without one, 4 scales to 40 at qp 0, and (40 + 32) >> 6 = 1.
  const Case cases[] = {
      {"dc 0", 0, true, 0, 7, 100, 100, -999},
      {"dc 31", 31, true, 0, 7, 100, 100, -999},
      {"dc 32", 32, true, 0, 7, 100, 101, -999},
      {"dc -32", -32, true, 0, 7, 100, 100, -999},
      {"dc -33", -33, true, 0, 7, 100, 99, -999},
      {"dc 64 with ac", 64, true, 1, 0, 100, 101, 1},
      {"scaled coeff 4", 0, false, 1, 4, 100, 101, 1},
      {"clip high", 640, true, 0, 0, 250, 255, -999},
      {"clip low", -640, true, 0, 0, 3, 0, -999},
      // 32767 + 32 saturates at 16 bits before the shift: 511, not 512.
      {"dc 32767 with ac saturates", 32767, true, 1, 0, 0, 255, 511},
  };
  for (const Case &c : cases) {
    int16_t coeffs[16] = {c.coeff0};
    const int16_t *dc = c.dc_given ? &c.dc : nullptr;
    uint8_t block[16];
    std::memset(block, c.pred, sizeof(block));
    // Prediction and output are the same buffer, so this also covers adding the residual in place.
    ASSERT_EQ(DequantTransformAdd4x4Entries[kLevel0](block, coeffs, dc, block, 4, 4, 0, c.ac),
              kKernelOk);
    for (int k = 0; k < 16; ++k) {
      EXPECT_EQ(block[k], c.expected) << c.name;
      // With ac 0 the coefficients must keep their input, the first value followed by zeros. With
      // ac set they hold the residual, which is the same at every position in these cases.
      EXPECT_EQ(coeffs[k], c.coeffs_after == -999 ? (k == 0 ? c.coeff0 : 0) : c.coeffs_after)
          << c.name;
    }
  }
  // Only the DC is read when ac is 0.
  const int16_t dc = 64;
  uint8_t block[16] = {};
  // The coefficient pointer may be null here, and qp 10 does not scale the DC: (64 + 32) >> 6 = 1
  // is added to the zero block.
  EXPECT_EQ(DequantTransformAdd4x4Entries[kLevel0](block, nullptr, &dc, block, 4, 4, 10, 0),
            kKernelOk);
  EXPECT_EQ(block[15], 1);
}

// Filters the middle macroblock of a 3x3-macroblock picture with the reference, line by line.
void ReferenceDeblock(AlignedPlane &plane, int block, bool vertical, const uint8_t *alpha,
                      const uint8_t *beta, const uint8_t *tc0, const uint8_t *bs) {
  // The block side selects the component: 8 means chroma, 16 luma.
  const bool chroma = block == 8;
  // Across is the distance between samples on a line that crosses the edge, along the distance
  // between such lines. Swapping them turns the vertical-edge filter into the horizontal one.
  const ptrdiff_t across = vertical ? 1 : plane.step();
  const ptrdiff_t along = vertical ? plane.step() : 1;
  uint8_t *mb = plane.At(block, block);
  const int edges = chroma ? 2 : 4;
  // Edges go in ascending order because luma filtering overlaps: a later edge reads samples that
  // the edge four samples earlier may have changed.
  for (int e = 0; e < edges; ++e) {
    for (int line = 0; line < block; ++line) {
      const int strength = chroma ? bs[8 * e + line / 2] : bs[4 * e + line / 4];
      const int clip = chroma ? tc0[4 * e + line / 2] : tc0[4 * e + line / 4];
      // Entry 0 of alpha and beta serves the macroblock edge, entry 1 the inner edges.
      ref::FilterLine(mb + 4 * e * across + line * along, across, strength, alpha[e ? 1 : 0],
                      beta[e ? 1 : 0], clip, chroma);
    }
  }
}

TEST(KernelReferenceTest, DeblockingFollowsTheStandard) {
  struct Case {
    const char *name;
    const DeblockEntry *entries;
    int block;
    bool vertical;
  };
  const Case cases[] = {
      {"luma vertical", DeblockLumaVerticalEdgesEntries, 16, true},
      {"luma horizontal", DeblockLumaHorizontalEdgesEntries, 16, false},
      {"chroma vertical", DeblockChromaVerticalEdgesEntries, 8, true},
      {"chroma horizontal", DeblockChromaHorizontalEdgesEntries, 8, false},
  };
  std::mt19937 rng(26);
  for (const Case &c : cases) {
    // The trial number shapes the strengths. Odd trials put 4 on the first edge, and every third
    // trial clears inner edges: a start of 4 zeroes bs[4..7] and bs[12..15], a start of 8 only
    // bs[8..11].
    for (int trial = 0; trial < 400; ++trial) {
      AlignedPlane expected(3 * c.block, 3 * c.block, 3 * c.block);
      const int noise = 1 + static_cast<int>(rng() % 24);
      const int base = static_cast<int>(rng() % 200);
      // The content alternates between 4x4 tiles, with up to 39 added per sample in every other
      // one. Tile borders coincide with the filtered edges, so the gaps fall on both sides of the
      // thresholds.
      expected.FillWith([&](int x, int y) {
        return base + ((x / 4 + y / 4) % 2) * static_cast<int>(rng() % 40) +
               static_cast<int>(rng() % noise);
      });
      // Has to be taken before the reference filters expected in place, so that both filters start
      // from the same samples.
      AlignedPlane actual = expected;
      uint8_t alpha[2], beta[2], tc0[16], bs[16];
      for (int i = 0; i < 2; ++i) {
        alpha[i] = rng() % 64;
        beta[i] = rng() % 19;
      }
      for (int i = 0; i < 16; ++i) {
        tc0[i] = rng() % 26;
        bs[i] = rng() % 4;
      }
      // Strength 4 goes on the first edge alone, since the standard allows it only at macroblock
      // edges; the random draw stops at 3.
      if (trial % 2)
        bs[0] = bs[1] = bs[2] = bs[3] = 4;
      // Macroblocks with one or two edges to filter take another path than those with more.
      if (trial % 3 == 2)
        for (int i = 4 + 4 * static_cast<int>(rng() % 2); i < 16; i += 8)
          bs[i] = bs[i + 1] = bs[i + 2] = bs[i + 3] = 0;
      ReferenceDeblock(expected, c.block, c.vertical, alpha, beta, tc0, bs);
      ASSERT_EQ(
          c.entries[kLevel0](actual.At(c.block, c.block), actual.step(), alpha, beta, tc0, bs),
          kKernelOk);
      // Filtering the first edge also changes samples in the left or upper neighbour, so the
      // planes are compared rather than just the middle macroblock.
      ASSERT_TRUE(expected.SameSamples(actual)) << c.name << " trial " << trial;
    }
  }
}

// Cb and Cr at once, each plane with its own content and the shared strengths, against the
// reference on each plane alone.
TEST(KernelReferenceTest, BothChromaDeblockingFollowsTheStandard) {
  struct Case {
    const char *name;
    const DeblockBothChromaEntry *entries;
    bool vertical;
  };
  const Case cases[] = {
      {"both chroma vertical", DeblockBothChromaVerticalEdgesEntries, true},
      {"both chroma horizontal", DeblockBothChromaHorizontalEdgesEntries, false},
  };
  std::mt19937 rng(27);
  for (const Case &c : cases) {
    for (int trial = 0; trial < 400; ++trial) {
      AlignedPlane cb(24, 24, 24), cr(24, 24, 24);
      // Base and noise are drawn anew for each plane, so Cb and Cr may take different filter
      // decisions under the same strengths and thresholds.
      for (AlignedPlane *plane : {&cb, &cr}) {
        const int noise = 1 + static_cast<int>(rng() % 24);
        const int base = static_cast<int>(rng() % 200);
        plane->FillWith([&](int x, int y) {
          return base + ((x / 4 + y / 4) % 2) * static_cast<int>(rng() % 40) +
                 static_cast<int>(rng() % noise);
        });
      }
      // From here cb and cr hold the reference results, and the copies go to the kernel.
      AlignedPlane cbActual = cb, crActual = cr;
      uint8_t alpha[2], beta[2], tc0[16], bs[16];
      for (int i = 0; i < 2; ++i) {
        alpha[i] = rng() % 64;
        beta[i] = rng() % 19;
      }
      for (int i = 0; i < 16; ++i) {
        tc0[i] = rng() % 26;
        bs[i] = rng() % 4;
      }
      if (trial % 2)
        bs[0] = bs[1] = bs[2] = bs[3] = 4;
      ReferenceDeblock(cb, 8, c.vertical, alpha, beta, tc0, bs);
      ReferenceDeblock(cr, 8, c.vertical, alpha, beta, tc0, bs);
      uint8_t *const planes[2] = {cbActual.At(8, 8), crActual.At(8, 8)};
      ASSERT_EQ(c.entries[kLevel0](planes, 24, alpha, beta, tc0, bs), kKernelOk);
      ASSERT_TRUE(cb.SameSamples(cbActual)) << c.name << " Cb, trial " << trial;
      ASSERT_TRUE(cr.SameSamples(crActual)) << c.name << " Cr, trial " << trial;
    }
  }
}

// One line of luma across the left macroblock edge: p3..p0 | q0..q3 at columns 12..19.
struct LumaLineCase {
  const char *name;
  uint8_t samples[8];
  uint8_t bs, alpha, beta, tc0;
  uint8_t expected[8];
};

TEST(KernelReferenceTest, DeblockingWorkedLines) {
  // In the fourth case tC is 1 + 1 + 1 = 3, so the step (40 - 10 + 4) >> 3 = 4 is clipped to 3 and
  // p0, q0 become 13 and 17. For strength 4 with alpha 20 the strong filter needs a gap below (20
  // >> 2) + 2 = 7: a gap of 4 changes p2..p0, a gap of 7 changes only p0 and q0.
  const LumaLineCase cases[] = {
      {"bS 0 leaves the line",
       {10, 10, 10, 10, 20, 20, 20, 20},
       0,
       40,
       10,
       5,
       {10, 10, 10, 10, 20, 20, 20, 20}},
      {"alpha 0 leaves the line",
       {10, 10, 10, 10, 20, 20, 20, 20},
       2,
       0,
       10,
       5,
       {10, 10, 10, 10, 20, 20, 20, 20}},
      {"gap equal to alpha is not filtered",
       {10, 10, 10, 10, 20, 20, 20, 20},
       2,
       10,
       10,
       5,
       {10, 10, 10, 10, 20, 20, 20, 20}},
      {"gap one below alpha is filtered",
       {10, 10, 10, 10, 20, 20, 20, 20},
       2,
       11,
       10,
       1,
       {10, 10, 11, 13, 17, 19, 20, 20}},
      {"tC0 0: p1 and q1 stay",
       {10, 10, 10, 10, 20, 20, 20, 20},
       2,
       11,
       10,
       0,
       {10, 10, 10, 12, 18, 20, 20, 20}},
      {"bS 4 strong on both sides",
       {10, 10, 10, 10, 14, 14, 14, 14},
       4,
       20,
       10,
       0,
       {10, 11, 11, 12, 13, 13, 14, 14}},
      {"bS 4 gap at (alpha >> 2) + 2 is weak",
       {10, 10, 10, 10, 17, 17, 17, 17},
       4,
       20,
       10,
       0,
       {10, 10, 10, 12, 15, 17, 17, 17}},
      {"near the top of the range",
       {250, 250, 250, 250, 255, 255, 255, 255},
       3,
       40,
       10,
       25,
       {250, 250, 251, 252, 253, 254, 255, 255}},
  };
  for (const LumaLineCase &c : cases) {
    AlignedPlane plane(48, 48, 48);
    plane.Fill(0);
    // The same line is repeated over all 16 rows of the middle macroblock. The edge at column 16
    // falls between samples[3] and samples[4].
    for (int y = 16; y < 32; ++y)
      for (int x = 0; x < 8; ++x)
        *plane.At(12 + x, y) = c.samples[x];
    // Zero inner thresholds, together with zero strengths for edges 1 to 3, keep the inner edges
    // unfiltered, so they cannot disturb the expected q samples.
    const uint8_t alpha[2] = {c.alpha, 0}, beta[2] = {c.beta, 0};
    uint8_t tc0[16] = {}, bs[16] = {};
    for (int s = 0; s < 4; ++s) {
      tc0[s] = c.tc0;
      bs[s] = c.bs;
    }
    ASSERT_EQ(DeblockLumaVerticalEdgesEntries[kLevel0](plane.At(16, 16), 48, alpha, beta, tc0, bs),
              kKernelOk);
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(*plane.At(12 + x, 20), c.expected[x]) << c.name << " sample " << x;
  }
}

} // namespace
