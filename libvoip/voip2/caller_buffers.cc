/*
 * Converts strings into the NUL-terminated forms that a C-style caller reads, never writing past
 * the given size.
 */
#include "libvoip/voip2/caller_buffers.h"

#include <algorithm>
#include <cstring>

namespace voip2 {

void CopyToCallerBuffer(const std::string &text, char *buffer, size_t size) {
  if (!buffer || size == 0)
    return;
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

char *NewPeerListBlock(const std::vector<std::string> &peers) {
  std::string block;
  for (const std::string &peer : peers) {
    // An empty id would add a lone NUL, which reads as the end of the list.
    if (peer.empty())
      continue;
    block += peer;
    block += '\0';
  }
  block += '\0';
  char *result = new char[block.size()];
  std::memcpy(result, block.data(), block.size());
  return result;
}

} // namespace voip2
