// The encoder's SSE2 kernels against scalar references on random and edge blocks, every size,
// and the tie order of the intra 4x4 decision.
#include "video/h264/encoder/sw_h264_kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "video/h264/decoder/intra_prediction.h"
#include "video/h264/encoder/cavlc_read_back.h"
#include "video/h264/encoder/sw_h264_mb_writer.h"
#include "video/h264/encoder/sw_h264_transform.h"

namespace {

// One sequence runs through all the tests in the process, so the samples a test sees depend on
// which tests ran before it. A failure may need the same selection of tests to reproduce.
uint32_t g_seed = 99;
uint8_t RandomSample() {
  g_seed = g_seed * 1103515245u + 12345u;
  // Keeps bits 23 to 30 of the state, because the low bits of such a generator repeat after short
  // periods.
  return static_cast<uint8_t>(g_seed >> 23);
}

int32_t ScalarSad(const uint8_t *a, int32_t stride, const uint8_t *b16, int w, int h) {
  int32_t sad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sad += std::abs(a[y * stride + x] - b16[16 * y + x]);
  return sad;
}

// Random blocks, and the extremes: all 0 against all 255.
void Fill(std::vector<uint8_t> &plane, std::vector<uint8_t> &block, int kind) {
  // Kinds 1 and 2 are the same extremes with the sides swapped, so the differences are tried in
  // both signs. Over 16x16 they sum to 256 * 255 = 65280, which a signed 16-bit total could not
  // hold.
  for (uint8_t &v : plane)
    v = kind == 0 ? RandomSample() : kind == 1 ? 0 : 255;
  for (uint8_t &v : block)
    v = kind == 0 ? RandomSample() : kind == 1 ? 255 : 0;
}

TEST(SwH264Kernels, SadsMatchTheScalarReference) {
  const int stride = 40;
  for (int kind = 0; kind < 3; ++kind)
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<uint8_t> plane(stride * 20), block(256);
      Fill(plane, block, kind);
      // Starting at row 1, column 3 makes the picture rows unaligned, as a motion search would.
      // The last sample read is at 43 + 15 * 40 + 15 = 658, inside the 800 bytes.
      const uint8_t *at = plane.data() + stride + 3;
      int32_t quads[4];
      const int32_t total = SwH264Sad16x16(at, stride, block.data(), quads);
      EXPECT_EQ(ScalarSad(at, stride, block.data(), 16, 16), total);
      EXPECT_EQ(ScalarSad(at, stride, block.data(), 8, 8), quads[0]);
      EXPECT_EQ(ScalarSad(at + 8, stride, block.data() + 8, 8, 8), quads[1]);
      // In the 16-wide block the lower quadrants begin 8 * 16 = 128 bytes in, the right one 8
      // further.
      EXPECT_EQ(ScalarSad(at + 8 * stride, stride, block.data() + 128, 8, 8), quads[2]);
      EXPECT_EQ(ScalarSad(at + 8 * stride + 8, stride, block.data() + 136, 8, 8), quads[3]);
      for (const int w : {8, 16})
        for (const int h : {8, 16})
          EXPECT_EQ(ScalarSad(at, stride, block.data(), w, h),
                    SwH264SadBlock(at, stride, block.data(), w, h))
              << w << "x" << h << " kind " << kind;
    }
}

