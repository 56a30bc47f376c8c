#include "audio/device/device_text.h"

#include <cstring>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(DeviceTextTest, WideTextBecomesUtf8CutAtACharacterBoundary) {
  struct Case {
    const char *label;
    std::wstring wide;
    size_t field;
    std::string expected;
  } cases[] = {
      {"ascii fits", L"Speakers", 128, "Speakers"},
      {"two-byte cut", L"\u00e9\u00e9\u00e9", 6, "\xC3\xA9\xC3\xA9"},
      {"three-byte cut", L"a\u20ac", 4, "a"},
      {"four-byte fits", L"\U0001F3A4", 5, "\xF0\x9F\x8E\xA4"},
      {"four-byte cut", L"\U0001F3A4", 4, ""},
      {"lone surrogate", std::wstring(1, wchar_t(0xD800)), 8, "\xEF\xBF\xBD"},
      {"one byte field", L"x", 1, ""},
  };
  for (const Case &c : cases) {
    char field[16];
    std::memset(field, 'z', sizeof field);
    CopyToDeviceField(WideToUtf8(c.wide), field, c.field);
    EXPECT_EQ(c.expected, std::string(field)) << c.label;
  }
}

} // namespace
} // namespace webrtc
