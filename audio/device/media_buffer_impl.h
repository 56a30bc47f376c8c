// The byte buffer the voice-capture DMO writes its output into. Reference-counted; the count is
// atomic because the DMO may take references of its own. Used by the recording thread.
#ifndef AUDIO_DEVICE_MEDIA_BUFFER_IMPL_H_
#define AUDIO_DEVICE_MEDIA_BUFFER_IMPL_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core_audio/media_object_api.h"

namespace webrtc {

class MediaBufferImpl : public IMediaBuffer {
public:
  // One reference, held by the caller; length 0.
  explicit MediaBufferImpl(uint32_t capacity);

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT SetLength(uint32_t length) override;
  HRESULT GetMaxLength(uint32_t *length) override;
  HRESULT GetBufferAndLength(uint8_t **data, uint32_t *length) override;

private:
  ~MediaBufferImpl() override = default;

  const std::unique_ptr<uint8_t[]> data_;
  uint32_t length_ = 0;
  const uint32_t capacity_;
  std::atomic<int32_t> references_{1};
};

} // namespace webrtc

#endif // AUDIO_DEVICE_MEDIA_BUFFER_IMPL_H_
