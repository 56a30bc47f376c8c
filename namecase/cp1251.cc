#include "namecase/cp1251.h"

#include <cstdint>

namespace namecase {
namespace {

// Code points of the bytes 0x80 to 0xBF of the published cp1251 code page; 0xC0 to 0xFF are
// U+0410 to U+044F in order.
constexpr char16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};

constexpr char32_t kFirstCyrillicLetter = 0x0410; // А at byte 0xC0
constexpr char32_t kLastCyrillicLetter = 0x044F;  // я at byte 0xFF

// Reads one UTF-8 sequence starting at `in[*pos]` (below `end`); returns the code point or -1
// when the sequence is malformed, overlong, a surrogate, beyond U+FFFF or cut short.
int32_t ReadCodePoint(const unsigned char *in, size_t end, size_t *pos) {
  const unsigned char lead = in[*pos];
  size_t extra;
  int32_t code;
  int32_t smallest;
  if (lead < 0x80) {
    ++*pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, smallest = 0x800;
  } else {
    return -1; // a continuation byte as lead, or a four-byte sequence: nothing cp1251 has
  }
  if (end - *pos <= extra)
    return -1;
  for (size_t i = 1; i <= extra; ++i) {
    const unsigned char next = in[*pos + i];
    if ((next & 0xC0) != 0x80)
      return -1;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < smallest || (code >= 0xD800 && code <= 0xDFFF))
    return -1;
  *pos += extra + 1;
  return code;
}

void AppendUtf8(char32_t code, std::string *out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

} // namespace

char32_t Cp1251CodePoint(unsigned char byte) {
  if (byte < 0x80)
    return byte;
  if (byte >= 0xC0)
    return kFirstCyrillicLetter + (byte - 0xC0);
  return kUpperHalf[byte - 0x80];
}

int Cp1251Byte(char32_t code_point) {
  if (code_point < 0x80)
    return static_cast<int>(code_point);
  if (code_point >= kFirstCyrillicLetter && code_point <= kLastCyrillicLetter)
    return static_cast<int>(code_point - kFirstCyrillicLetter + 0xC0);
  for (int i = 0; i < 64; ++i) {
    if (kUpperHalf[i] != 0 && kUpperHalf[i] == code_point)
      return 0x80 + i;
  }
  return -1;
}

int Utf8ToCp1251(const char *source, char *destination, size_t length) {
  const auto *in = reinterpret_cast<const unsigned char *>(source);
  size_t pos = 0;
  size_t written = 0;
  while (pos < length && in[pos] != 0) {
    const int32_t code = ReadCodePoint(in, length, &pos);
    const int byte = code < 0 ? -1 : Cp1251Byte(static_cast<char32_t>(code));
    if (byte < 0) {
      destination[written] = '\0';
      return 0;
    }
    destination[written++] = static_cast<char>(byte);
  }
  destination[written] = '\0';
  return 1;
}

std::string Cp1251ToUtf8(const char *text) {
  std::string out;
  for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    const char32_t code = Cp1251CodePoint(*p);
    if (code != 0)
      AppendUtf8(code, &out);
  }
  return out;
}

} // namespace namecase
