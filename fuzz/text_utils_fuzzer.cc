// Feeds arbitrary bytes to the text utilities: the wildcard match (first line the target, the
// rest the pattern), trimming, joining, and the UTF-8/UTF-16 conversions, whose round trip must
// keep well-formed text and always yield well-formed text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/string_utils.h"
#include "base/utf_conversion.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);

  const size_t newline = input.find('\n');
  const std::string target = input.substr(0, newline);
  const std::string pattern = newline == std::string::npos ? "" : input.substr(newline + 1);
  const bool matches = talk_base::string_match(target.c_str(), pattern.c_str());
  // Every pattern matches its own text (a star also stands for a literal star); "*" matches
  // anything.
  Check(talk_base::string_match(pattern.c_str(), pattern.c_str()));
  if (pattern == "*") {
    Check(matches);
  }

  const std::string trimmed = talk_base::string_trim(input);
  Check(trimmed.size() <= input.size());
  Check(input.find(trimmed) != std::string::npos);
  Check(talk_base::string_trim(trimmed) == trimmed);

  const std::vector<std::string> items = {target, pattern, trimmed};
  Check(talk_base::JoinStrings(items, ',').size() ==
        target.size() + pattern.size() + trimmed.size() + 2);

  const std::wstring utf16 = talk_base::ToUtf16(input);
  const std::string utf8 = talk_base::ToUtf8(utf16);
  // The output is well formed: it converts back and forth unchanged.
  Check(talk_base::ToUtf8(talk_base::ToUtf16(utf8)) == utf8);
  Check(talk_base::ToUtf16(utf8) == utf16);
  return 0;
}
