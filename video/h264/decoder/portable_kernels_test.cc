/*
 * Checks the interpolation, scaling and residual kernels with inputs whose results can be worked
 * out by hand: rejected arguments, constant pictures, a step edge and single-value residuals. Each
 * test builds its own buffers, so they are independent of one another.
 */
#include "video/h264/decoder/portable_kernels.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PortableKernelsTest, RejectionsWriteNothing) {
  uint8_t src[32 * 32];
  uint8_t dst[32 * 32];
  memset(src, 7, sizeof(src));
  memset(dst, 0xAA, sizeof(dst));
  const uint8_t *s = src + 2 * 32 + 2;
  EXPECT_EQ(InterpolateLumaBlock(s, 32, dst, 32, 4, 0, {4, 4}), kKernelOffsetOutOfRange);
  EXPECT_EQ(InterpolateLumaBlock(s, 32, dst, 32, 1, 1, {6, 4}), kKernelUnsupportedSize);
  EXPECT_EQ(InterpolateLumaBlock(nullptr, 32, dst, 32, 1, 1, {4, 4}), kKernelNullPointer);
  EXPECT_EQ(InterpolateChromaBlock(s, 32, dst, 32, 8, 0, {2, 2}), kKernelOffsetOutOfRange);
  EXPECT_EQ(InterpolateChromaBlock(s, 32, dst, 32, 1, 0, {3, 2}), kKernelUnsupportedSize);
  int16_t dc[16] = {0};
  EXPECT_EQ(TransformDequantLumaDc(dc, 52), kKernelQpOutOfRange);
  EXPECT_EQ(TransformDequantChromaDc(dc, -1), kKernelQpOutOfRange);
  EXPECT_EQ(DequantTransformAdd4x4(src, dc, nullptr, dst, 32, 32, 52, 1), kKernelQpOutOfRange);
  // The fill pattern shows whether a rejected call wrote to dst before returning.
  for (uint8_t byte : dst)
    ASSERT_EQ(byte, 0xAA);
}

TEST(PortableKernelsTest, FlatAreasStayFlat) {
  uint8_t src[32 * 32];
  memset(src, 100, sizeof(src));
  // Starting at row and column 8 keeps the filter inside the buffer: a 16x16 block reads positions
  // 6 to 26 of 32.
  const uint8_t *s = src + 8 * 32 + 8;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 4; ++dx) {
      uint8_t dst[16 * 16];
      ASSERT_EQ(InterpolateLumaBlock(s, 32, dst, 16, dx, dy, {16, 16}), kKernelOk);
      // The filter weights add up to a power of two that is shifted out again, so a constant must
      // survive at every fraction.
      for (uint8_t v : dst)
        ASSERT_EQ(v, 100) << dx << "," << dy;
    }
  for (int d = 0; d < 8; ++d) {
    uint8_t dst[8 * 8];
    ASSERT_EQ(InterpolateChromaBlock(s, 32, dst, 8, d, 7 - d, {8, 8}), kKernelOk);
    for (uint8_t v : dst)
      ASSERT_EQ(v, 100) << d;
  }
}

TEST(PortableKernelsTest, HalfSampleFilter) {
  // A step edge: the 6-tap filter (1, -5, 20, 20, -5, 1) / 32 between 0 and 64 gives 32, and
  // overshoots one sample further in.
  uint8_t src[8 * 16] = {0};
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x)
      src[y * 16 + x] = 64;
  uint8_t dst[4 * 4];
  // The block starts at column 6, two before the step. The sums are -4, 16, 36 and 31 times 64;
  // the first is clipped to 0, and the third gives (2304 + 16) >> 5 = 72.
  ASSERT_EQ(InterpolateLumaBlock(src + 2 * 16 + 6, 16, dst, 4, 2, 0, {4, 4}), kKernelOk);
  const uint8_t expected[4] = {0, 32, 72, 62};
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(dst[x], expected[x]) << x;
}

TEST(PortableKernelsTest, DcOnlyResidual) {
  uint8_t pred[4 * 4];
  memset(pred, 10, sizeof(pred));
  uint8_t dst[4 * 4];
  const int16_t dc = 64 * 5; // adds 5 to every sample
  // QP 20 has no effect here, because dc is taken as already scaled.
  ASSERT_EQ(DequantTransformAdd4x4(pred, nullptr, &dc, dst, 4, 4, 20, 0), kKernelOk);
  for (uint8_t v : dst)
    EXPECT_EQ(v, 15);
  // A single coefficient at QP 0 scaled by 10 and transformed: (10 + 32) >> 6 is 0 everywhere.
  int16_t coeffs[16] = {4};
  ASSERT_EQ(DequantTransformAdd4x4(pred, coeffs, nullptr, dst, 4, 4, 0, 1), kKernelOk);
  for (uint8_t v : dst)
    EXPECT_EQ(v, 11); // (40 + 32) >> 6
}

} // namespace
