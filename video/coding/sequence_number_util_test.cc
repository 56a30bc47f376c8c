#include "video/coding/sequence_number_util.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

TEST(SequenceNumberUtilTest, LatestSequenceNumber) {
  struct Case {
    int32_t a, b, latest;
  } cases[] = {
      {-1, -1, -1},
      {-1, 7, 7},
      {7, -1, 7},
      {3, 9, 9},
      {9, 3, 9},
      {65535, 0, 0},
      {0, 65535, 0},
      {254, 65281, 254},
      {255, 65281, 65281},
      {254, 65280, 65280},
      {30000, 40000, 40000},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LatestSequenceNumber(c.a, c.b), c.latest) << c.a << " " << c.b;
}

TEST(SequenceNumberUtilTest, LatestTimestamp) {
  struct Case {
    uint32_t a, b, latest;
  } cases[] = {
      {1, 2, 2},
      {0xffffffffu, 0, 0},
      {0, 0xffffffffu, 0},
      {0xffff0001u, 0xfffeu, 0xfffeu},
      {0xffff0000u, 0xfffeu, 0xffff0000u}, // not past the upper bound
      {0xffff0001u, 0xffffu, 0xffff0001u}, // not below the lower bound
      {90000, 93000, 93000},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LatestTimestamp(c.a, c.b), c.latest) << c.a << " " << c.b;
}

TEST(SequenceNumberUtilTest, SequenceNumberDiff) {
  struct Case {
    uint16_t a, b;
    int32_t diff;
  } cases[] = {
      {12, 10, 2},
      {10, 12, -2},
      {0, 65535, 1},
      {65535, 0, -1},
      {254, 65281, 509},
      {65281, 254, -509},
      {255, 65281, 255 - 65281},
      {1000, 200, 800},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SequenceNumberDiff(c.a, c.b), c.diff) << c.a << " " << c.b;
}

} // namespace
} // namespace webrtc
