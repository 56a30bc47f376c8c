#include "video/capture/mf_marker.h"

#include "video/capture/mf_reference.h"

namespace webrtc {

MFMarker_t::MFMarker_t(MFSTREAMSINK_MARKER_TYPE type, const PROPVARIANT *value,
                       const PROPVARIANT *context)
    : type_(type) {
  if (value != nullptr)
    value_ = *value;
  if (context != nullptr)
    context_ = *context;
}

HRESULT MFMarker_t::QueryInterface(const IID &iid, void **out) {
  const bool known = iid == IID_IUnknown || iid == IMarker::kIid;
  return AnswerQuery(this, known ? static_cast<IMarker *>(this) : nullptr, out);
}

uint32_t MFMarker_t::Release() {
  const uint32_t left = --references_;
  if (left == 0)
    delete this;
  return left;
}

HRESULT MFMarker_t::GetMarkerType(MFSTREAMSINK_MARKER_TYPE *type) {
  *type = type_;
  return S_OK;
}
HRESULT MFMarker_t::GetMarkerValue(PROPVARIANT *value) {
  *value = value_;
  return S_OK;
}
HRESULT MFMarker_t::GetContext(PROPVARIANT *context) {
  *context = context_;
  return S_OK;
}

} // namespace webrtc
