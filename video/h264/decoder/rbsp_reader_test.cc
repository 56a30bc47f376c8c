#include "video/h264/decoder/rbsp_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "video/h264/decoder/bitstream_composer.h"

namespace {

TEST(RbspReaderTest, ExpGolombValuesRoundTrip) {
  struct Case {
    uint32_t ue;
    int32_t se;
  };
  const Case cases[] = {
      {0, 0}, {1, 1}, {2, -1}, {7, 4}, {254, -127}, {65535, 40000}, {0xFFFFFFFEu, -0x7FFFFFFF}};
  for (const Case &c : cases) {
    BitstreamComposer composer;
    composer.U(8, 0x65); // unit header byte, skipped by the reads below
    composer.Ue(c.ue);
    composer.Se(c.se);
    composer.Trailing();
    std::vector<uint8_t> bytes = composer.Bytes();
    RbspReader reader;
    ResetReader(&reader, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(ReadBits(&reader, 8), 0x65u);
    uint32_t ue = 0;
    int32_t se = 0;
    ASSERT_EQ(ReadUe(&reader, &ue), 0u) << "ue " << c.ue;
    ASSERT_EQ(ReadSe(&reader, &se), 0u) << "se " << c.se;
    EXPECT_EQ(ue, c.ue);
    EXPECT_EQ(se, c.se);
    EXPECT_EQ(HasMoreRbspData(&reader), 0) << "ue " << c.ue;
  }
}

TEST(RbspReaderTest, ReadsPastTheEndFail) {
  uint8_t bytes[] = {0x00, 0x00};
  RbspReader reader;
  ResetReader(&reader, bytes, sizeof(bytes));
  uint32_t ue = 0;
  EXPECT_NE(ReadUe(&reader, &ue), 0u); // sixteen leading zeros and no terminating one
  ResetReader(&reader, bytes, sizeof(bytes));
  EXPECT_EQ(ReadBits(&reader, 17), 0xFFFFFFFFu);
  EXPECT_EQ(RemainingBits(&reader), 0u);
  EXPECT_NE(SkipBits(&reader, 1), 0);
}

// The inline short-code path against the checked reads on long runs of random codes, so that
// both paths meet every length and the last bytes of the payload.
TEST(RbspReaderTest, ShortCodesReadAsTheCheckedPathReadsThem) {
  std::mt19937 random(9);
  for (int trial = 0; trial < 200; ++trial) {
    BitstreamComposer composer;
    const int codes = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < codes; ++i) {
      const int zeros = static_cast<int>(random() % 20);
      const uint32_t ue = (1u << zeros) - 1 + (zeros ? random() % (1u << zeros) : 0);
      composer.Ue(ue);
    }
    composer.Trailing();
    std::vector<uint8_t> bytes = composer.Bytes();
    RbspReader fast, checked;
    ResetReader(&fast, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ResetReader(&checked, bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (int i = 0; i <= codes; ++i) { // one read past the codes hits the end
      if (i % 2) {
        uint32_t a = 0, b = 0;
        ASSERT_EQ(ReadUe(&fast, &a), ReadUeChecked(&checked, &b)) << trial << " code " << i;
        ASSERT_EQ(a, b) << trial << " code " << i;
      } else {
        int32_t a = 0, b = 0;
        ASSERT_EQ(ReadSe(&fast, &a), ReadSeChecked(&checked, &b)) << trial << " code " << i;
        ASSERT_EQ(a, b) << trial << " code " << i;
      }
      ASSERT_EQ(fast.bitsConsumed, checked.bitsConsumed) << trial << " code " << i;
      ASSERT_EQ(fast.cursor, checked.cursor) << trial << " code " << i;
      ASSERT_EQ(fast.bitOffset, checked.bitOffset) << trial << " code " << i;
    }
  }
}

} // namespace
