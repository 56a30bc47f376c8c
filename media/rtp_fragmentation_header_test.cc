/*
 * Runs each case on a fresh header: fills it, copies another table in or grows it, then compares
 * the whole result. Fill and Table translate between the header's four parallel arrays and a list
 * of Fragment, so one comparison covers the count and every column.
 */
#include "media/rtp_fragmentation_header.h"

#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

struct Fragment {
  uint32_t offset;
  uint32_t length;
  uint16_t time_diff;
  uint8_t payload_type;
  bool operator==(const Fragment &other) const {
    return offset == other.offset && length == other.length && time_diff == other.time_diff &&
           payload_type == other.payload_type;
  }
};

// Needs a fresh header: the table never shrinks, so filling a longer one would leave its tail
// entries in place. With no fragments the arrays stay null.
void Fill(RTPFragmentationHeader &header, const std::vector<Fragment> &fragments) {
  header.VerifyAndAllocateFragmentationHeader(static_cast<uint16_t>(fragments.size()));
  for (size_t i = 0; i < fragments.size(); ++i) {
    header.offsets[i] = fragments[i].offset;
    header.lengths[i] = fragments[i].length;
    header.time_diffs[i] = fragments[i].time_diff;
    header.payload_types[i] = fragments[i].payload_type;
  }
}

// Stops at fragment_count, so the null arrays of an empty header are not indexed.
std::vector<Fragment> Table(const RTPFragmentationHeader &header) {
  std::vector<Fragment> table;
  for (uint16_t i = 0; i < header.fragment_count; ++i) {
    table.push_back(
        {header.offsets[i], header.lengths[i], header.time_diffs[i], header.payload_types[i]});
  }
  return table;
}

TEST(RTPFragmentationHeaderTest, CopyAndGrowKeepTheTableTheyShould) {
  const std::vector<Fragment> three = {{0, 10, 0, 103}, {10, 20, 160, 0}, {30, 5, 320, 8}};
  const std::vector<Fragment> one = {{4, 6, 0, 9}};
  // An empty {} Fragment is all zeros, so growing one entry to 3 expects the old entry and two
  // zeroed ones. Copying sets the size exactly: three entries become one.
  struct Case {
    const char *name;
    std::vector<Fragment> start;
    std::vector<Fragment> other; // the table copied from
    bool copy;                   // CopyFrom(other), else grow to `grow`
    uint16_t grow;
    std::vector<Fragment> expected;
  } cases[] = {
      {"copy into empty", {}, three, true, 0, three},
      {"copy shrinks to the other's size", three, one, true, 0, one},
      {"copy of an empty table keeps the old one", three, {}, true, 0, three},
      {"grow keeps entries and zeroes the tail", one, {}, false, 3, {one[0], {}, {}}},
      {"grow to fewer entries changes nothing", three, {}, false, 2, three},
  };
  for (const Case &c : cases) {
    RTPFragmentationHeader header;
    Fill(header, c.start);
    if (c.copy) {
      RTPFragmentationHeader other;
      Fill(other, c.other);
      header.CopyFrom(other);
    } else {
      header.VerifyAndAllocateFragmentationHeader(c.grow);
    }
    EXPECT_EQ(Table(header), c.expected) << c.name;
  }
}

} // namespace
} // namespace webrtc
