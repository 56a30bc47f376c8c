/*
 * Checks the reader on complete, truncated and lost packets, then on output buffers of limited
 * capacity. Depacketize keeps one reader and one output buffer for all payloads of a case, since
 * FU-A fragments build up in both.
 */
#include "video/h264/nal/h264_rtp_depacketizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds every payload in turn and collects each unit ReadNal hands out.
std::vector<Bytes> Depacketize(const std::vector<Bytes>& payloads, int32_t capacity = 64) {
  H264RtpDepacketizer reader;
  reader.Reset();
  std::vector<Bytes> units;
  Bytes output(capacity);
  for (const Bytes& payload : payloads) {
    reader.Attach(payload.data(), static_cast<int32_t>(payload.size()));
    // One payload may yield several units, as STAP-A does, or none, as an unfinished FU-A fragment
    // does; 0 moves on to the next payload.
    for (int32_t n; (n = reader.ReadNal(output.data(), capacity)) != 0;) {
      // Nothing was consumed, so another call with the same capacity would return the same length
      // forever.
      if (n > capacity)
        return units;
      units.emplace_back(output.begin(), output.begin() + n);
    }
  }
  return units;
}

// In the three-payload FU-A case the fill position goes from 3 to 4 and the end fragment returns
// 5. In the truncated STAP-A case the second size is 5 but two bytes follow, so the first unit
// alone comes out.
TEST(H264RtpDepacketizerTest, RebuildsUnits) {
  struct Case {
    const char* name;
    std::vector<Bytes> payloads;
    std::vector<Bytes> units;
  } cases[] = {
      {"single unit", {{0x65, 0x88, 0x84, 0x00}}, {{0x65, 0x88, 0x84, 0x00}}},
      {"STAP-A",
       {{0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x03, 0x68, 0xCE, 0x38}},
       {{0x67, 0x42}, {0x68, 0xCE, 0x38}}},
      {"STAP-A truncated inside its second unit",
       {{0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x05, 0x68, 0xCE}},
       {{0x67, 0x42}}},
      {"FU-A in three payloads",
       {{0x7C, 0x85, 0xAA, 0xBB}, {0x7C, 0x05, 0xCC}, {0x7C, 0x45, 0xDD}},
       {{0x65, 0xAA, 0xBB, 0xCC, 0xDD}}},
      {"FU-A end fragment without its start is dropped", {{0x7C, 0x45, 0xDD}}, {}},
      {"FU-A middle and end without start, then a whole unit",
       {{0x7C, 0x05, 0xCC}, {0x7C, 0x45, 0xDD}, {0x7C, 0xC1, 0x11, 0x22}},
       {{0x61, 0x11, 0x22}}},
      {"FU-A start and end in one payload, twice",
       {{0x5C, 0xC1, 0x01}, {0x7C, 0xC5, 0x02, 0x03}},
       {{0x41, 0x01}, {0x65, 0x02, 0x03}}},
      {"FU-A whose end was lost restarts at the next start",
       {{0x7C, 0x85, 0xAA}, {0x7C, 0x85, 0xBB}, {0x7C, 0x45, 0xCC}},
       {{0x65, 0xBB, 0xCC}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Depacketize(c.payloads), c.units) << c.name;
}

TEST(H264RtpDepacketizerTest, TooSmallBufferConsumesNothing) {
  struct Case {
    const char* name;
    Bytes payload;
    int32_t capacity;
    int32_t expected;
  } cases[] = {
      {"single unit", {0x65, 0x01, 0x02, 0x03}, 3, 4},
      {"STAP-A unit equal to the capacity", {0x78, 0x00, 0x03, 0x67, 0x42, 0x00}, 3, 3},
      {"FU-A", {0x7C, 0xC5, 0x01, 0x02, 0x03}, 3, 4},
  };
  for (const Case& c : cases) {
    H264RtpDepacketizer reader;
    reader.Reset();
    reader.Attach(c.payload.data(), static_cast<int32_t>(c.payload.size()));
    Bytes small(c.capacity);
    EXPECT_EQ(reader.ReadNal(small.data(), c.capacity), c.expected) << c.name;
    // The FU-A retry can switch buffers because its payload has the start bit set, so the header
    // byte is written again. Its length is 1 + 3 = 4, one above the small capacity.
    Bytes large(64);
    EXPECT_EQ(reader.ReadNal(large.data(), 64), c.expected) << c.name << ": retried";
  }
}

}  // namespace
