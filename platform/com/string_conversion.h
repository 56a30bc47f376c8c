// The system's conversions between UTF-8 and wide text, with their buffer rules: a size of 0
// asks for the length needed, a buffer too small fails with 0, a length of -1 includes the
// terminator. Any thread.
#ifndef PLATFORM_COM_STRING_CONVERSION_H_
#define PLATFORM_COM_STRING_CONVERSION_H_

#include <cstdint>
#include <string>

constexpr unsigned int CP_UTF8 = 65001;

int WideCharToMultiByte(unsigned int code_page, uint32_t flags, const wchar_t *wide,
                        int wide_length, char *bytes, int byte_size, const char *default_char,
                        int *used_default);
int MultiByteToWideChar(unsigned int code_page, uint32_t flags, const char *bytes, int byte_length,
                        wchar_t *wide, int wide_size);

// Convenience forms for the stand-ins; invalid sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string &text);
std::string Utf8FromWide(const std::wstring &text);

#endif // PLATFORM_COM_STRING_CONVERSION_H_
