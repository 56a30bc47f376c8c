#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace talk_base {
namespace {

TEST(TextEncodingTest, UrlFormEncodeAndDecode) {
  struct Case {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"a b+c/d=e", "a+b%2Bc%2Fd%3De"},
      {"~'()-_.!*", "~'()-_.!*"},
      {"\xC3\xA9", "%C3%A9"},
      {"AZaz09", "AZaz09"},
      {"%&?#\n\x7F", "%25%26%3F%23%0A%7F"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.encoded, UrlFormEncode(c.text)) << c.text;
    std::string decoded;
    EXPECT_TRUE(UrlFormDecode(c.encoded, &decoded)) << c.encoded;
    EXPECT_EQ(c.text, decoded) << c.encoded;
  }
  // The text ends at its first zero byte.
  EXPECT_EQ("ab", UrlFormEncode(std::string("ab\0cd", 5)));
}

TEST(TextEncodingTest, UrlFormDecodeRejectsMalformedEscapes) {
  struct Case {
    const char *encoded;
    bool ok;
    std::string decoded;
  } cases[] = {
      {"%2f%2F", true, "//"},
      {"%", false, ""},
      {"a%4", false, "a"},
      {"ab%zz", false, "ab"},
      {"%4g", false, ""},
      {"x%%41", false, "x"},
      {"%00", true, std::string(1, '\0')},
  };
  for (const Case &c : cases) {
    std::string decoded = "stale";
    EXPECT_EQ(c.ok, UrlFormDecode(c.encoded, &decoded)) << c.encoded;
    EXPECT_EQ(c.decoded, decoded) << c.encoded;
  }
}

TEST(TextEncodingTest, EscapeChars) {
  struct Case {
    std::string source;
    size_t capacity;
    const char *escaped;
  } cases[] = {
      {"GET_http://h/a?b", 64, "GET_http%3a%2f%2fh%2fa%3fb"},
      {"100% sure. 42", 64, "100%25 sure. 42"},
      {"a\\b*c\"d<e>f|g", 64, "a%5cb%2ac%22d%3ce%3ef%7cg"},
      {std::string("a\0b", 3), 64, "a%00b"},
      {":", 3, ""},
      {":", 4, "%3a"},
      {"abc", 3, "ab"},
      {"a:", 4, "a"},
  };
  for (const Case &c : cases) {
    std::vector<char> dest(c.capacity, 'X');
    size_t written = EscapeChars(dest.data(), dest.size(), c.source.data(), c.source.size(),
                                 IllegalFileNameChars(), '%');
    EXPECT_EQ(std::string(c.escaped), std::string(dest.data())) << c.source;
    EXPECT_EQ(std::strlen(c.escaped), written) << c.source;
  }
  char untouched = 'X';
  EXPECT_EQ(0u, EscapeChars(&untouched, 0, "abc", 3, IllegalFileNameChars(), '%'));
  EXPECT_EQ('X', untouched);
}

TEST(TextEncodingTest, EscapeCharsWithThreeTimesTheSourceTakesItAll) {
  std::string source;
  for (int i = 0; i < 256; ++i)
    source += static_cast<char>(i);
  std::vector<char> dest(3 * source.size() + 1);
  size_t written = EscapeChars(dest.data(), dest.size(), source.data(), source.size(),
                               IllegalFileNameChars(), '%');
  // 256 bytes, of which 11 are escaped (zero, the nine illegal characters and "%").
  EXPECT_EQ(256u + 2 * 11, written);
}

TEST(TextEncodingTest, HexEncode) {
  EXPECT_EQ("", hex_encode("", 0));
  EXPECT_EQ("00ff7f80", hex_encode("\x00\xFF\x7F\x80", 4));
  struct Case {
    size_t capacity;
    const char *text;
    size_t written;
  } cases[] = {{1, "", 0}, {2, "", 0}, {3, "ab", 2}, {4, "ab", 2}, {7, "abcdef", 6}, {9, "abcdef", 6}};
  for (const Case &c : cases) {
    char dest[16];
    std::memset(dest, 'X', sizeof(dest));
    EXPECT_EQ(c.written, HexEncodeToBuffer(dest, c.capacity, "\xAB\xCD\xEF", 3)) << c.capacity;
    EXPECT_STREQ(c.text, dest) << c.capacity;
  }
  EXPECT_EQ('0', hex_encode_char(0));
  EXPECT_EQ('a', hex_encode_char(10));
  EXPECT_EQ('f', hex_encode_char(15));
  EXPECT_EQ('!', hex_encode_char(16));
  EXPECT_EQ('!', hex_encode_char(-1));
  EXPECT_EQ('5', hex_encode_char(0x105));
}

TEST(TextEncodingTest, HexDecode) {
  struct Case {
    const char *text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"", true, ""},
      {"00ff7F80", true, std::string("\x00\xFF\x7F\x80", 4)},
      {"abc", false, "\xAB"},
      {"0g", false, ""},
      {"12 34", false, "\x12"},
      {"-1", false, ""},
  };
  for (const Case &c : cases) {
    std::string bytes = "stale";
    EXPECT_EQ(c.ok, hex_decode(c.text, &bytes)) << c.text;
    EXPECT_EQ(c.bytes, bytes) << c.text;
  }
}

TEST(TextEncodingTest, SplitKeepsAndTokenizeDropsEmptyFields) {
  using Fields = std::vector<std::string>;
  struct Case {
    const char *source;
    Fields split;
    Fields tokens;
  } cases[] = {
      {"", {}, {}},
      {";", {"", ""}, {}},
      {"a;;b;", {"a", "", "b", ""}, {"a", "b"}},
      {";a", {"", "a"}, {"a"}},
      {"abc", {"abc"}, {"abc"}},
      {"turn:h:1;stun:h:2", {"turn:h:1", "stun:h:2"}, {"turn:h:1", "stun:h:2"}},
  };
  for (const Case &c : cases) {
    Fields fields = {"stale"};
    EXPECT_EQ(c.split.size(), split(c.source, ';', &fields)) << c.source;
    EXPECT_EQ(c.split, fields) << c.source;
    fields = {"stale"};
    EXPECT_EQ(c.tokens.size(), tokenize(c.source, ';', &fields)) << c.source;
    EXPECT_EQ(c.tokens, fields) << c.source;
  }
}

} // namespace
} // namespace talk_base
