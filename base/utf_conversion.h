// UTF-8 and UTF-16 conversion. Pure functions, any thread.
//
// A std::wstring holds one UTF-16 code unit per wchar_t on every platform, so lengths agree with
// the Windows build (a character outside the BMP takes two). Ill-formed input never fails: each
// maximal ill-formed subsequence becomes U+FFFD, as Unicode 15 section 3.9 recommends.
#ifndef BASE_UTF_CONVERSION_H_
#define BASE_UTF_CONVERSION_H_

#include <cstddef>
#include <string>

namespace talk_base {

std::wstring ToUtf16(const char *utf8, size_t length);
std::wstring ToUtf16(const std::string &utf8);

// A unit above 0xFFFF (as in a wide literal on Linux) is taken as the code point itself.
std::string ToUtf8(const wchar_t *utf16, size_t length);
std::string ToUtf8(const std::wstring &utf16);

} // namespace talk_base

#endif // BASE_UTF_CONVERSION_H_
