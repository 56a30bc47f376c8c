// Conversions between UTF-8 and Windows code page 1251 (Cyrillic) for the declension tables and
// the JavaScript side. Pure functions on any thread.
#ifndef NAMECASE_CP1251_H_
#define NAMECASE_CP1251_H_

#include <cstddef>
#include <string>

namespace namecase {

// Converts at most `length` bytes of UTF-8 (a zero byte ends the input early) into `destination`,
// which must hold `length` + 1 bytes, and ends it with a zero byte. Every character must be one
// that cp1251 has; anything else (a character outside the code page, a malformed, overlong or
// truncated sequence) fails. Returns 1 on success, 0 on failure.
int Utf8ToCp1251(const char *source, char *destination, size_t length);

// Converts zero-terminated cp1251 text to UTF-8; the one byte cp1251 leaves undefined (0x98) is
// dropped.
std::string Cp1251ToUtf8(const char *text);

// The code point of a cp1251 byte, 0 for the undefined byte 0x98.
char32_t Cp1251CodePoint(unsigned char byte);

// The cp1251 byte of a code point, or -1 when the code page lacks it.
int Cp1251Byte(char32_t code_point);

} // namespace namecase

#endif // NAMECASE_CP1251_H_
