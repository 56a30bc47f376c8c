#include "audio/device/device_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace webrtc {

std::string WideToUtf8(const std::wstring &wide) {
  std::string utf8;
  for (wchar_t character : wide) {
    uint32_t code = uint32_t(character);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      code = 0xFFFD;
    if (code < 0x80) {
      utf8.push_back(char(code));
    } else if (code < 0x800) {
      utf8.push_back(char(0xC0 | (code >> 6)));
      utf8.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      utf8.push_back(char(0xE0 | (code >> 12)));
      utf8.push_back(char(0x80 | ((code >> 6) & 0x3F)));
      utf8.push_back(char(0x80 | (code & 0x3F)));
    } else {
      utf8.push_back(char(0xF0 | (code >> 18)));
      utf8.push_back(char(0x80 | ((code >> 12) & 0x3F)));
      utf8.push_back(char(0x80 | ((code >> 6) & 0x3F)));
      utf8.push_back(char(0x80 | (code & 0x3F)));
    }
  }
  return utf8;
}

void CopyToDeviceField(const std::string &utf8, char *field, size_t size) {
  if (size == 0)
    return;
  size_t length = std::min(utf8.size(), size - 1);
  // Step back over continuation bytes so that no character is cut in two.
  if (length < utf8.size()) {
    while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
      --length;
  }
  std::memcpy(field, utf8.data(), length);
  field[length] = '\0';
}

} // namespace webrtc
