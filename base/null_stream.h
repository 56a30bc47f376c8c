// A stream that swallows every write and has nothing to read. One thread.
#ifndef BASE_NULL_STREAM_H_
#define BASE_NULL_STREAM_H_

#include "base/stream_interface.h"

namespace talk_base {

class NullStream : public StreamInterface {
public:
  StreamState GetState() const override { return SS_OPEN; }
  // Always an error with code -1.
  StreamResult Read(void *buffer, size_t length, size_t *read, int *error) override;
  // Takes every byte and drops it.
  StreamResult Write(const void *data, size_t length, size_t *written, int *error) override;
  void Close() override {}
};

} // namespace talk_base

#endif // BASE_NULL_STREAM_H_
