// A marker the stream sink queues among its samples: its type, value and context, handed back
// with MEStreamSinkMarker once the samples before it are delivered. Reference counted, any thread.
#ifndef VIDEO_CAPTURE_MF_MARKER_H_
#define VIDEO_CAPTURE_MF_MARKER_H_

#include <atomic>
#include <cstdint>

#include "platform/media_foundation/mfapi.h"

namespace webrtc {

class IMarker : public IUnknown {
public:
  static constexpr IID kIid = {
      0x3c5ef6a2, 0x2b57, 0x4f2a, {0x8e, 0x3d, 0x64, 0x1a, 0x9b, 0x0c, 0x51, 0x7e}};
  virtual HRESULT GetMarkerType(MFSTREAMSINK_MARKER_TYPE *type) = 0;
  virtual HRESULT GetMarkerValue(PROPVARIANT *value) = 0;
  virtual HRESULT GetContext(PROPVARIANT *context) = 0;
};

class MFMarker_t : public IMarker {
public:
  MFMarker_t(MFSTREAMSINK_MARKER_TYPE type, const PROPVARIANT *value, const PROPVARIANT *context);
  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override;
  HRESULT GetMarkerType(MFSTREAMSINK_MARKER_TYPE *type) override;
  HRESULT GetMarkerValue(PROPVARIANT *value) override;
  HRESULT GetContext(PROPVARIANT *context) override;

private:
  virtual ~MFMarker_t() = default;
  MFSTREAMSINK_MARKER_TYPE type_;
  PROPVARIANT value_;
  PROPVARIANT context_;
  std::atomic<uint32_t> references_{1};
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_MF_MARKER_H_
