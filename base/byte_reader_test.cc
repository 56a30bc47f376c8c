#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/byte_order.h"

namespace webrtc {
namespace {

TEST(ByteOrderTest, StoresAndLoadsInBothOrders) {
  struct Case {
    const char *name;
    uint32_t value;
    int size;
    bool big;
    uint8_t bytes[4];
  };
  const Case cases[] = {
      {"big 16", 0xA1B2, 2, true, {0xA1, 0xB2}},
      {"big 24", 0xA1B2C3, 3, true, {0xA1, 0xB2, 0xC3}},
      {"big 32", 0xA1B2C3D4, 4, true, {0xA1, 0xB2, 0xC3, 0xD4}},
      {"little 16", 0xA1B2, 2, false, {0xB2, 0xA1}},
      {"little 32", 0xA1B2C3D4, 4, false, {0xD4, 0xC3, 0xB2, 0xA1}},
  };
  for (const Case &c : cases) {
    uint8_t stored[5] = {0, 0, 0, 0, 0x55};
    uint32_t loaded = 0;
    switch (c.size * (c.big ? 1 : -1)) {
    case 2:
      StoreBigEndian16(stored, static_cast<uint16_t>(c.value));
      loaded = LoadBigEndian16(c.bytes);
      break;
    case 3:
      StoreBigEndian24(stored, c.value);
      loaded = LoadBigEndian24(c.bytes);
      break;
    case 4:
      StoreBigEndian32(stored, c.value);
      loaded = LoadBigEndian32(c.bytes);
      break;
    case -2:
      StoreLittleEndian16(stored, static_cast<uint16_t>(c.value));
      loaded = LoadLittleEndian16(c.bytes);
      break;
    case -4:
      StoreLittleEndian32(stored, c.value);
      loaded = LoadLittleEndian32(c.bytes);
      break;
    }
    EXPECT_EQ(c.value, loaded) << c.name;
    for (int i = 0; i < c.size; ++i)
      EXPECT_EQ(c.bytes[i], stored[i]) << c.name << " byte " << i;
    EXPECT_EQ(0x55, stored[4]) << c.name << ": wrote past its size";
  }
}

// A read that would pass the end fails and leaves the position where it was.
TEST(ByteReaderTest, ReadsStopAtTheEnd) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  ByteReader reader(bytes, sizeof(bytes));
  uint32_t word = 0;
  ASSERT_TRUE(reader.ReadUInt32(&word));
  EXPECT_EQ(0x01020304u, word);
  EXPECT_FALSE(reader.ReadUInt32(&word));
  EXPECT_EQ(4u, reader.Position());
  ByteReader part(nullptr, 0);
  EXPECT_FALSE(reader.Split(4, &part));
  ASSERT_TRUE(reader.Split(2, &part));
  uint16_t half = 0;
  ASSERT_TRUE(part.ReadUInt16(&half));
  EXPECT_EQ(0x0506, half);
  EXPECT_FALSE(part.Skip(1));
  uint8_t last = 0;
  ASSERT_TRUE(reader.PeekUInt8(&last));
  EXPECT_EQ(0x07, last);
  EXPECT_FALSE(reader.ReadUInt24(&word));
  EXPECT_TRUE(reader.Skip(1));
  EXPECT_EQ(0u, reader.Remaining());
  EXPECT_FALSE(reader.PeekUInt8(&last));

  ByteReader empty(nullptr, 5);
  EXPECT_EQ(0u, empty.Remaining());
}

} // namespace
} // namespace webrtc
