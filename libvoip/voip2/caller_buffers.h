// Results that the engine interface hands back through the caller's memory: texts copied into
// fixed-size buffers, and the peer list block the caller frees. Any thread.
#ifndef LIBVOIP_VOIP2_CALLER_BUFFERS_H_
#define LIBVOIP_VOIP2_CALLER_BUFFERS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace voip2 {

// Copies `text` into a buffer of `size` bytes: at most size - 1 bytes, always terminated.
void CopyToCallerBuffer(const std::string &text, char *buffer, size_t size);

// One block holding every non-empty id followed by its NUL, and one more NUL at the end; the
// caller frees it with delete[].
char *NewPeerListBlock(const std::vector<std::string> &peers);

} // namespace voip2

#endif // LIBVOIP_VOIP2_CALLER_BUFFERS_H_
