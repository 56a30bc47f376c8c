/*
 * Joins server entries with ";" and splits them again. Nothing is escaped, so an entry that itself
 * holds a ";" comes back as two.
 */
#include "libvoip/voip2/protocol/server_list.h"

#include "base/text_encoding.h"

namespace voip2 {

std::string JoinServerList(const std::vector<std::string> &entries) {
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0)
      text += ';';
    text += entries[i];
  }
  return text;
}

std::vector<std::string> SplitServerList(const std::string &text) {
  std::vector<std::string> entries;
  talk_base::split(text, ';', &entries);
  return entries;
}

} // namespace voip2
