/*
 * Walks whole byte streams with H264FindStartCode and compares the units found with the expected
 * lists. Split passes the unread rest of the stream to each call, so every step relies on the
 * pointer and length returned by the one before.
 */
#include "video/h264/nal/h264_find_start_code.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Iterates the way callers do and returns every unit found.
std::vector<Bytes> Split(const Bytes& stream) {
  std::vector<Bytes> units;
  const uint8_t* data = stream.data();
  int32_t remaining = static_cast<int32_t>(stream.size());
  for (;;) {
    int32_t length = 0;
    const uint8_t* unit = H264FindStartCode(data, remaining, &length);
    if (length == 0) {
      EXPECT_EQ(unit, data + remaining);
      return units;
    }
    units.emplace_back(unit, unit + length);
    // The distance counts from `data`, so skipped bytes and the start code are used up too. In the
    // first case 4 + 2 bytes go, leaving 4 that begin with the next start code.
    remaining -= static_cast<int32_t>(unit + length - data);
    data = unit + length;
  }
}

TEST(H264FindStartCodeTest, SplitsStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Bytes> units;
  } cases[] = {
      {"four- and three-byte start codes",
       {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x00, 0x01, 0x68},
       {{0x67, 0x42}, {0x68}}},
      {"no start code", {0x00, 0x00, 0x02, 0x11}, {}},
      {"trailing zeros stay with the unit", {0x00, 0x00, 0x01, 0x65, 0x11, 0x00, 0x00},
       {{0x65, 0x11, 0x00, 0x00}}},
      {"single zero before 01 is not a start code", {0x00, 0x01, 0x00, 0x00, 0x01, 0x09, 0x00, 0x01},
       {{0x09, 0x00, 0x01}}},
      {"start code at the very end", {0x11, 0x00, 0x00, 0x01}, {}},
      {"leading garbage", {0x12, 0x34, 0x00, 0x00, 0x01, 0x41}, {{0x41}}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Split(c.stream), c.units) << c.name;
}

}  // namespace