// The average itself, and the SAD of the average against a third block without forming it.
TEST(SwH264Kernels, AverageMatchesTheScalarReference) {
  for (const int w : {8, 16})
    for (const int h : {8, 16}) {
      // The 7s in out mark bytes the kernel must leave alone when the block is smaller than 16x16.
      std::vector<uint8_t> a(256), b(256), source(256), out(256, 7);
      for (int i = 0; i < 256; ++i) {
        a[i] = RandomSample();
        // The 255 in every third sample here, and the 0 in every fifth of source below, mix
        // extremes into the random data. Neither step divides 16, so they fall in different
        // columns from row to row.
        b[i] = i % 3 ? RandomSample() : 255;
        source[i] = i % 5 ? RandomSample() : 0;
      }
      SwH264Average(a.data(), b.data(), out.data(), w, h);
      std::vector<uint8_t> average(256);
      // Walks the full 16x16 buffer, not just w x h, to check the untouched part as well.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const int i = 16 * y + x;
          average[i] = static_cast<uint8_t>((a[i] + b[i] + 1) >> 1);
          const int expected = (x < w && y < h) ? average[i] : 7;
          ASSERT_EQ(expected, out[i]) << w << "x" << h << " at " << x << ", " << y;
        }
      EXPECT_EQ(ScalarSad(average.data(), 16, source.data(), w, h),
                SwH264SadAverage(a.data(), b.data(), source.data(), w, h))
          << w << "x" << h;
    }
}

// Whole blocks and edge blocks of both sizes: the visible part copied, then the last column and
// the last row repeated; nothing written past the block.
TEST(SwH264Kernels, PaddedCopyRepeatsTheLastColumnAndRow) {
  // Blocks with w and h equal to size take the plain copy. The others need padding on the right,
  // at the bottom or both, down to a single visible column or row.
  const struct {
    int w, h, size;
  } kCases[] = {{16, 16, 16}, {5, 3, 16}, {16, 9, 16}, {1, 16, 16},
                {8, 8, 8},    {3, 8, 8},  {8, 1, 8}};
  // The two strides differ, so mixing them up shows. The destination is wider and one row taller
  // than the largest block, which leaves room to notice stray writes.
  constexpr int kSourceStride = 37, kDstStride = 24;
  for (const auto &c : kCases) {
    uint8_t source[kSourceStride * 16];
    for (uint8_t &v : source)
      v = RandomSample();
    uint8_t block[kDstStride * 17];
    memset(block, 7, sizeof(block));
    SwH264CopyBlockPadded(block, kDstStride, source, kSourceStride, c.w, c.h, c.size);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < kDstStride; ++x) {
        const bool inside = x < c.size && y < c.size;
        // Padding equals clamping the coordinates to the visible part. For 5x3 in 16, the sample
        // at x 9, y 7 must equal the source at x 4, y 2.
        const int expected =
            inside ? source[kSourceStride * (y < c.h ? y : c.h - 1) + (x < c.w ? x : c.w - 1)] : 7;
        ASSERT_EQ(expected, block[kDstStride * y + x])
            << c.w << "x" << c.h << " in " << c.size << " at " << x << ", " << y;
      }
  }
}

// Every partition size, between strides that differ; nothing written past the block.
TEST(SwH264Kernels, BlockCopyWritesOnlyTheBlock) {
  constexpr int kSourceStride = 37, kDstStride = 24;
  for (const int w : {8, 16})
    for (const int h : {8, 16}) {
      uint8_t source[kSourceStride * 16];
      for (uint8_t &v : source)
        v = RandomSample();
      // The row past the tallest block and the columns past its width stay 7 unless the copy
      // overruns.
      uint8_t block[kDstStride * 17];
      memset(block, 7, sizeof(block));
      SwH264CopyBlock(block, kDstStride, source, kSourceStride, w, h);
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < kDstStride; ++x)
          ASSERT_EQ(x < w && y < h ? source[kSourceStride * y + x] : 7, block[kDstStride * y + x])
              << w << "x" << h << " at " << x << ", " << y;
    }
}

