// Every level's entry of every dispatched operation gives the samples of level 0, on random and
// edge input, called through the entry tables directly (the process-wide level is not touched).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "video/h264/dsp/kernel_entries.h"
#include "video/h264/dsp/kernel_test_support.h"

namespace {

using h264_test::AlignedPlane;
using h264_test::RunnableLevels;

// Kinds of input content: random noise, the extremes, and patterns that push the six-tap
// centre pass into 16-bit saturation.
enum class Content { kRandom, kExtremes, kSaturating, kSmooth };
// Kept in enum order. The content number in a failure message is the enumerator cast to int, so 2
// means kSaturating.
const Content kContents[] = {Content::kRandom, Content::kExtremes, Content::kSaturating,
                             Content::kSmooth};

// Overwrites the plane from the shared generator. The saturating patterns draw nothing from it,
// the other kinds do, so adding or reordering kinds changes the input of all later cases under the
// same seed.
void FillContent(AlignedPlane &plane, Content content, std::mt19937 &rng) {
  switch (content) {
  case Content::kRandom:
    plane.FillWith([&](int, int) { return rng() & 0xFF; });
    return;
  case Content::kExtremes:
    plane.FillWith([&](int, int) { return (rng() & 1) ? 255 : 0; });
    return;
  case Content::kSaturating: {
    // Under the H.264 taps 1, -5, 20, 20, -5, 1, a window starting where x % 6 is 0 sums to 42 *
    // 255 = 10710 on even rows and to -10 * 255 = -2550 on odd rows, the largest and smallest sums
    // six bytes can give.
    static const uint8_t kPatterns[2][6] = {{255, 0, 255, 255, 0, 255}, {0, 255, 0, 0, 255, 0}};
    plane.FillWith([&](int x, int y) { return kPatterns[y & 1][x % 6]; });
    return;
  }
  case Content::kSmooth: {
    const int base = rng() & 0xFF;
    // A ramp of 3 per column and 5 per row with noise of 0..7. The mask lets it wrap, so base 250
    // without noise gives 250, 253, 0 along the first row, and the ramp also contains sharp steps.
    plane.FillWith([&](int x, int y) { return (base + x * 3 + y * 5 + (rng() & 7)) & 0xFF; });
    return;
  }
  }
}

// offset is the source column offset from ExpectInterpolationAgrees, not the destination's.
std::string Describe(int level, int dx, int dy, BlockSize size, int offset, int content) {
  return "level " + std::to_string(level) + " dx " + std::to_string(dx) + " dy " +
         std::to_string(dy) + " size " + std::to_string(size.width) + "x" +
         std::to_string(size.height) + " offset " + std::to_string(offset) + " content " +
         std::to_string(content);
}

// entries points at slot 0 of a table and is indexed by level. max_fraction is the largest dx and
// dy, 3 for luma quarter samples and 7 for chroma eighths. sizes may stay empty when the test
// passes its own block sizes.
struct InterpCase {
  const char *name;
  const InterpEntry *entries;
  int max_fraction;
  std::vector<BlockSize> sizes;
};

// Runs one interpolation at level 0 and at level; the whole destination plane must agree.
void ExpectInterpolationAgrees(const InterpCase &op, int level, const AlignedPlane &source,
                               int offset, int dx, int dy, BlockSize size, int dst_offset,
                               int content) {
  // Both planes start with the same filler, so a sample written outside the block by one level and
  // not by the other shows up in the comparison. The plane has room for the largest cases: offset
  // 16 plus width 28 is 44 columns, and row 2 plus height 32 is 34 rows.
  AlignedPlane expected(64, 40, 64), actual(64, 40, 64);
  expected.Fill(0xA5);
  actual.Fill(0xA5);
  // Starting at column and row 8 leaves room for the two samples that the luma filter reads before
  // the block. At the far end, column 8 + 63 + 28 + 3 = 102 still lies within the 128 columns of
  // the source.
  const uint8_t *src = source.At(8 + offset, 8);
  // With a step of 63 each row starts one byte earlier in its cache line than the row above, so
  // the destination alignment changes from row to row. With 64 it stays the same.
  const int32_t dst_step = dst_offset % 2 ? 63 : 64;
  // A failed ASSERT returns from this helper alone, so the loops of the calling test go on with
  // their next case.
  ASSERT_EQ(op.entries[0](src, source.step(), expected.At(dst_offset, 2), dst_step, dx, dy, size),
            kKernelOk);
  ASSERT_EQ(op.entries[level](src, source.step(), actual.At(dst_offset, 2), dst_step, dx, dy, size),
            kKernelOk);
  ASSERT_TRUE(expected.SameSamples(actual))
      << op.name << " " << Describe(level, dx, dy, size, offset, content);
}

// Crosses each size with each fraction pair, content and runnable level: 15 sizes by 16 pairs for
// luma, 15 by 64 for chroma. Offsets are drawn at random here, as crossing them too would multiply
// the run. InterpolationMatchesLevelZeroAtEveryLineOffset walks the source offsets in full.
TEST(KernelLevelsTest, InterpolationMatchesLevelZero) {
  // Besides the partition sizes the lists hold composite widths, such as 28 for luma and 14 for
  // chroma, which sit just below the rejected widths 32 and 16. The sizes with a 0 must return
  // kKernelOk as well.
  const InterpCase cases[] = {
      {"InterpolateLumaBlock",
       InterpolateLumaBlockEntries,
       3,
       {{4, 4},
        {4, 8},
        {8, 4},
        {8, 8},
        {8, 16},
        {16, 8},
        {16, 16},
        {12, 4},
        {4, 16},
        {20, 8},
        {24, 12},
        {28, 20},
        {16, 32},
        {0, 4},
        {8, 0}}},
      {"InterpolateChromaBlock",
       InterpolateChromaBlockEntries,
       7,
       {{2, 2},
        {2, 4},
        {4, 2},
        {4, 4},
        {4, 8},
        {8, 4},
        {8, 8},
        {6, 4},
        {10, 6},
        {12, 8},
        {14, 2},
        {8, 16},
        {2, 12},
        {0, 4},
        {4, 0}}},
  };
  // The fixed seed makes a run repeatable on one machine. The generator is shared by all levels,
  // so the input a level sees also depends on which levels ran before it.
  std::mt19937 rng(1234);
  AlignedPlane source(128, 64, 128);
  for (const InterpCase &op : cases) {
    for (int level : RunnableLevels()) {
      for (Content content : kContents) {
        FillContent(source, content, rng);
        for (BlockSize size : op.sizes) {
          for (int dy = 0; dy <= op.max_fraction; ++dy) {
            for (int dx = 0; dx <= op.max_fraction; ++dx) {
              // 0..63 spans the positions in a 64-byte cache line. The destination offset of 0..16
              // covers both parities, and with them both destination steps.
              const int offset = static_cast<int>(rng() % 64);
              const int dst_offset = static_cast<int>(rng() % 17);
              ExpectInterpolationAgrees(op, level, source, offset, dx, dy, size, dst_offset,
                                        static_cast<int>(content));
            }
          }
        }
      }
    }
  }
}

// The support of the filters, and the block itself, fill heap buffers of exactly their size, so
// that a read or write beyond them stops the sanitizer build.
TEST(KernelLevelsTest, InterpolationStaysInsideTheSupport) {
  // Describes how far an operation may read around its block. The same before and after counts
  // apply to columns and rows.
  struct SupportCase {
    const char *name;
    const InterpEntry *entries;
    int max_fraction;
    int before, after; // support columns and rows before and after the block
    std::vector<int> widths, heights;
  };
  // Six luma taps reach from 2 samples before a position to 3 after it. The two-tap chroma filter
  // needs just the next sample, so nothing before the block.
  const SupportCase cases[] = {
      {"InterpolateLumaBlock", InterpolateLumaBlockEntries, 3, 2, 3, {4, 8, 16}, {4, 8, 16}},
      {"InterpolateChromaBlock", InterpolateChromaBlockEntries, 7, 0, 1, {2, 4, 8}, {2, 4, 8}},
  };
  std::mt19937 rng(17);
  for (const SupportCase &op : cases) {
    for (int level : RunnableLevels()) {
      for (int width : op.widths) {
        for (int height : op.heights) {
          // A 4x4 luma block gives a step of 2 + 4 + 3 = 9 and a buffer of 9 * 9 = 81 bytes. Rows
          // are packed without padding.
          const int step = op.before + width + op.after;
          std::vector<uint8_t> support(static_cast<size_t>(step) * (op.before + height + op.after));
          for (uint8_t &sample : support)
            sample = rng() & 0xFF;
          // Skips the rows and columns before the block. For the 4x4 luma block this is 2 * 9 + 2
          // = 20, the sample at column 2 of row 2.
          const uint8_t *src = support.data() + op.before * step + op.before;
          for (int dy = 0; dy <= op.max_fraction; ++dy) {
            for (int dx = 0; dx <= op.max_fraction; ++dx) {
              // Allocated anew for each fraction pair, with the step equal to the width, so the
              // last sample of the block is the last byte of the buffer. Both vectors start
              // zeroed, so a sample that one level leaves unwritten differs unless the right value
              // is 0.
              std::vector<uint8_t> expected(static_cast<size_t>(width) * height);
              std::vector<uint8_t> actual(expected.size());
              ASSERT_EQ(op.entries[0](src, step, expected.data(), width, dx, dy, {width, height}),
                        kKernelOk);
              ASSERT_EQ(op.entries[level](src, step, actual.data(), width, dx, dy, {width, height}),
                        kKernelOk);
              ASSERT_EQ(expected, actual) << op.name << " level " << level << " dx " << dx << " dy "
                                          << dy << " " << width << "x" << height;
            }
          }
        }
      }
    }
  }
}

// The vector kernels pick load paths by where the first source row lies in its cache line.
TEST(KernelLevelsTest, InterpolationMatchesLevelZeroAtEveryLineOffset) {
  std::mt19937 rng(99);
  AlignedPlane source(128, 64, 128);
  FillContent(source, Content::kRandom, rng);
  // sizes stays empty because the loops below choose widths and a fixed height themselves.
  const InterpCase luma{"InterpolateLumaBlock", InterpolateLumaBlockEntries, 3, {}};
  const InterpCase chroma{"InterpolateChromaBlock", InterpolateChromaBlockEntries, 7, {}};
  for (int level : RunnableLevels()) {
    // The source starts at column 8 + offset, so 64 consecutive offsets meet each position in a
    // 64-byte line once, whatever the alignment of the plane.
    for (int offset = 0; offset < 64; ++offset) {
      for (int width : {4, 8, 16}) {
        // slot packs both luma fractions, dx in the low two bits and dy above them. Slot 6 is dx
        // 2, dy 1.
        for (int slot = 0; slot < 16; ++slot) {
          ExpectInterpolationAgrees(luma, level, source, offset, slot % 4, slot / 4, {width, 8},
                                    offset % 3, 0);
        }
      }
      for (int width : {2, 4, 8}) {
        // The high digit is dx and the low digit dy: 0x00 is whole-sample, 0x30 is dx 3 alone,
        // 0x05 is dy 5 alone and 0x77 is 7 in both directions. One value of each kind stands for
        // all 64 pairs, which InterpolationMatchesLevelZero crosses in full.
        for (int dxy : {0x00, 0x30, 0x05, 0x77}) {
          // offset % 3 gives destination offsets 0, 1 and 2, and offset 1 selects the destination
          // step of 63. The last argument is the content number of kRandom.
          ExpectInterpolationAgrees(chroma, level, source, offset, dxy >> 4, dxy & 7, {width, 4},
                                    offset % 3, 0);
        }
      }
    }
  }
}

// A 3x3-macroblock picture whose middle macroblock is deblocked.
struct DeblockCase {
  const char *name;
  const DeblockEntry *entries;
  int block; // 16 luma, 8 chroma
};

// The arguments of one deblocking call. bs holds four values for each of four edges, edge 0 first,
// so bs[4 * e] starts edge e.
struct DeblockInput {
  std::array<uint8_t, 2> alpha, beta;
  std::array<uint8_t, 16> tc0, bs;
};

// Draws one set of thresholds and strengths. With strong_edge0 the whole of edge 0 gets bS 4, and
// no other edge ever does. One time in three the strengths of some inner edges are then cleared: a
// start index of 4 clears edges 1 and 3 (indices 4 and 12), and a start index of 8 clears edge 2
// alone.
DeblockInput RandomDeblockInput(std::mt19937 &rng, bool strong_edge0) {
  DeblockInput in;
  for (int i = 0; i < 2; ++i) {
    // The filter runs where sample differences are below alpha and beta, so a 0 switches it off.
    // Plain random values would seldom be 0 for alpha, hence the extra chance of one in eight. The
    // ranges 0..255, 0..18 and, for tC0 below, 0..25 are those of the H.264 tables.
    in.alpha[i] = (rng() % 8 == 0) ? 0 : rng() % 256;
    in.beta[i] = (rng() % 8 == 0) ? 0 : rng() % 19;
  }
  for (int i = 0; i < 16; ++i) {
    in.tc0[i] = rng() % 26;
    // Gives 0..3. Strength 4 selects a different filter, and in H.264 it occurs on macroblock
    // edges alone, so it is set separately for edge 0.
    in.bs[i] = rng() % 4;
  }
  if (strong_edge0)
    in.bs[0] = in.bs[1] = in.bs[2] = in.bs[3] = 4;
  // Luma macroblocks with one or two edges to filter take another path than those with more.
  if (rng() % 3 == 0)
    for (int i = 4 + 4 * static_cast<int>(rng() % 2); i < 16; i += 8)
      in.bs[i] = in.bs[i + 1] = in.bs[i + 2] = in.bs[i + 3] = 0;
  return in;
}

// Filters two copies of one picture, one at level 0 and one at the tested level, and compares all
// nine macroblocks. The neighbours left of and above the middle macroblock supply and receive
// filtered samples, and the others show stray writes.
TEST(KernelLevelsTest, DeblockingMatchesLevelZero) {
  const DeblockCase cases[] = {
      {"DeblockLumaVerticalEdges", DeblockLumaVerticalEdgesEntries, 16},
      {"DeblockLumaHorizontalEdges", DeblockLumaHorizontalEdgesEntries, 16},
      {"DeblockChromaVerticalEdges", DeblockChromaVerticalEdgesEntries, 8},
      {"DeblockChromaHorizontalEdges", DeblockChromaHorizontalEdgesEntries, 8},
  };
  std::mt19937 rng(777);
  for (const DeblockCase &op : cases) {
    for (int level : RunnableLevels()) {
      for (int trial = 0; trial < 600; ++trial) {
        // Steps that are and are not multiples of 16 and 64 take different load paths.
        const int step = (trial % 3 == 0) ? 4 * op.block : (trial % 3 == 1 ? 3 * op.block : 64);
        AlignedPlane expected(3 * op.block, 3 * op.block, step);
        // Runs through 1, 2, 4 and on up to 256. At 1 the modulo yields 0 and each 4x4 tile is
        // flat, while at 256 the noise spans the whole sample range.
        const int noise = 1 << (trial % 9);
        const int base = rng() % 256;
        const int jump = static_cast<int>(rng() % 64) - 32;
        expected.FillWith([&](int x, int y) {
          // A checkerboard of 4x4 tiles, so a step of jump lies on each 4-sample boundary. With
          // base 100 and jump 20, the tiles hold 100 and 120 plus noise. The cast keeps the sum
          // signed, so that a negative value reaches the clamp.
          const int v = base + ((x / 4 + y / 4) % 2 ? jump : 0) + static_cast<int>(rng() % noise);
          return v < 0 ? 0 : (v > 255 ? 255 : v);
        });
        // Copied after filling and before filtering, since both calls work in place and must start
        // from the same samples.
        AlignedPlane actual = expected;
        // Even trials put bS 4 on edge 0, so the strong and the normal filter both get half of the
        // trials.
        const DeblockInput in = RandomDeblockInput(rng, trial % 2 == 0);
        uint8_t *expected_mb = expected.At(op.block, op.block);
        uint8_t *actual_mb = actual.At(op.block, op.block);
        ASSERT_EQ(op.entries[0](expected_mb, step, in.alpha.data(), in.beta.data(), in.tc0.data(),
                                in.bs.data()),
                  kKernelOk);
        ASSERT_EQ(op.entries[level](actual_mb, step, in.alpha.data(), in.beta.data(), in.tc0.data(),
                                    in.bs.data()),
                  kKernelOk);
        ASSERT_TRUE(expected.SameSamples(actual))
            << op.name << " level " << level << " trial " << trial;
      }
    }
  }
}

// Both chroma planes at once at every level, against the one-plane operation of level 0 on
// each plane.
TEST(KernelLevelsTest, BothChromaDeblockingMatchesOnePlaneAtLevelZero) {
  // both is the two-plane table under test, and single is the one-plane table of the same
  // direction that supplies the reference.
  struct Case {
    const char *name;
    const DeblockBothChromaEntry *both;
    const DeblockEntry *single;
  };
  const Case cases[] = {
      {"DeblockBothChromaVerticalEdges", DeblockBothChromaVerticalEdgesEntries,
       DeblockChromaVerticalEdgesEntries},
      {"DeblockBothChromaHorizontalEdges", DeblockBothChromaHorizontalEdgesEntries,
       DeblockChromaHorizontalEdgesEntries},
  };
  std::mt19937 rng(778);
  for (const Case &op : cases) {
    for (int level : RunnableLevels()) {
      for (int trial = 0; trial < 300; ++trial) {
        const int step = (trial % 3 == 0) ? 32 : (trial % 3 == 1 ? 24 : 64);
        AlignedPlane cb(24, 24, step), cr(24, 24, step);
        // Each plane draws its own base, jump and noise samples, so a kernel that swapped the
        // planes or filtered one of them twice would give other results.
        for (AlignedPlane *plane : {&cb, &cr}) {
          const int noise = 1 << (trial % 9);
          const int base = rng() % 256;
          const int jump = static_cast<int>(rng() % 64) - 32;
          plane->FillWith([&](int x, int y) {
            const int v = base + ((x / 4 + y / 4) % 2 ? jump : 0) + static_cast<int>(rng() % noise);
            return v < 0 ? 0 : (v > 255 ? 255 : v);
          });
        }
        AlignedPlane cbActual = cb, crActual = cr;
        const DeblockInput in = RandomDeblockInput(rng, trial % 2 == 0);
        // The reference is made in place by two separate level 0 calls with the same thresholds,
        // as the two-plane entry takes one set for both planes.
        for (AlignedPlane *plane : {&cb, &cr})
          ASSERT_EQ(op.single[0](plane->At(8, 8), step, in.alpha.data(), in.beta.data(),
                                 in.tc0.data(), in.bs.data()),
                    kKernelOk);
        // The copies were taken before the reference calls, so the two-plane entry starts from
        // unfiltered samples.
        uint8_t *const planes[2] = {cbActual.At(8, 8), crActual.At(8, 8)};
        ASSERT_EQ(op.both[level](planes, step, in.alpha.data(), in.beta.data(), in.tc0.data(),
                                 in.bs.data()),
                  kKernelOk);
        ASSERT_TRUE(cb.SameSamples(cbActual))
            << op.name << " Cb, level " << level << " trial " << trial;
        ASSERT_TRUE(cr.SameSamples(crActual))
            << op.name << " Cr, level " << level << " trial " << trial;
      }
    }
  }
}

// The top-left macroblock of a picture: its left and top edges carry bS 0 and nothing left of
// or above it may be read. The plane is a heap buffer of exactly the macroblock, so a read
// before it stops the sanitizer build.
TEST(KernelLevelsTest, DeblockingAtThePictureCornerStaysInsideTheMacroblock) {
  const DeblockCase cases[] = {
      {"DeblockLumaVerticalEdges", DeblockLumaVerticalEdgesEntries, 16},
      {"DeblockLumaHorizontalEdges", DeblockLumaHorizontalEdgesEntries, 16},
      {"DeblockChromaVerticalEdges", DeblockChromaVerticalEdgesEntries, 8},
      {"DeblockChromaHorizontalEdges", DeblockChromaHorizontalEdgesEntries, 8},
  };
  std::mt19937 rng(31);
  for (const DeblockCase &op : cases) {
    for (int level : RunnableLevels()) {
      for (int trial = 0; trial < 50; ++trial) {
        const int base = static_cast<int>(rng() % 200);
        // The stride is the block size, so a luma buffer is 16 * 16 = 256 bytes and a chroma
        // buffer 8 * 8 = 64, with no margin on any side.
        std::vector<uint8_t> expected(static_cast<size_t>(op.block) * op.block);
        for (uint8_t &sample : expected)
          sample = static_cast<uint8_t>(base + rng() % 12);
        std::vector<uint8_t> actual = expected;
        DeblockInput in = RandomDeblockInput(rng, false);
        // Must come after the random draw, which may give edge 0 strengths of 1 to 3. Those would
        // call for samples before the buffer.
        in.bs[0] = in.bs[1] = in.bs[2] = in.bs[3] = 0;
        // Also undoes a possible clearing of edge 2 by RandomDeblockInput. Setting the low bit
        // turns 0 into 1 and 2 into 3, so the strength stays within 1..3.
        in.bs[8] |= 1; // keep an inner edge filtered
        ASSERT_EQ(op.entries[0](expected.data(), op.block, in.alpha.data(), in.beta.data(),
                                in.tc0.data(), in.bs.data()),
                  kKernelOk);
        ASSERT_EQ(op.entries[level](actual.data(), op.block, in.alpha.data(), in.beta.data(),
                                    in.tc0.data(), in.bs.data()),
                  kKernelOk);
        ASSERT_EQ(expected, actual) << op.name << " level " << level << " trial " << trial;
      }
    }
  }
}

TEST(KernelLevelsTest, DcTransformsMatchLevelZero) {
  // count is the number of coefficients the transform works on. Just that many are filled and
  // compared, and for chroma the other twelve array elements are left uninitialized.
  struct DcCase {
    const char *name;
    const DcTransformEntry *entries;
    int count;
  };
  const DcCase cases[] = {{"TransformDequantLumaDc", TransformDequantLumaDcEntries, 16},
                          {"TransformDequantChromaDc", TransformDequantChromaDcEntries, 4}};
  std::mt19937 rng(5);
  for (const DcCase &op : cases) {
    for (int level : RunnableLevels()) {
      for (int qp = 0; qp <= 51; ++qp) {
        // Values run from -range / 2 to range / 2 - 1, so 4 gives -2..1 and 65536 the whole of
        // int16_t. The wide ranges make the levels agree on large intermediate values too, not
        // just on those of ordinary streams.
        for (int range : {4, 64, 2048, 65536}) {
          int16_t expected[16], actual[16];
          for (int k = 0; k < op.count; ++k) {
            // The remainder is unsigned and is cast to int before the subtraction. Without the
            // cast a small remainder would wrap to a huge value instead of going negative.
            expected[k] = static_cast<int16_t>(static_cast<int>(rng() % range) - range / 2);
            actual[k] = expected[k];
          }
          // The transform overwrites its input, so each level needs its own copy of the
          // coefficients.
          ASSERT_EQ(op.entries[0](expected, qp), kKernelOk);
          ASSERT_EQ(op.entries[level](actual, qp), kKernelOk);
          ASSERT_EQ(0, std::memcmp(expected, actual, op.count * sizeof(int16_t)))
              << op.name << " level " << level << " qp " << qp << " range " << range;
        }
      }
    }
  }
}

// Compares the destination plane as well as the coefficients after the call, since an entry may
// change the block it is given.
TEST(KernelLevelsTest, ReconstructionMatchesLevelZero) {
  std::mt19937 rng(11);
  for (int level : RunnableLevels()) {
    for (int qp = 0; qp <= 51; ++qp) {
      for (int trial = 0; trial < 24; ++trial) {
        const int range = (trial % 4 == 0) ? 65536 : (trial % 4 == 1 ? 512 : 16);
        int16_t coeffs_expected[16], coeffs_actual[16];
        for (int k = 0; k < 16; ++k) {
          coeffs_expected[k] = static_cast<int16_t>(static_cast<int>(rng() % range) - range / 2);
          coeffs_actual[k] = coeffs_expected[k];
        }
        const int16_t dc_value = static_cast<int16_t>(static_cast<int>(rng() % 4096) - 2048);
        // Odd trials pass the DC separately, even ones pass null.
        const int16_t *dc = (trial & 1) ? &dc_value : nullptr;
        // ac is 0 in some of the trials that pass a DC, namely 3, 9, 15 and 21, because the entry
        // rejects a null coeffs when there is no DC either way and the DC-only case is meaningful
        // with a DC. In the other trials it is 1..16.
        const int32_t ac = (dc && trial % 3 == 0) ? 0 : 1 + static_cast<int>(rng() % 16);
        const bool in_place = trial % 5 == 0;
        AlignedPlane pred(16, 4, 16), expected(16, 4, 16), actual(16, 4, 16);
        pred.FillWith([&](int, int) { return rng() & 0xFF; });
        expected.Fill(0x5A);
        actual.Fill(0x5A);
        // For the in-place trials both destinations are loaded with the prediction first, so each
        // call reads the same samples through its own destination pointer. In the other trials the
        // filler remains around the 4x4 block and shows stray writes.
        if (in_place) {
          for (int y = 0; y < 4; ++y) {
            std::memcpy(expected.At(0, y), pred.At(0, y), 16);
            std::memcpy(actual.At(0, y), pred.At(0, y), 16);
          }
        }
        // At most 11, so the four columns of the block end at column 14 at the latest, inside the
        // 16-column plane.
        const int offset = static_cast<int>(rng() % 12);
        ASSERT_EQ(DequantTransformAdd4x4Entries[0](
                      in_place ? expected.At(offset, 0) : pred.At(offset, 0), coeffs_expected, dc,
                      expected.At(offset, 0), 16, 16, qp, ac),
                  kKernelOk);
        ASSERT_EQ(DequantTransformAdd4x4Entries[level](
                      in_place ? actual.At(offset, 0) : pred.At(offset, 0), coeffs_actual, dc,
                      actual.At(offset, 0), 16, 16, qp, ac),
                  kKernelOk);
        ASSERT_TRUE(expected.SameSamples(actual))
            << "level " << level << " qp " << qp << " trial " << trial;
        ASSERT_EQ(0, std::memcmp(coeffs_expected, coeffs_actual, sizeof(coeffs_actual)))
            << "coefficients, level " << level << " qp " << qp << " trial " << trial;
      }
    }
  }
}

// Copies from one random source at several alignments into two zeroed planes and compares them
// whole, so a sample written beyond the 8x8 or 16x16 block shows as well.
TEST(KernelLevelsTest, CopiesMatchLevelZero) {
  struct CopyCase {
    const char *name;
    const CopyEntry *entries;
  };
  const CopyCase cases[] = {{"CopyBlock8x8", CopyBlock8x8Entries},
                            {"CopyBlock16x16", CopyBlock16x16Entries}};
  std::mt19937 rng(3);
  AlignedPlane source(96, 40, 96);
  source.FillWith([&](int, int) { return rng() & 0xFF; });
  for (const CopyCase &op : cases) {
    for (int level : RunnableLevels()) {
      for (int src_offset : {0, 1, 16, 31}) {
        for (int dst_offset : {0, 3, 16}) {
          // The destination step is 16 less than the source step, giving the pairs 96 and 80, 80
          // and 64, and 77 and 61. As they differ, a kernel that used one step for both sides
          // would fail, and 77 and 61 change the alignment with each row.
          for (int step : {96, 80, 77}) {
            AlignedPlane expected(96, 40, 96), actual(96, 40, 96);
            expected.Fill(0);
            actual.Fill(0);
            ASSERT_EQ(op.entries[0](source.At(src_offset, 1), step, expected.At(dst_offset, 2),
                                    step - 16),
                      kKernelOk);
            ASSERT_EQ(op.entries[level](source.At(src_offset, 1), step, actual.At(dst_offset, 2),
                                        step - 16),
                      kKernelOk);
            ASSERT_TRUE(expected.SameSamples(actual))
                << op.name << " level " << level << " src offset " << src_offset << " step "
                << step;
          }
        }
      }
    }
  }
}

// On a rejection, nothing is read or written: buffers keep their bytes.
TEST(KernelLevelsTest, RejectionsLeaveEverythingUntouched) {
  AlignedPlane plane(64, 48, 64);
  plane.Fill(0x3C);
  const AlignedPlane untouched = plane;
  // The thresholds, tC0 and bS are well-formed, with nonzero strengths on all four edges, so the
  // argument named in a deblocking case is the sole reason for its rejection.
  const uint8_t thresholds[2] = {40, 6};
  const uint8_t tc0[16] = {};
  const uint8_t bs[16] = {4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1};
  uint8_t *mb = plane.At(16, 16);
  int16_t block[16];
  for (int k = 0; k < 16; ++k)
    block[k] = static_cast<int16_t>(k * 7 - 50);
  int16_t block_before[16];
  std::memcpy(block_before, block, sizeof(block));
  const int16_t dc = 100;

  // Pairs a call with the code it must return. The level is a parameter so that one lambda serves
  // all slots. The lambdas capture the buffers by reference and are valid just within this test.
  struct Rejection {
    const char *name;
    int32_t expected;
    std::function<int32_t(int level)> call;
  };
  // src and dst lie in the same plane, as does mb, so one comparison with the untouched copy
  // covers them all.
  const uint8_t *src = plane.At(8, 8);
  uint8_t *dst = plane.At(24, 24);
  const Rejection rejections[] = {
      {"luma vertical, null pixels", kKernelNullPointer,
       [&](int l) {
         return DeblockLumaVerticalEdgesEntries[l](nullptr, 64, thresholds, thresholds, tc0, bs);
       }},
      {"luma horizontal, null bS", kKernelNullPointer,
       [&](int l) {
         return DeblockLumaHorizontalEdgesEntries[l](mb, 64, thresholds, thresholds, tc0, nullptr);
       }},
      {"chroma vertical, null alpha", kKernelNullPointer,
       [&](int l) {
         return DeblockChromaVerticalEdgesEntries[l](mb, 64, nullptr, thresholds, tc0, bs);
       }},
      {"chroma horizontal, null tC0", kKernelNullPointer,
       [&](int l) {
         return DeblockChromaHorizontalEdgesEntries[l](mb, 64, thresholds, thresholds, nullptr, bs);
       }},
      {"both chroma vertical, null Cr", kKernelNullPointer,
       [&](int l) {
         uint8_t *const planes[2] = {mb, nullptr};
         return DeblockBothChromaVerticalEdgesEntries[l](planes, 64, thresholds, thresholds, tc0,
                                                         bs);
       }},
      {"both chroma horizontal, null planes", kKernelNullPointer,
       [&](int l) {
         return DeblockBothChromaHorizontalEdgesEntries[l](nullptr, 64, thresholds, thresholds, tc0,
                                                           bs);
       }},
      {"luma DC, qp 52", kKernelQpOutOfRange,
       [&](int l) { return TransformDequantLumaDcEntries[l](block, 52); }},
      {"luma DC, qp -1", kKernelQpOutOfRange,
       [&](int l) { return TransformDequantLumaDcEntries[l](block, -1); }},
      {"luma DC, null block before bad qp", kKernelNullPointer,
       [&](int l) { return TransformDequantLumaDcEntries[l](nullptr, 99); }},
      {"chroma DC, qp 52", kKernelQpOutOfRange,
       [&](int l) { return TransformDequantChromaDcEntries[l](block, 52); }},
      {"4x4, null pred before bad qp", kKernelNullPointer,
       [&](int l) {
         // Two arguments are wrong here, and the expected code shows that the null check comes
         // before the qp check.
         return DequantTransformAdd4x4Entries[l](nullptr, block, nullptr, mb, 64, 64, 60, 1);
       }},
      {"4x4, qp 52", kKernelQpOutOfRange,
       [&](int l) {
         return DequantTransformAdd4x4Entries[l](mb, block, nullptr, mb, 64, 64, 52, 1);
       }},
      {"4x4, null coeffs with ac", kKernelNullPointer,
       [&](int l) {
         // A separate DC does not make up for missing coefficients while ac is nonzero.
         return DequantTransformAdd4x4Entries[l](mb, nullptr, &dc, mb, 64, 64, 20, 1);
       }},
      {"4x4, null coeffs without dc", kKernelNullPointer,
       [&](int l) {
         // With ac 0 the coefficients are still needed when no DC is passed.
         return DequantTransformAdd4x4Entries[l](mb, nullptr, nullptr, mb, 64, 64, 20, 0);
       }},
      {"copy 8x8, null dst", kKernelNullPointer,
       [&](int l) { return CopyBlock8x8Entries[l](src, 64, nullptr, 64); }},
      {"copy 16x16, null src", kKernelNullPointer,
       [&](int l) { return CopyBlock16x16Entries[l](nullptr, 64, dst, 64); }},
      {"luma, null src", kKernelNullPointer,
       [&](int l) {
         // The offset 9 and the size 5x5 are invalid too, so the null pointer must be reported
         // ahead of both.
         return InterpolateLumaBlockEntries[l](nullptr, 64, dst, 64, 9, 0, {5, 5});
       }},
      {"luma, dx 4", kKernelOffsetOutOfRange,
       [&](int l) {
         return InterpolateLumaBlockEntries[l](src, 64, dst, 64, 4, 0, {8, 8});
       }},
      {"luma, dy -1", kKernelOffsetOutOfRange,
       [&](int l) {
         return InterpolateLumaBlockEntries[l](src, 64, dst, 64, 0, -1, {8, 8});
       }},
      {"luma, height 6", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateLumaBlockEntries[l](src, 64, dst, 64, 1, 1, {8, 6});
       }},
      {"luma, width 32", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateLumaBlockEntries[l](src, 64, dst, 64, 1, 1, {32, 8});
       }},
      {"luma, width 6", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateLumaBlockEntries[l](src, 64, dst, 64, 2, 2, {6, 8});
       }},
      {"luma, negative height", kKernelUnsupportedSize,
       [&](int l) {
         // -4 is a multiple of 4, so a test for divisibility alone would accept it. The sign has
         // to be checked too, as it has for the even chroma height -2 further down.
         return InterpolateLumaBlockEntries[l](src, 64, dst, 64, 2, 2, {8, -4});
       }},
      {"chroma, null dst", kKernelNullPointer,
       [&](int l) {
         return InterpolateChromaBlockEntries[l](src, 64, nullptr, 64, 1, 1, {4, 4});
       }},
      {"chroma, dy 8", kKernelOffsetOutOfRange,
       [&](int l) {
         return InterpolateChromaBlockEntries[l](src, 64, dst, 64, 0, 8, {4, 4});
       }},
      {"chroma, width 16", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateChromaBlockEntries[l](src, 64, dst, 64, 1, 1, {16, 4});
       }},
      {"chroma, height 3", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateChromaBlockEntries[l](src, 64, dst, 64, 1, 1, {4, 3});
       }},
      {"half samples, null centre", kKernelNullPointer,
       [&](int l) {
         return InterpolateLumaHalfSamplesEntries[l](src, 64, 0, 0, {dst, dst, nullptr, 64},
                                                     {8, 8});
       }},
      {"half samples, column shift 1", kKernelOffsetOutOfRange,
       [&](int l) {
         return InterpolateLumaHalfSamplesEntries[l](src, 64, 1, 0, {dst, dst, dst, 64}, {8, 8});
       }},
      {"half samples, row shift -2", kKernelOffsetOutOfRange,
       [&](int l) {
         return InterpolateLumaHalfSamplesEntries[l](src, 64, 0, -2, {dst, dst, dst, 64}, {8, 8});
       }},
      {"half samples, width 12", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateLumaHalfSamplesEntries[l](src, 64, 0, 0, {dst, dst, dst, 64}, {12, 8});
       }},
      {"half samples, height 20", kKernelUnsupportedSize,
       [&](int l) {
         // Shifts of -1 must get past the offset check, since the code expected here is the one
         // for the size.
         return InterpolateLumaHalfSamplesEntries[l](src, 64, -1, -1, {dst, dst, dst, 64},
                                                     {16, 20});
       }},
      {"half samples, height 6", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateLumaHalfSamplesEntries[l](src, 64, 0, 0, {dst, dst, dst, 64}, {8, 6});
       }},
      {"chroma pair, null sources", kKernelNullPointer,
       [&](int l) {
         uint8_t *const destinations[2] = {dst, dst};
         return InterpolateChromaBlocksEntries[l](nullptr, 64, destinations, 64, 1, 1, {4, 4});
       }},
      {"chroma pair, null second destination", kKernelNullPointer,
       [&](int l) {
         const uint8_t *const sources[2] = {src, src};
         // The first destination is valid, so an entry that checked the planes one at a time while
         // filtering would already have written to it.
         uint8_t *const destinations[2] = {dst, nullptr};
         return InterpolateChromaBlocksEntries[l](sources, 64, destinations, 64, 1, 1, {4, 4});
       }},
      {"chroma pair, odd height", kKernelUnsupportedSize,
       [&](int l) {
         const uint8_t *const sources[2] = {src, src};
         uint8_t *const destinations[2] = {dst, dst};
         return InterpolateChromaBlocksEntries[l](sources, 64, destinations, 64, 1, 1, {4, 3});
       }},
      {"chroma, width 3", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateChromaBlockEntries[l](src, 64, dst, 64, 1, 1, {3, 4});
       }},
      {"chroma, negative height", kKernelUnsupportedSize,
       [&](int l) {
         return InterpolateChromaBlockEntries[l](src, 64, dst, 64, 1, 1, {4, -2});
       }},
  };
  // Runs all seven slots, not just the runnable levels. A rejected call returns before its kernel
  // starts, so slots whose instructions this processor lacks can be called too.
  for (int level = 0; level < kKernelLevelCount; ++level) {
    for (const Rejection &rejection : rejections) {
      // EXPECT lets the remaining cases run after a failure. The plane and the block are not
      // restored in between, so damage done by one call is reported for the following ones as
      // well.
      EXPECT_EQ(rejection.call(level), rejection.expected) << rejection.name << " level " << level;
      EXPECT_TRUE(plane.SameSamples(untouched)) << rejection.name << " level " << level;
      EXPECT_EQ(0, std::memcmp(block, block_before, sizeof(block)))
          << rejection.name << " level " << level;
    }
  }
}

} // namespace
