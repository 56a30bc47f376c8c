// A memory stream that owns its block: the content starts on a 16-byte boundary and the block
// at least doubles when a write meets its end. One thread.
#ifndef BASE_MEMORY_STREAM_H_
#define BASE_MEMORY_STREAM_H_

#include <memory>

#include "base/memory_stream_base.h"

namespace talk_base {

class MemoryStream : public MemoryStreamBase {
public:
  MemoryStream() = default;
  // A copy of the bytes, read from the start; the capacity is exactly `length`.
  MemoryStream(const void *data, size_t length);
  MemoryStream(const MemoryStream &) = delete;
  MemoryStream &operator=(const MemoryStream &) = delete;

  StreamResult GrowTo(size_t size, int *error) override;

private:
  static constexpr size_t kAlignment = 16;

  std::unique_ptr<char[]> allocation_;
};

} // namespace talk_base

#endif // BASE_MEMORY_STREAM_H_
