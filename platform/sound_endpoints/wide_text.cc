#include "platform/sound_endpoints/wide_text.h"

#include <cstdint>

namespace sound_endpoints {

std::wstring WidenUtf8(const std::string &text) {
  std::wstring wide;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    uint32_t code = extra == 0   ? lead
                    : extra == 1 ? lead & 0x1F
                    : extra == 2 ? lead & 0x0F
                                 : lead & 0x07;
    bool valid = extra >= 0 && i + size_t(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      wide.push_back(L'\xFFFD');
      ++i;
      continue;
    }
    wide.push_back(wchar_t(code));
    i += size_t(extra) + 1;
  }
  return wide;
}

} // namespace sound_endpoints
