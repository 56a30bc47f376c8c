/*
 * Converts between UTF-8 and UTF-16 held in wide strings, one code point at a time: a decoding
 * step yields a code point and an append helper encodes it. Ill-formed input never stops a
 * conversion but becomes U+FFFD. Code points above U+FFFF are written as surrogate pairs even
 * where wchar_t has 32 bits.
 */
#include "base/utf_conversion.h"

#include <cstdint>

namespace talk_base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool InRange(uint8_t byte, uint8_t low, uint8_t high) { return byte >= low && byte <= high; }

// Decodes the well-formed sequence at utf8[*pos], or the maximal subpart of an ill-formed one as
// U+FFFD (Unicode table 3-7), and moves *pos past what it consumed.
char32_t DecodeUtf8(const uint8_t *utf8, size_t length, size_t *pos) {
  // The caller must ensure *pos < length. At least this byte is consumed, so the loop in ToUtf16
  // always advances.
  const uint8_t lead = utf8[*pos];
  ++*pos;
  if (lead < 0x80) {
    return lead;
  }
  int trail_count;
  uint8_t second_low = 0x80;
  uint8_t second_high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    trail_count = 1;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    trail_count = 2;
    if (lead == 0xE0) {
      second_low = 0xA0; // overlong
    } else if (lead == 0xED) {
      second_high = 0x9F; // surrogates
    }
  } else if (InRange(lead, 0xF0, 0xF4)) {
    trail_count = 3;
    if (lead == 0xF0) {
      second_low = 0x90; // overlong
    } else if (lead == 0xF4) {
      second_high = 0x8F; // above U+10FFFF
    }
  } else {
    // Reached by stray trail bytes 0x80 to 0xBF, by 0xC0 and 0xC1, which could only start overlong
    // forms, and by 0xF5 and above.
    return kReplacement;
  }
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or three
  // trail bytes.
  char32_t code_point = lead & (0x3F >> trail_count);
  for (int i = 0; i < trail_count; ++i) {
    const uint8_t low = i == 0 ? second_low : 0x80;
    const uint8_t high = i == 0 ? second_high : 0xBF;
    if (*pos >= length || !InRange(utf8[*pos], low, high)) {
      // The offending byte is not consumed, so it starts the next sequence: E2 82 41 gives U+FFFD
      // and then "A".
      return kReplacement;
    }
    code_point = (code_point << 6) | (utf8[*pos] & 0x3F);
    ++*pos;
  }
  return code_point;
}

void AppendUtf16(char32_t code_point, std::wstring *out) {
  if (code_point < 0x10000) {
    out->push_back(static_cast<wchar_t>(code_point));
    return;
  }
  // For U+1F600 this leaves 0xF600; its upper ten bits 0x3D give D83D and its lower ten bits 0x200
  // give DE00.
  code_point -= 0x10000;
  out->push_back(static_cast<wchar_t>(0xD800 + (code_point >> 10)));
  out->push_back(static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF)));
}

// Fills six bits per trail byte from the low end: U+20AC becomes E2 82 AC.
void AppendUtf8(char32_t code_point, std::string *out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

std::wstring ToUtf16(const char *utf8, size_t length) {
  std::wstring utf16;
  // No sequence yields more units than it has bytes, so this is enough: four bytes give at most a
  // pair.
  utf16.reserve(length);
  const auto *bytes = reinterpret_cast<const uint8_t *>(utf8);
  size_t pos = 0;
  while (pos < length) {
    AppendUtf16(DecodeUtf8(bytes, length, &pos), &utf16);
  }
  return utf16;
}

std::wstring ToUtf16(const std::string &utf8) { return ToUtf16(utf8.data(), utf8.size()); }

std::string ToUtf8(const wchar_t *utf16, size_t length) {
  std::string utf8;
  utf8.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    // wchar_t is signed on some platforms; negative values end up far above U+10FFFF.
    const uint32_t unit = static_cast<uint32_t>(utf16[i]);
    char32_t code_point = unit;
    // The bound is tested before the next unit is read, so a high surrogate at the end counts as
    // unpaired.
    if (IsHighSurrogate(unit) && i + 1 < length &&
        IsLowSurrogate(static_cast<uint32_t>(utf16[i + 1]))) {
      const uint32_t low = static_cast<uint32_t>(utf16[++i]);
      // Reverses AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
      code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || unit > 0x10FFFF) {
      code_point = kReplacement;
    }
    AppendUtf8(code_point, &utf8);
  }
  return utf8;
}

std::string ToUtf8(const std::wstring &utf16) { return ToUtf8(utf16.data(), utf16.size()); }

} // namespace talk_base
