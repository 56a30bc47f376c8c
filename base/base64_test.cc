#include "base/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace talk_base {
namespace {

TEST(Base64Test, EncodesTheRfc4648Vectors) {
  struct Case {
    const char *data;
    const char *encoded;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"abc", "YWJj"},
               {"ab", "YWI="},
               {"a", "YQ=="}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.encoded, Base64::Encode(c.data)) << c.data;
    std::string decoded = "stale";
    size_t used = 0;
    EXPECT_TRUE(Base64::Decode(c.encoded, Base64::DO_STRICT, &decoded, &used)) << c.encoded;
    EXPECT_EQ(c.data, decoded) << c.encoded;
    EXPECT_EQ(std::strlen(c.encoded), used) << c.encoded;
  }
}

TEST(Base64Test, RoundTripsEveryByteValue) {
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    bytes += static_cast<char>(255 - i);
  for (size_t length = 0; length <= bytes.size(); length += 37) {
    std::string data = bytes.substr(0, length), encoded, decoded;
    Base64::EncodeFromArray(data.data(), data.size(), &encoded);
    EXPECT_EQ((length + 2) / 3 * 4, encoded.size()) << length;
    EXPECT_TRUE(Base64::Decode(encoded, Base64::DO_STRICT, &decoded, nullptr)) << length;
    EXPECT_EQ(data, decoded) << length;
  }
}

TEST(Base64Test, DecodeFollowsItsFlags) {
  using B = Base64;
  struct Case {
    std::string encoded;
    int flags;
    bool ok;
    std::string decoded;
    size_t used;
  } cases[] = {
      {"YWI=", B::DO_STRICT, true, "ab", 4},
      {"YWI", B::DO_STRICT, false, "ab", 3},
      {"YW I=", B::DO_STRICT, false, "a", 2},
      {"YW I=", B::DO_PARSE_WHITE | B::DO_PAD_YES | B::DO_TERM_BUFFER, true, "ab", 5},
      {"YWJj\n", B::DO_STRICT, false, "abc", 4},
      {"YWJj\n", B::DO_PARSE_STRICT | B::DO_PAD_ANY | B::DO_TERM_CHAR, true, "abc", 4},
      {"YWJj\n", B::DO_PARSE_WHITE | B::DO_PAD_YES | B::DO_TERM_BUFFER, true, "abc", 5},
      {"YWI=\r\n", B::DO_PARSE_WHITE | B::DO_PAD_YES | B::DO_TERM_BUFFER, true, "ab", 6},
      {"YWI", B::DO_PARSE_STRICT | B::DO_PAD_ANY | B::DO_TERM_BUFFER, true, "ab", 3},
      // Padding that does not complete the quantum is given back: the position stops at it.
      {"YQ=", B::DO_PARSE_STRICT | B::DO_PAD_ANY | B::DO_TERM_BUFFER, false, "a", 2},
      {"YQ=", B::DO_PARSE_STRICT | B::DO_PAD_ANY | B::DO_TERM_CHAR, true, "a", 2},
      // "YR" leaves non-zero unused bits: not a character boundary.
      {"YR==", B::DO_STRICT, false, "a", 4},
      {"YR", B::DO_PARSE_STRICT | B::DO_PAD_ANY | B::DO_TERM_ANY, true, "a", 2},
      {"YWI=", B::DO_PARSE_STRICT | B::DO_PAD_NO | B::DO_TERM_BUFFER, false, "ab", 3},
      {"Y*W#J!j", B::DO_PARSE_ANY | B::DO_PAD_YES | B::DO_TERM_BUFFER, true, "abc", 7},
      {"Y*WJj", B::DO_PARSE_WHITE | B::DO_PAD_YES | B::DO_TERM_BUFFER, false, "", 1},
      {"=YWJj", B::DO_STRICT, false, "", 0},
      {"=YWJj", B::DO_PARSE_ANY | B::DO_PAD_YES | B::DO_TERM_BUFFER, true, "abc", 5},
      // A symbol after the padding ends the quantum unless anything goes.
      {"YQ==YWJj", B::DO_STRICT, false, "a", 4},
      {"YQ==YWJj", B::DO_PARSE_ANY | B::DO_PAD_ANY | B::DO_TERM_ANY, true,
       "a\x06\x16&", 8},
      {"YWJjZA===", B::DO_STRICT, false, "abcd", 8},
      {"", B::DO_STRICT, true, "", 0},
      {"\xFF\xFF", B::DO_STRICT, false, "", 0},
  };
  for (const Case &c : cases) {
    std::string decoded = "stale";
    size_t used = 99;
    EXPECT_EQ(c.ok, Base64::DecodeFromArray(c.encoded.data(), c.encoded.size(), c.flags, &decoded,
                                            &used))
        << c.encoded << " flags " << c.flags;
    EXPECT_EQ(c.decoded, decoded) << c.encoded << " flags " << c.flags;
    EXPECT_EQ(c.used, used) << c.encoded << " flags " << c.flags;
  }
}

} // namespace
} // namespace talk_base
