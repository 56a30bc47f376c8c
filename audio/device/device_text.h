// Device names and ids as the module hands them out: UTF-8 in a fixed field, cut at a character
// boundary and always terminated. Pure functions, any thread.
#ifndef AUDIO_DEVICE_DEVICE_TEXT_H_
#define AUDIO_DEVICE_DEVICE_TEXT_H_

#include <cstddef>
#include <string>

namespace webrtc {

// Code points above U+10FFFF and lone surrogates become U+FFFD.
std::string WideToUtf8(const std::wstring &wide);
// Copies `utf8` into `field` of `size` bytes: whole characters only, then a terminator.
void CopyToDeviceField(const std::string &utf8, char *field, size_t size);

} // namespace webrtc

#endif // AUDIO_DEVICE_DEVICE_TEXT_H_
