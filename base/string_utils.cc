#include "base/string_utils.h"

namespace talk_base {

std::string JoinStrings(const std::vector<std::string> &items, char separator) {
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      joined += separator;
    }
    joined += items[i];
  }
  return joined;
}

std::string string_trim(const std::string &text) {
  static const char kBlanks[] = " \n\r\t";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) {
    return std::string();
  }
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

namespace {

// Locale-independent, and defined for bytes above 0x7F, unlike toupper on a plain char.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetter(char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }

} // namespace

bool string_match(const char *target, const char *pattern) {
  // Greedy matching that, on a mismatch, lets the last star swallow one more character. Trying
  // every split after every star instead takes exponential time on patterns such as "*a*a*a*b".
  const char *star = nullptr;
  const char *star_target = nullptr;
  while (*target != '\0') {
    if (*pattern == '*') {
      star = ++pattern;
      star_target = target;
    } else if (*pattern != '\0' && SameLetter(*pattern, *target)) {
      ++pattern;
      ++target;
    } else if (star != nullptr) {
      pattern = star;
      target = ++star_target;
    } else {
      return false;
    }
  }
  while (*pattern == '*') {
    ++pattern;
  }
  return *pattern == '\0';
}

} // namespace talk_base
