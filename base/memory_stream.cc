#include "base/memory_stream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace talk_base {

namespace {

// Larger requests are refused without asking the allocator.
constexpr size_t kMaxCapacity = std::numeric_limits<size_t>::max() / 4;

char *Aligned(char *block, size_t alignment) {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  return block + (alignment - address % alignment) % alignment;
}

} // namespace

MemoryStream::MemoryStream(const void *data, size_t length) {
  if (GrowTo(length, nullptr) != SR_SUCCESS)
    return;
  if (length > 0)
    std::memcpy(buffer_, data, length);
  data_length_ = length;
}

StreamResult MemoryStream::GrowTo(size_t size, int *error) {
  if (allocation_ && capacity_ >= size)
    return SR_SUCCESS;
  std::unique_ptr<char[]> allocation;
  if (size <= kMaxCapacity)
    allocation.reset(new (std::nothrow) char[size + kAlignment]);
  if (!allocation) {
    if (error != nullptr)
      *error = ENOMEM;
    return SR_ERROR;
  }
  char *buffer = Aligned(allocation.get(), kAlignment);
  if (data_length_ > 0)
    std::memcpy(buffer, buffer_, data_length_);
  allocation_ = std::move(allocation);
  buffer_ = buffer;
  capacity_ = size;
  return SR_SUCCESS;
}

} // namespace talk_base