// The standard's forward core transform, rows then columns, in 32 bits.
void ScalarForwardTransform(const uint8_t *source, int stride, const uint8_t *pred16,
                            int32_t out[16]) {
  int32_t rows[16];
  for (int y = 0; y < 4; ++y) {
    int32_t d[4];
    for (int x = 0; x < 4; ++x)
      d[x] = source[y * stride + x] - pred16[16 * y + x];
    // The weights of one output add up to at most 6 in magnitude, so two passes over differences
    // of up to 255 stay within 36 * 255 = 9180. The results therefore fit the 16-bit coefficients
    // they are compared with.
    rows[4 * y + 0] = d[0] + d[1] + d[2] + d[3];
    rows[4 * y + 1] = 2 * d[0] + d[1] - d[2] - 2 * d[3];
    rows[4 * y + 2] = d[0] - d[1] - d[2] + d[3];
    rows[4 * y + 3] = d[0] - 2 * d[1] + 2 * d[2] - d[3];
  }
  for (int x = 0; x < 4; ++x) {
    // The column pass steps through rows four entries at a time, so c[0], c[4], c[8] and c[12] are
    // one column.
    const int32_t *c = rows + x;
    out[x] = c[0] + c[4] + c[8] + c[12];
    out[4 + x] = 2 * c[0] + c[4] - c[8] - 2 * c[12];
    out[8 + x] = c[0] - c[4] - c[8] + c[12];
    out[12 + x] = c[0] - 2 * c[4] + 2 * c[8] - c[12];
  }
}

// Maps a raster position to its quantiser class: 0 when row and column are both even, 2 when both
// are odd, 1 otherwise. Position 5 is row 1, column 1, so class 2; position 10 is row 2, column 2,
// so class 0.
int ClassOf(int i) { return ((i >> 2) & 1) + (i & 1); }

TEST(SwH264Kernels, TransformAndQuantisationMatchTheScalarReference) {
  for (int kind = 0; kind < 4; ++kind)
    for (int trial = 0; trial < 50; ++trial) {
      // Four rows each, 20 bytes apart in the source and 16 in the prediction. That leaves room
      // for the second block of the pair, four columns to the right.
      uint8_t source[4 * 20], pred[64];
      // Kinds 1 and 2 give flat differences of +255 and -255, putting 16 * 255 = 4080 in the first
      // coefficient. Kind 3 mixes 0 and 255 sample by sample, which drives the other coefficients
      // high as well.
      for (uint8_t &v : source)
        v = kind == 0   ? RandomSample()
            : kind == 1 ? 255
            : kind == 2 ? 0
                        : (RandomSample() & 1) * 255;
      for (uint8_t &v : pred)
        v = kind == 0   ? RandomSample()
            : kind == 1 ? 0
            : kind == 2 ? 255
                        : (RandomSample() & 1) * 255;
      int32_t expected[16];
      ScalarForwardTransform(source, 20, pred, expected);
      int16_t coefficients[16];
      SwH264ForwardTransform4x4(source, 20, pred, coefficients);
      for (int i = 0; i < 16; ++i)
        ASSERT_EQ(expected[i], coefficients[i]) << "kind " << kind << " coefficient " << i;
      int32_t expected_right[16];
      // The pair must give the same results as two single transforms, the second one starting four
      // columns to the right.
      ScalarForwardTransform(source + 4, 20, pred + 4, expected_right);
      int16_t pair[2][16];
      SwH264ForwardTransformPair(source, 20, pred, pair[0], pair[1]);
      for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(expected[i], pair[0][i]) << "kind " << kind << " left pair coefficient " << i;
        ASSERT_EQ(expected_right[i], pair[1][i]) << "kind " << kind << " right coefficient " << i;
      }
      for (const int qp : {10, 17, 26, 39, 51})
        for (const bool intra : {false, true})
          for (const int first : {0, 1}) {
            SwH264QuantRecord quant;
            SwH264BuildQuant(&quant, qp, intra);
            int16_t levels[16];
            // With first at 1, position 0 is left out: its level must be 0 and it does not enter
            // the count.
            const int32_t count = SwH264QuantizeBlock(coefficients, levels, quant, first);
            int32_t expected_count = 0;
            bool within_zero = true;
            for (int i = 0; i < 16; ++i) {
              const int32_t c = expected[i], m = c < 0 ? -c : c;
              // The magnitude is quantised and the sign put back afterwards, so c and -c give
              // opposite levels. Shifting a negative product would round away from zero instead.
              int32_t level = (m * quant.mul[ClassOf(i)] + quant.rounding) >> 16;
              level = level > kMaxCodableLevel ? kMaxCodableLevel : level;
              if (i < first)
                level = 0;
              expected_count += level != 0;
              ASSERT_EQ(c < 0 ? -level : level, levels[i]) << "qp " << qp << " coefficient " << i;
              // This looks at the coefficients, not the levels. A magnitude equal to the limit
              // still counts as within it, and position 0 is ignored when first is 1.
              if (i >= first && m > quant.zero_limit[ClassOf(i)])
                within_zero = false;
            }
            EXPECT_EQ(expected_count, count);
            EXPECT_EQ(within_zero, SwH264BlockWithinLimit(coefficients, quant.zero_limit, first));
          }
    }
}

