// Endpoint ids and names in the platform's wide characters: UTF-8 widened one code point per
// character, a malformed byte read as U+FFFD. Any thread.
#ifndef PLATFORM_SOUND_ENDPOINTS_WIDE_TEXT_H_
#define PLATFORM_SOUND_ENDPOINTS_WIDE_TEXT_H_

#include <string>

namespace sound_endpoints {

std::wstring WidenUtf8(const std::string &text);

} // namespace sound_endpoints

#endif // PLATFORM_SOUND_ENDPOINTS_WIDE_TEXT_H_
