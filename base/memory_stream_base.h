// A stream over one block of memory that grows as it is written: reads and writes share one
// position, and the content stays readable after Close. One thread.
#ifndef BASE_MEMORY_STREAM_BASE_H_
#define BASE_MEMORY_STREAM_BASE_H_

#include "base/stream_interface.h"

namespace talk_base {

class MemoryStreamBase : public StreamInterface {
public:
  StreamState GetState() const override { return SS_OPEN; }
  StreamResult Read(void *buffer, size_t length, size_t *read, int *error) override;
  // Fills the room left before the capacity; only a write at the very end of the capacity
  // grows it (to the next 256 past the write, or double).
  StreamResult Write(const void *data, size_t length, size_t *written, int *error) override;
  void Close() override {}
  const void *ReadView(size_t *length) override;
  void ConsumeRead(size_t used) override;
  // Never past the content.
  bool Seek(size_t position) override;
  bool Tell(size_t *position) const override;
  bool GetSize(size_t *size) const override;
  bool GetReadable(size_t *size) const override;
  bool Reserve(size_t size) override;

  // Makes room for `size` bytes; on failure `*error` is 12 (out of memory) and the stream is
  // unchanged.
  virtual StreamResult GrowTo(size_t size, int *error) = 0;

protected:
  MemoryStreamBase() = default;

  // Invariant: position_ <= data_length_ <= capacity_.
  char *buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t data_length_ = 0;
  size_t position_ = 0;
};

} // namespace talk_base

#endif // BASE_MEMORY_STREAM_BASE_H_
