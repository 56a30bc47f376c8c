#include "base/text_encoding.h"

#include <cstring>

namespace talk_base {

namespace {

const char kUpperHexDigits[] = "0123456789ABCDEF";
const char kLowerHexDigits[] = "0123456789abcdef";

bool IsAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsFormSafe(unsigned char c) {
  return IsAsciiAlnum(c) || (c != '\0' && std::strchr("-_.!~*'()", c) != nullptr);
}

// The byte of the two digits at text[at], text[at + 1], or -1 when they are not two digits.
int HexPairValue(const std::string &text, size_t at) {
  if (at + 1 >= text.size())
    return -1;
  int high = HexDigitValue(text[at]);
  int low = HexDigitValue(text[at + 1]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

size_t SplitFields(const std::string &source, char delimiter, bool keep_empty,
                   std::vector<std::string> *fields) {
  fields->clear();
  if (source.empty())
    return 0;
  size_t field_start = 0;
  while (true) {
    size_t field_end = source.find(delimiter, field_start);
    size_t stop = field_end == std::string::npos ? source.size() : field_end;
    if (keep_empty || stop > field_start)
      fields->push_back(source.substr(field_start, stop - field_start));
    if (field_end == std::string::npos)
      break;
    field_start = field_end + 1;
  }
  return fields->size();
}

} // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string UrlFormEncode(const std::string &text) {
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\0')
      break;
    if (c == ' ') {
      encoded += '+';
    } else if (IsFormSafe(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kUpperHexDigits[c >> 4];
      encoded += kUpperHexDigits[c & 0x0F];
    }
  }
  return encoded;
}

bool UrlFormDecode(const std::string &text, std::string *decoded) {
  decoded->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      *decoded += ' ';
    } else if (c == '%') {
      int value = HexPairValue(text, i + 1);
      if (value < 0)
        return false;
      *decoded += static_cast<char>(value);
      i += 2;
    } else {
      *decoded += c;
    }
  }
  return true;
}

size_t EscapeChars(char *dest, size_t dest_capacity, const char *source, size_t source_length,
                   const char *illegal, char escape) {
  if (dest_capacity == 0)
    return 0;
  size_t written = 0;
  for (size_t i = 0; i < source_length && written + 1 < dest_capacity; ++i) {
    char c = source[i];
    // strchr finds the set's terminator for a zero byte, so a zero byte is always escaped.
    if (c == escape || std::strchr(illegal, c) != nullptr) {
      if (written + 3 >= dest_capacity)
        break;
      unsigned char value = static_cast<unsigned char>(c);
      dest[written++] = escape;
      dest[written++] = kLowerHexDigits[value >> 4];
      dest[written++] = kLowerHexDigits[value & 0x0F];
    } else {
      dest[written++] = c;
    }
  }
  dest[written] = '\0';
  return written;
}

const char *IllegalFileNameChars() { return "\\/:*?\"<>|"; }

size_t HexEncodeToBuffer(char *dest, size_t dest_capacity, const char *data, size_t length) {
  if (dest_capacity == 0)
    return 0;
  size_t count = (dest_capacity - 1) / 2;
  if (count > length)
    count = length;
  for (size_t i = 0; i < count; ++i) {
    unsigned char value = static_cast<unsigned char>(data[i]);
    dest[2 * i] = kLowerHexDigits[value >> 4];
    dest[2 * i + 1] = kLowerHexDigits[value & 0x0F];
  }
  dest[2 * count] = '\0';
  return 2 * count;
}

std::string hex_encode(const char *data, size_t length) {
  std::string text(2 * length + 1, '\0');
  size_t written = HexEncodeToBuffer(&text[0], text.size(), data, length);
  text.resize(written);
  return text;
}

char hex_encode_char(int value) {
  unsigned char byte = static_cast<unsigned char>(value);
  return byte < 16 ? kLowerHexDigits[byte] : '!';
}

bool hex_decode(const std::string &text, std::string *bytes) {
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int value = HexPairValue(text, i);
    if (value < 0)
      return false;
    *bytes += static_cast<char>(value);
  }
  return true;
}

size_t split(const std::string &source, char delimiter, std::vector<std::string> *fields) {
  return SplitFields(source, delimiter, true, fields);
}

size_t tokenize(const std::string &source, char delimiter, std::vector<std::string> *fields) {
  return SplitFields(source, delimiter, false, fields);
}

} // namespace talk_base
