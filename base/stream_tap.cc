#include "base/stream_tap.h"

namespace talk_base {

StreamTap::StreamTap(StreamInterface *stream, StreamInterface *tap)
    : StreamAdapterInterface(stream, true), tap_(tap) {}

StreamResult StreamTap::Read(void *buffer, size_t length, size_t *read, int *error) {
  size_t count = 0;
  StreamResult result = StreamAdapterInterface::Read(buffer, length, &count, error);
  if (result == SR_SUCCESS)
    CopyToTap(buffer, count);
  if (read != nullptr && result == SR_SUCCESS)
    *read = count;
  return result;
}

StreamResult StreamTap::Write(const void *data, size_t length, size_t *written, int *error) {
  size_t count = 0;
  StreamResult result = StreamAdapterInterface::Write(data, length, &count, error);
  if (result == SR_SUCCESS)
    CopyToTap(data, count);
  if (written != nullptr && result == SR_SUCCESS)
    *written = count;
  return result;
}

StreamResult StreamTap::GetTapResult(int *error) const {
  if (error != nullptr)
    *error = tap_error_;
  return tap_result_;
}

void StreamTap::CopyToTap(const void *data, size_t length) {
  if (tap_result_ == SR_SUCCESS && length > 0)
    tap_result_ = tap_->WriteAll(data, length, nullptr, &tap_error_);
}

} // namespace talk_base
