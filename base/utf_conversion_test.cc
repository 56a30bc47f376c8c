#include "base/utf_conversion.h"

#include <gtest/gtest.h>

namespace talk_base {
namespace {

TEST(UtfConversionTest, Utf8ToUtf16) {
  struct Case {
    const char *name;
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ascii", "abc", L"abc"},
      {"two bytes", "\xC3\xA9", {wchar_t(0xE9)}},
      {"three bytes", "\xE2\x82\xAC", {wchar_t(0x20AC)}},
      {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", {wchar_t(0xD83D), wchar_t(0xDE00)}},
      {"embedded NUL", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"stray continuation byte", "a\x80z", {L'a', wchar_t(0xFFFD), L'z'}},
      {"truncated sequence", "\xE2\x82", {wchar_t(0xFFFD)}},
      {"truncated, then ascii", "\xE2\x82z", {wchar_t(0xFFFD), L'z'}},
      {"overlong slash", "\xC0\xAF", {wchar_t(0xFFFD), wchar_t(0xFFFD)}},
      {"encoded surrogate", "\xED\xA0\x80", {wchar_t(0xFFFD), wchar_t(0xFFFD), wchar_t(0xFFFD)}},
      {"above U+10FFFF",
       "\xF4\x90\x80\x80",
       {wchar_t(0xFFFD), wchar_t(0xFFFD), wchar_t(0xFFFD), wchar_t(0xFFFD)}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ToUtf16(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(ToUtf16(c.utf8.data(), c.utf8.size()), c.utf16) << c.name;
  }
}

TEST(UtfConversionTest, Utf16ToUtf8) {
  struct Case {
    const char *name;
    std::wstring utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {"empty", L"", ""},
      {"ascii", L"abc", "abc"},
      {"two bytes", {wchar_t(0x44F)}, "\xD1\x8F"},
      {"surrogate pair", {wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
      {"lone high surrogate", {wchar_t(0xD83D), L'x'}, "\xEF\xBF\xBDx"},
      {"lone low surrogate", {wchar_t(0xDE00)}, "\xEF\xBF\xBD"},
      {"high surrogate at the end", {L'x', wchar_t(0xD83D)}, "x\xEF\xBF\xBD"},
      {"a code point in one unit", {wchar_t(0x1F600)}, "\xF0\x9F\x98\x80"},
      {"beyond Unicode", {wchar_t(0x110000)}, "\xEF\xBF\xBD"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.name;
  }
}

TEST(UtfConversionTest, WellFormedTextSurvivesTheRoundTrip) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F"
                           "e \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
                           "\xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x91\x8B";
  EXPECT_EQ(ToUtf8(ToUtf16(text)), text);
}

} // namespace
} // namespace talk_base
