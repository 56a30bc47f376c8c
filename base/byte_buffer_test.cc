#include "base/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace talk_base {
namespace {

std::string Unread(const ByteBuffer &buffer) { return std::string(buffer.Data(), buffer.Length()); }

TEST(ByteBufferTest, WritesIntegersInTheChosenOrder) {
  struct Case {
    int order;
    const char *expected;
  } cases[] = {
      {ByteBuffer::ORDER_NETWORK, "\x12\x34\xA1\xB2\xC3\xD4\x7F"},
      {ByteBuffer::ORDER_HOST, "\x34\x12\xD4\xC3\xB2\xA1\x7F"},
  };
  for (const Case &c : cases) {
    ByteBuffer buffer(c.order);
    buffer.WriteUInt16(0x1234);
    buffer.WriteUInt32(0xA1B2C3D4);
    buffer.WriteUInt8(0x7F);
    EXPECT_EQ(std::string(c.expected, 7), Unread(buffer)) << "order " << c.order;

    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint8_t u8 = 0;
    ASSERT_TRUE(buffer.ReadUInt16(&u16));
    ASSERT_TRUE(buffer.ReadUInt32(&u32));
    ASSERT_TRUE(buffer.ReadUInt8(&u8));
    EXPECT_EQ(0x1234, u16) << "order " << c.order;
    EXPECT_EQ(0xA1B2C3D4u, u32) << "order " << c.order;
    EXPECT_EQ(0x7F, u8) << "order " << c.order;
    EXPECT_EQ(0u, buffer.Length());
  }
}

// Every read past the end fails and leaves the read position where it was.
TEST(ByteBufferTest, ReadsPastTheEndFailAndConsumeNothing) {
  const char three[] = {1, 2, 3};
  ByteBuffer buffer(three, sizeof(three));
  uint32_t u32 = 0xDEADBEEF;
  uint16_t u16 = 0;
  uint8_t u8 = 0;
  char bytes[4] = {};
  std::string text = "x";

  EXPECT_FALSE(buffer.ReadUInt32(&u32));
  EXPECT_EQ(0xDEADBEEFu, u32);
  EXPECT_FALSE(buffer.ReadBytes(bytes, 4));
  EXPECT_FALSE(buffer.ReadString(&text, 4));
  EXPECT_EQ("x", text);
  EXPECT_FALSE(buffer.Consume(4));
  EXPECT_EQ(3u, buffer.Length());

  EXPECT_FALSE(buffer.ReadUInt8(nullptr));
  EXPECT_FALSE(buffer.ReadUInt16(nullptr));
  EXPECT_FALSE(buffer.ReadUInt32(nullptr));
  EXPECT_FALSE(buffer.ReadString(nullptr, 1));
  EXPECT_FALSE(buffer.ReadBytes(nullptr, 1));
  EXPECT_EQ(3u, buffer.Length());

  ASSERT_TRUE(buffer.ReadUInt16(&u16));
  EXPECT_EQ(0x0102, u16);
  EXPECT_FALSE(buffer.ReadUInt16(&u16));
  ASSERT_TRUE(buffer.ReadString(&text, 1));
  EXPECT_EQ(std::string("x\x03"), text);
  EXPECT_FALSE(buffer.ReadUInt8(&u8));
  EXPECT_TRUE(buffer.ReadBytes(bytes, 0));
  EXPECT_TRUE(buffer.Consume(0));
}

TEST(ByteBufferTest, ConstructedOverBytesHoldsACopy) {
  char source[] = "abcdef";
  ByteBuffer buffer(source, 6);
  source[0] = 'X';
  EXPECT_EQ("abcdef", Unread(buffer));
  EXPECT_EQ(6u, buffer.Capacity());
  ASSERT_TRUE(buffer.Consume(2));
  EXPECT_EQ("cdef", Unread(buffer));
  EXPECT_EQ(4u, buffer.Capacity());

  ByteBuffer empty(nullptr, 8);
  EXPECT_EQ(0u, empty.Length());
  EXPECT_EQ(8u, empty.Capacity());
  EXPECT_EQ(ByteBuffer::ORDER_NETWORK, empty.Order());
}

TEST(ByteBufferTest, GrowsByHalfOrToTheNeededSize) {
  struct Case {
    size_t written;
    size_t capacity;
  } cases[] = {{4096, 4096}, {5000, 6144}, {7000, 7000}};
  for (const Case &c : cases) {
    ByteBuffer buffer;
    buffer.WriteString(std::string(c.written, 'z'));
    EXPECT_EQ(c.written, buffer.Length()) << c.written;
    EXPECT_EQ(c.capacity, buffer.Capacity()) << c.written;
    EXPECT_EQ(std::string(c.written, 'z'), Unread(buffer)) << c.written;
  }
}

TEST(ByteBufferTest, GrowthDropsConsumedBytes) {
  ByteBuffer buffer(nullptr, 16);
  buffer.WriteString("0123456789abcdef");
  std::string head;
  ASSERT_TRUE(buffer.ReadString(&head, 10));
  buffer.WriteString("XYZ");
  // 6 unread + 3 new do not fit the 6 bytes left: the array is replaced by one of exactly 9
  // bytes (not larger than the old array, so no growth margin) and the read position is 0.
  EXPECT_EQ("abcdefXYZ", Unread(buffer));
  EXPECT_EQ(9u, buffer.Capacity());
  buffer.WriteString(std::string(10, 'q'));
  EXPECT_EQ(19u, buffer.Capacity());
}

TEST(ByteBufferTest, ResizeShrinksAndKeepsWhatFits) {
  ByteBuffer buffer;
  buffer.WriteString("hello world");
  ASSERT_TRUE(buffer.Consume(6));
  buffer.Resize(3);
  EXPECT_EQ("wor", Unread(buffer));
  EXPECT_EQ(3u, buffer.Capacity());
  buffer.WriteUInt8('!');
  EXPECT_EQ("wor!", Unread(buffer));
}

TEST(ByteBufferTest, EmptyArrayGrowsOnFirstWrite) {
  ByteBuffer buffer(nullptr, 0);
  EXPECT_EQ(0u, buffer.Capacity());
  buffer.WriteUInt32(1);
  EXPECT_EQ(std::string("\0\0\0\1", 4), Unread(buffer));
}

} // namespace
} // namespace talk_base
