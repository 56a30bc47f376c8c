#include "platform/com/string_conversion.h"

#include <cstring>

namespace {

void AppendUtf8(uint32_t code, std::string *out) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    code = 0xFFFD;
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

} // namespace

std::string Utf8FromWide(const std::wstring &text) {
  std::string out;
  for (wchar_t c : text)
    AppendUtf8(static_cast<uint32_t>(c), &out);
  return out;
}

std::wstring WideFromUtf8(const std::string &text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    uint32_t code = extra == 0   ? lead
                    : extra == 1 ? lead & 0x1F
                    : extra == 2 ? lead & 0x0F
                                 : lead & 0x07;
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      out.push_back(L'\xFFFD');
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(code));
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

int WideCharToMultiByte(unsigned int, uint32_t, const wchar_t *wide, int wide_length, char *bytes,
                        int byte_size, const char *, int *used_default) {
  if (used_default != nullptr)
    *used_default = 0;
  if (wide == nullptr || byte_size < 0)
    return 0;
  std::wstring text = wide_length < 0 ? std::wstring(wide) + L'\0'
                                      : std::wstring(wide, static_cast<size_t>(wide_length));
  const std::string converted = Utf8FromWide(text);
  if (byte_size == 0)
    return static_cast<int>(converted.size());
  if (bytes == nullptr || converted.size() > static_cast<size_t>(byte_size))
    return 0;
  std::memcpy(bytes, converted.data(), converted.size());
  return static_cast<int>(converted.size());
}

int MultiByteToWideChar(unsigned int, uint32_t, const char *bytes, int byte_length, wchar_t *wide,
                        int wide_size) {
  if (bytes == nullptr || wide_size < 0)
    return 0;
  std::string text = byte_length < 0 ? std::string(bytes) + '\0'
                                     : std::string(bytes, static_cast<size_t>(byte_length));
  const std::wstring converted = WideFromUtf8(text);
  if (wide_size == 0)
    return static_cast<int>(converted.size());
  if (wide == nullptr || converted.size() > static_cast<size_t>(wide_size))
    return 0;
  std::memcpy(wide, converted.data(), converted.size() * sizeof(wchar_t));
  return static_cast<int>(converted.size());
}
