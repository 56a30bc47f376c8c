// An adapter that copies every byte read from or written to its stream into a second stream,
// the tap. A failing tap is written no more and never disturbs the tapped stream; the owner
// learns of it through GetTapResult. Owns both streams. One thread.
#ifndef BASE_STREAM_TAP_H_
#define BASE_STREAM_TAP_H_

#include <memory>

#include "base/stream_adapter_interface.h"

namespace talk_base {

class StreamTap : public StreamAdapterInterface {
public:
  // `tap` must not be null.
  StreamTap(StreamInterface *stream, StreamInterface *tap);

  StreamResult Read(void *buffer, size_t length, size_t *read, int *error) override;
  StreamResult Write(const void *data, size_t length, size_t *written, int *error) override;

  // Success until a write into the tap failed; then that result and its code.
  StreamResult GetTapResult(int *error) const;

private:
  void CopyToTap(const void *data, size_t length);

  // Destroyed before the adapter base deletes the tapped stream.
  std::unique_ptr<StreamInterface> tap_;
  StreamResult tap_result_ = SR_SUCCESS;
  int tap_error_ = 0;
};

} // namespace talk_base

#endif // BASE_STREAM_TAP_H_
