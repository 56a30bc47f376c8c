/*
 * Checks each conversion of the identifier against fixed byte strings, with attention to the
 * difference between the '0' character and a zero byte.
 */
#include "libvoip/voip2/protocol/session_guid.h"

#include <gtest/gtest.h>

namespace im {
namespace {

TEST(SessionGuidTest, ZeroValueIsSixteenCharacterZeros) {
  SessionGuid guid;
  EXPECT_TRUE(guid.IsZero());
  EXPECT_EQ(guid.Bytes(), std::string(16, '0'));
  // '0' is 0x30, so each of the sixteen bytes prints as "30".
  EXPECT_EQ(guid.ToString(), "30303030303030303030303030303030");
  SessionGuid parsed;
  EXPECT_TRUE(parsed.FromString(guid.ToString()));
  EXPECT_TRUE(parsed.IsZero());
}

TEST(SessionGuidTest, FromStringTable) {
  struct Case {
    const char *text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"00000000000000000000000000000000", true, std::string(16, '\0')},
      {"", true, std::string(16, '\0')},
      {"ABCDEF", true, std::string("\xAB\xCD\xEF") + std::string(13, '\0')},
      {"0102030405060708090a0b0c0d0e0f10ffff", true,
       "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"},
  };
  for (const Case &c : cases) {
    SessionGuid guid;
    EXPECT_EQ(guid.FromString(c.text), c.ok) << c.text;
    EXPECT_EQ(guid.Bytes(), c.bytes) << c.text;
    // Even 32 zero digits do not give the zero value: they parse to 0x00 bytes, while IsZero looks
    // for 0x30.
    EXPECT_FALSE(guid.IsZero()) << c.text;
  }
  SessionGuid guid;
  guid.FromString("ABCDEF");
  EXPECT_EQ(guid.ToString(), "abcdef" + std::string(26, '0'));
}

TEST(SessionGuidTest, BadDigitStopsAfterTheBytesBeforeIt) {
  SessionGuid guid;
  EXPECT_FALSE(guid.FromString("12g4"));
  EXPECT_EQ(guid.data()[0], 0x12);
  // The second byte keeps the '0' from the constructor, because 'g' fails before that byte is
  // written.
  EXPECT_EQ(guid.data()[1], '0');
}

TEST(SessionGuidTest, FromNumericIdTable) {
  struct Case {
    const char *id;
    std::string bytes;
  } cases[] = {
      {"12345", "0000000000003039"}, {"12345@host", "0000000000003039"},
      {"", std::string(16, '0')},    {"@12", std::string(16, '0')},
      {"000", std::string(16, '0')}, {"18446744073709551615", "ffffffffffffffff"},
  };
  for (const Case &c : cases) {
    SessionGuid guid;
    // Puts 0xff in the first byte and 0x00 in the rest, so the check fails if FromNumericId leaves
    // an old byte in place, also for ids that read 0.
    guid.FromString("ff");
    guid.FromNumericId(c.id);
    EXPECT_EQ(guid.Bytes(), c.bytes) << c.id;
  }
  SessionGuid guid;
  guid.FromNumericId("12345");
  EXPECT_EQ(guid.ToString(), "303030303030303030303030"
                             "33303339");
}

TEST(SessionGuidTest, OrdersBytesUnsigned) {
  SessionGuid low, high;
  // As signed characters 0x80 would sort below 0x7f, so this pair tells the two orders apart.
  low.FromString("7f");
  high.FromString("80");
  EXPECT_TRUE(low < high);
  EXPECT_FALSE(high < low);
  EXPECT_NE(low, high);
}

TEST(SessionGuidTest, GenerateAndBytes) {
  SessionGuid a, b;
  ASSERT_TRUE(a.Generate());
  ASSERT_TRUE(b.Generate());
  EXPECT_NE(a, b);
  SessionGuid copy;
  EXPECT_TRUE(copy.FromBytes(a.Bytes().data(), 16));
  EXPECT_EQ(copy, a);
  EXPECT_FALSE(copy.FromBytes("short", 5));
  // The refused length must leave the earlier bytes as they were.
  EXPECT_EQ(copy, a);
}

} // namespace
} // namespace im