// Intra 4x4 decision: every direction the neighbours allow is tried, a later one wins only when
// strictly cheaper, and the predicted mode costs no penalty.
TEST(SwH264Kernels, Intra4DecisionTieOrder) {
  constexpr int kStride = 16;
  alignas(16) uint8_t area[8 * kStride];
  // Row 2, column 4 leaves room around the block for the row above, the four samples to its upper
  // right, the left column and the corner.
  uint8_t *block = area + 2 * kStride + 4;
  // Flat neighbours: every direction predicts 100, so every cost ties.
  memset(area, 100, sizeof(area));
  alignas(16) uint8_t source[64];
  memset(source, 100, sizeof(source));
  const uint32_t all = kAvailAbove | kAvailLeft | kAvailAboveLeft | kAvailAboveRight;
  // Mode 2 is also the predicted mode, so it costs 0 while the other directions cost the penalty
  // of 5.
  EXPECT_EQ((0 << 4) + 2, SwH264Intra4Decide(source, block, kStride, all, 2, 5)) << "DC first";
  // The predicted mode costs no penalty, so it wins against an equal SAD.
  memset(area, 100, sizeof(area));
  // DC is tried first and costs 5; mode 8 comes later at 0, which is strictly cheaper.
  EXPECT_EQ((0 << 4) + 8, SwH264Intra4Decide(source, block, kStride, all, 8, 5));
  // Without neighbours only DC (128) is tried.
  memset(area, 100, sizeof(area));
  // DC without neighbours is 128, which is 28 away from 100 in 16 samples: 448. Mode 0 is the
  // predicted one, so DC also pays 5, giving 453.
  EXPECT_EQ(((28 * 16 + 5) << 4) + 2, SwH264Intra4Decide(source, block, kStride, 0, 0, 5));
  // A vertical stripe pattern above: vertical predicts it exactly.
  memset(area, 100, sizeof(area));
  // The row above becomes 0, 30, 60, 90 and onwards, while the left column stays 100.
  for (int x = 0; x < 8; ++x)
    block[-kStride + x] = static_cast<uint8_t>(x * 30);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      source[16 * y + x] = static_cast<uint8_t>(x * 30);
  // DC is free of the penalty, but its value (180 + 400 + 4) >> 3 = 73 has a SAD of 584. Vertical
  // has SAD 0 and pays only 5.
  const int32_t decision = SwH264Intra4Decide(source, block, kStride, all, 2, 5);
  EXPECT_EQ(0, decision & 15);
  EXPECT_EQ(5, decision >> 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(x * 30, block[y * kStride + x]) << "the winner's prediction is left in place";
}

// The decision in plain code: the same order and rule, scalar SADs.
int32_t ScalarIntra4Decide(const uint8_t *source16, uint8_t *dst, int32_t stride,
                           uint32_t availability, int32_t predicted_mode, int32_t penalty) {
  // The three directions that reach across the corner need above, left and the corner itself.
  const uint32_t corner = kAvailAbove | kAvailLeft | kAvailAboveLeft;
  // The order of the entries is the tie rule, since an equal cost never replaces an earlier one.
  // kAvailAboveRight is in no entry: modes 3 and 7 are tried without it, and the predictor learns
  // of it through availability.
  const struct {
    int32_t mode;
    uint32_t needs;
  } order[9] = {{2, 0},           {0, kAvailAbove}, {3, kAvailAbove},
                {7, kAvailAbove}, {1, kAvailLeft},  {8, kAvailLeft},
                {4, corner},      {6, corner},      {5, corner}};
  // DC needs no neighbours, so at least one candidate is taken and best_block is set before it is
  // copied out.
  int32_t best = -1, best_cost = 0;
  uint8_t best_block[16];
  for (const auto &entry : order) {
    // Every needed bit must be present; a partial match is not enough.
    if ((availability & entry.needs) != entry.needs)
      continue;
    uint8_t candidate[16];
    // The candidate is packed with rows 4 bytes apart and kept off dst until the winner is known.
    PredictIntra4x4(dst - 1, dst - stride, dst - stride - 1, candidate, stride, 4,
                    static_cast<uint32_t>(entry.mode), availability);
    int32_t cost = entry.mode == predicted_mode ? 0 : penalty;
    // ScalarSad expects its second block at a step of 16, but the candidate's rows are 4 apart, so
    // each row is measured as a block of height 1.
    cost += ScalarSad(source16, 16, candidate, 4, 1) +
            ScalarSad(source16 + 16, 16, candidate + 4, 4, 1) +
            ScalarSad(source16 + 32, 16, candidate + 8, 4, 1) +
            ScalarSad(source16 + 48, 16, candidate + 12, 4, 1);
    if (best < 0 || cost < best_cost) {
      best = entry.mode;
      best_cost = cost;
      memcpy(best_block, candidate, 16);
    }
  }
  for (int y = 0; y < 4; ++y)
    memcpy(dst + y * stride, best_block + 4 * y, 4);
  // The mode fits the low four bits. Even with a penalty of 1 << 16 the cost stays under 70000, so
  // the shift does not overflow.
  return (best_cost << 4) + best;
}

// Random and extreme neighbours and sources under every availability: same decision, same
// prediction left in place. The first nine trials give the predicted mode a penalty no other
// direction overcomes, so each direction's prediction itself is compared.
TEST(SwH264Kernels, Intra4DecisionMatchesTheScalarReference) {
  constexpr int kStride = 16;
  for (int kind = 0; kind < 3; ++kind)
    for (uint32_t neighbours = 0; neighbours < 16; ++neighbours)
      for (int trial = 0; trial < 18; ++trial) {
        // The four low bits of the counter each switch one neighbour, which covers all 16
        // combinations, including a corner without its sides.
        const uint32_t availability =
            (neighbours & 1 ? kAvailAbove : 0) | (neighbours & 2 ? kAvailLeft : 0) |
            (neighbours & 4 ? kAvailAboveLeft : 0) | (neighbours & 8 ? kAvailAboveRight : 0);
        // The reference works in one copy and the kernel in the other, from identical neighbours.
        // Comparing the whole areas afterwards also reveals writes outside the 4x4 block.
        alignas(16) uint8_t area[2][8 * kStride];
        alignas(16) uint8_t source[64];
        for (uint8_t &v : area[0])
          v = kind == 0 ? RandomSample() : kind == 1 ? 0 : 255;
        for (uint8_t &v : source)
          v = kind == 0 ? RandomSample() : kind == 1 ? 255 : 0;
        memcpy(area[1], area[0], sizeof(area[0]));
        // Each of the nine modes is the predicted one twice. In the first round the penalty of
        // 65536 exceeds the largest SAD, 16 * 255 = 4080, so the predicted mode wins if its
        // neighbours are there. In the second round penalties of 9 to 17 let SAD and penalty
        // compete.
        const int32_t predicted = trial % 9, penalty = trial < 9 ? 1 << 16 : trial;
        const int32_t expected = ScalarIntra4Decide(source, area[0] + 2 * kStride + 4, kStride,
                                                    availability, predicted, penalty);
        EXPECT_EQ(expected, SwH264Intra4Decide(source, area[1] + 2 * kStride + 4, kStride,
                                               availability, predicted, penalty))
            << "kind " << kind << " availability " << availability << " trial " << trial;
        EXPECT_EQ(0, memcmp(area[0], area[1], sizeof(area[0]))) << "kind " << kind;
      }
}

// Intra 16x16 and chroma prediction against the decoder's predictors, every mode on every edge
// availability, random and extreme edges.
TEST(SwH264Kernels, IntraPredictionMatchesTheDecoder) {
  for (int kind = 0; kind < 3; ++kind)
    for (uint32_t availability = 0; availability < 4; ++availability)
      for (int trial = 0; trial < 10; ++trial) {
        // left: 16 luma then 8 Cb and 8 Cr; top likewise.
        // The decoder reads aligned edges and its left column at a step of 16.
        alignas(16) uint8_t top[32];
        uint8_t left[32], left_column[32 * 16], corner = 0;
        for (int i = 0; i < 32; ++i) {
          // Kinds 1 and 2 set left and top to opposite extremes. An average of both gives 128
          // while a single side gives 0 or 255, so a chroma block that picks the wrong side shows
          // up.
          left[i] = kind == 0 ? RandomSample() : kind == 1 ? 0 : 255;
          top[i] = kind == 0 ? RandomSample() : kind == 1 ? 255 : 0;
          left_column[16 * i] = left[i];
        }
        const bool has_top = availability & kAvailAbove, has_left = availability & kAvailLeft;
        // The kernel learns of a missing edge from a null pointer, the decoder from the
        // availability bits; both must describe the same case.
        const uint8_t *own_top = has_top ? top : nullptr, *own_left = has_left ? left : nullptr;
        const std::string where =
            "kind " + std::to_string(kind) + " availability " + std::to_string(availability);
        for (uint32_t mode = 0; mode < 3; ++mode) {
          // Vertical and horizontal need their edge, so those cases are skipped. DC runs for each
          // combination, including none.
          if ((mode == 0 && !has_top) || (mode == 1 && !has_left))
            continue;
          alignas(16) uint8_t expected[256];
          uint8_t actual[256];
          ASSERT_EQ(0, PredictIntra16x16(left_column, top, &corner, expected, 16, 16, mode,
                                         availability));
          SwH264PredictIntra16(actual, own_left, own_top, static_cast<int32_t>(mode));
          EXPECT_EQ(0, memcmp(expected, actual, 256)) << where << " luma mode " << mode;
        }
        for (uint32_t mode = 0; mode < 3; ++mode) {
          // Chroma numbers the directions differently: vertical is 2 here and needs the top edge,
          // and DC is 0.
          if ((mode == 2 && !has_top) || (mode == 1 && !has_left))
            continue;
          alignas(16) uint8_t expected[128] = {};
          uint8_t actual[128] = {};
          // The decoder predicts one plane per call, so Cb goes to columns 0-7 and Cr to columns
          // 8-15, as the kernel lays them out in one call. The left samples start at index 16 for
          // Cb and 24 for Cr, times the step of 16.
          for (int p = 0; p < 2; ++p)
            ASSERT_EQ(0, PredictIntraChroma(left_column + 16 * (16 + 8 * p), top + 16 + 8 * p,
                                            &corner, expected + 8 * p, 16, 16, mode, availability));
          SwH264PredictIntraChroma(actual, has_left ? left + 16 : nullptr,
                                   has_top ? top + 16 : nullptr, static_cast<int32_t>(mode));
          EXPECT_EQ(0, memcmp(expected, actual, 128)) << where << " chroma mode " << mode;
        }
      }
}

TEST(SwH264Kernels, ZigZagMatchesTheScanTable) {
  static const uint8_t kZigZag[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
  for (const int32_t first : {0, 1}) {
    int16_t raster[16];
    // All sixteen values differ, so a misplaced one is noticed. The two ends hold the 16-bit
    // limits, which must come through unchanged; position 1 holds -600 and position 14 holds 700.
    for (int i = 0; i < 16; ++i)
      raster[i] = static_cast<int16_t>(i == 0 ? -32768 : i == 15 ? 32767 : 100 * i - 700);
    int16_t scan[16];
    SwH264ZigZag4x4(raster, scan, first);
    // With first at 1 the scan starts at raster position 1 and moves down one place, so scan[0] is
    // raster[1] and 15 values are compared.
    for (int i = first; i < 16; ++i)
      EXPECT_EQ(raster[kZigZag[i]], scan[i - first]) << "first " << first << " position " << i;
  }
}

// Residual blocks written by the encoder and read back by the decoder's CAVLC reader: every
// count, every token table, sparse, dense, extreme and empty blocks.
TEST(SwH264Kernels, ResidualBlocksReadBackThroughTheDecoder) {
  static const uint8_t kZigZag[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
  // Each row pairs the nc given to the writer with the table selector given to the reader. Here nc
  // 0 and 1 go with selector 0, 2 and 3 with 1, 5 with 2, 9 with 3, and -1 with the
  // four-coefficient block.
  const struct {
    int32_t count;
    int32_t nc;
    int32_t selector;
  } kTables[] = {{4, -1, 4}, {15, 0, 0}, {15, 3, 1}, {16, 1, 0},
                 {16, 2, 1}, {16, 5, 2}, {16, 9, 3}};
  for (const auto &table : kTables)
    for (int kind = 0; kind < 5; ++kind)
      for (int trial = 0; trial < 30; ++trial) {
        int16_t scan[16] = {};
        for (int i = 0; i < table.count; ++i) {
          // The sign comes from a second draw, so it is not tied to the magnitude.
          const int r = RandomSample();
          const int sign = RandomSample() & 1 ? -1 : 1;
          // Sparse ones (trailing-ones paths), dense small levels, extremes, mixed, empty.
          const int magnitude = kind == 0   ? (r < 200 ? 0 : 1)
                                : kind == 1 ? r % 6
                                : kind == 2 ? (r & 1) * kMaxCodableLevel
                                : kind == 3 ? (r < 128 ? 0 : r * 8)
                                            : 0;
          // Kind 0 leaves about one coefficient in five at +1 or -1. Kind 3 gives zeros or
          // magnitudes from 128 * 8 = 1024 to 255 * 8 = 2040.
          scan[i] = static_cast<int16_t>(sign * magnitude);
        }
        alignas(4) uint8_t buffer[256] = {};
        SwH264BitWriter writer;
        // The writer may use only the first half of the zeroed buffer, so zeros follow whatever it
        // writes.
        writer.Init(buffer, buffer + 128);
        const int32_t total = SwH264WriteResidualBlock(&writer, scan, table.count, table.nc);
        // Taken before the flush, this is the length of the block itself, to be compared with what
        // the reader consumes.
        const int32_t bits = writer.BitCount();
        writer.Flush();
        ASSERT_EQ(0, writer.overflow);

        const std::string where = "count " + std::to_string(table.count) + " nc " +
                                  std::to_string(table.nc) + " kind " + std::to_string(kind);
        int16_t raster[16];
        int32_t read_total = 0, read_bits = 0;
        ASSERT_TRUE(ReadResidualBlockBack(buffer, table.selector, table.count, raster, &read_total,
                                          &read_bits))
            << where;
        // Equal lengths show that the reader stopped exactly where the writer did, which matching
        // coefficients alone would not prove.
        EXPECT_EQ(bits, read_bits) << where;
        int32_t expected_total = 0;
        for (int i = 0; i < table.count; ++i)
          expected_total += scan[i] != 0;
        ASSERT_EQ(expected_total, total) << where;
        ASSERT_EQ(expected_total, read_total) << where;
        for (int i = 0; i < table.count; ++i) {
          // The reader returns raster order. Four-coefficient blocks are compared index by index;
          // blocks of 15 lack the first coefficient, so their scan is shifted by one: i = 2 is
          // kZigZag[3], position 8.
          const int position = table.count == 4 ? i : kZigZag[i + (table.count == 15 ? 1 : 0)];
          ASSERT_EQ(scan[i], raster[position]) << where << " coefficient " << i;
        }
      }
}

} // namespace
