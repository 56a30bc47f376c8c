/*
 * Checks the two conversions against each other for every non-zero byte value, then each against
 * fixed strings, with malformed and cut-off UTF-8 among the inputs. Convert wraps the buffer
 * handling for the UTF-8 direction and passes the exact length. Expected cp1251 text is written as
 * byte escapes, since its letters are not valid UTF-8.
 */
#include "namecase/cp1251.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace namecase {
namespace {

// Converts exactly the bytes of `utf8` from a heap block of that size, so that ASan sees any read
// past the given length.
bool Convert(const std::string &utf8, std::string *cp1251) {
  // No zero byte is added after the text, so the length argument alone must stop the conversion.
  std::unique_ptr<char[]> source(new char[utf8.size()]);
  std::memcpy(source.get(), utf8.data(), utf8.size());
  // A cp1251 character takes one byte and its UTF-8 form at least one, so the output and its zero
  // byte fit.
  std::unique_ptr<char[]> destination(new char[utf8.size() + 1]);
  const int ok = Utf8ToCp1251(source.get(), destination.get(), utf8.size());
  *cp1251 = destination.get();
  return ok == 1;
}

TEST(Cp1251Test, EveryDefinedByteRoundTrips) {
  // Starts at 1 because a zero byte would end the text.
  for (int byte = 1; byte < 256; ++byte) {
    const char text[2] = {static_cast<char>(byte), 0};
    const std::string utf8 = Cp1251ToUtf8(text);
    if (byte == 0x98) {
      EXPECT_EQ(utf8, "") << "the undefined byte is dropped";
      EXPECT_EQ(Cp1251CodePoint(0x98), 0u);
      continue;
    }
    std::string back;
    ASSERT_TRUE(Convert(utf8, &back)) << "byte " << byte;
    EXPECT_EQ(back, std::string(1, static_cast<char>(byte))) << "byte " << byte;
    EXPECT_EQ(Cp1251Byte(Cp1251CodePoint(static_cast<unsigned char>(byte))), byte);
  }
}

TEST(Cp1251Test, ConvertsFromUtf8) {
  struct Case {
    const char *what;
    std::string utf8;
    bool ok;
    std::string cp1251;
  };
  // Overlong forms fail although their bits decode: C0 AF gives 0x2F and E0 81 81 gives 0x41, both
  // below the smallest value for their length. The explicit size 6 keeps the zero byte and the
  // 0xFF after it in the input, so that row passes only if reading stops at the zero.
  const Case cases[] = {
      {"ASCII", "Ivan-2", true, "Ivan-2"},
      {"Russian capitals and small letters", "АЯая", true, "\xC0\xDF\xE0\xFF"},
      {"Ukrainian letters", "ЁёІіЇїЄєҐґ", true, "\xA8\xB8\xB2\xB3\xAF\xBF\xAA\xBA\xA5\xB4"},
      {"apostrophe in a name", "Мар’яна", true, "\xCC\xE0\xF0\x92\xFF\xED\xE0"},
      {"three-byte signs of the code page", "–—„“”…€№™", true,
       "\x96\x97\x84\x93\x94\x85\x88\xB9\x99"},
      {"Latin-1 signs the code page has", "\u00A0«»©°", true, "\xA0\xAB\xBB\xA9\xB0"},
      {"Latin-1 letter the code page lacks", "Jos\u00E9", false, ""},
      {"Latin-1 sign the code page lacks", "\u00BD", false, ""},
      {"a character beyond the code page", "\u4E2D", false, ""},
      {"a four-byte character", "\U0001F600", false, ""},
      {"truncated two-byte sequence", "Ив\xD0", false, ""},
      {"truncated three-byte sequence", "\xE2\x80", false, ""},
      {"continuation byte as lead", "\x80", false, ""},
      {"overlong form of a slash", "\xC0\xAF", false, ""},
      {"overlong three-byte form", "\xE0\x81\x81", false, ""},
      {"surrogate", "\xED\xA0\x80", false, ""},
      {"bad continuation byte", "\xD0\x41", false, ""},
      {"a zero byte ends the input", std::string("Ив\0\xFF", 6), true, "\xC8\xE2"},
      {"empty", "", true, ""},
  };
  for (const Case &c : cases) {
    std::string cp1251;
    EXPECT_EQ(Convert(c.utf8, &cp1251), c.ok) << c.what;
    // A failed conversion leaves the characters converted so far in the buffer, so its text is not
    // compared.
    if (c.ok) {
      EXPECT_EQ(cp1251, c.cp1251) << c.what;
    }
  }
}

TEST(Cp1251Test, ReadsNoFurtherThanTheGivenLength) {
  // The length cuts a two-byte letter in half: the rest of the buffer must not be read.
  const std::string utf8 = "Ия";
  std::unique_ptr<char[]> destination(new char[4]);
  // With 3 bytes И converts, but the lead byte of я lacks its second byte and the whole call
  // fails.
  EXPECT_EQ(Utf8ToCp1251(utf8.data(), destination.get(), 3), 0);
  EXPECT_EQ(Utf8ToCp1251(utf8.data(), destination.get(), 2), 1);
  EXPECT_STREQ(destination.get(), "\xC8");
}

TEST(Cp1251Test, ConvertsToUtf8) {
  EXPECT_EQ(Cp1251ToUtf8("\xCC\xE0\xF0\x92\xFF\xED\xE0"), "Мар’яна");
  // The ! after 0x98 shows that a dropped byte does not end the text.
  EXPECT_EQ(Cp1251ToUtf8("\x88\xB9\x99\x98!"), "€№™!");
  EXPECT_EQ(Cp1251ToUtf8(""), "");
}

} // namespace
} // namespace namecase
