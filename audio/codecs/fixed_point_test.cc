/*
 * Checks the two shift-count helpers against one table of zero, small values of both signs and the
 * values around the range edges, then applies each count to show that the value really lands in
 * the top range.
 */
#include "audio/codecs/fixed_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace webrtc {
namespace {

TEST(FixedPointTest, ShiftsBringEveryValueToTheTopOfItsRange) {
  struct Case {
    int32_t value;
    int normalising_shift;
    int redundant_sign_bits;
  } cases[] = {
      {0, 0, 31},
      {1, 30, 30},
      {-1, 31, 31}, // its magnitude's complement is 0: a loop on it would never end
      {-2, 30, 30},
      {0x3FFFFFFF, 1, 1},
      {0x40000000, 0, 0},
      {-0x40000000, 1, 1},
      {-0x40000001, 0, 0},
      {std::numeric_limits<int32_t>::max(), 0, 0},
      {std::numeric_limits<int32_t>::min(), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.normalising_shift, fixed_point::NormalisingShift(c.value));
    EXPECT_EQ(c.redundant_sign_bits, fixed_point::RedundantSignBits(c.value));
    // Zero stays zero under any shift, so only its counts are checked. The product is formed in 64
    // bits: -1 needs a factor of 2^31, which int32_t cannot hold, though the result -2^31 fits.
    if (c.value != 0) {
      // Shifted, the value lies in 2^30 .. 2^31 - 1 or -2^31 .. -2^30.
      const int64_t shifted = int64_t{c.value} * (int64_t{1} << c.normalising_shift);
      EXPECT_TRUE(shifted >= (int64_t{1} << 30) || shifted <= -(int64_t{1} << 30)) << shifted;
      EXPECT_TRUE(shifted <= std::numeric_limits<int32_t>::max() &&
                  shifted >= std::numeric_limits<int32_t>::min())
          << shifted;
    }
  }
}

} // namespace
} // namespace webrtc
