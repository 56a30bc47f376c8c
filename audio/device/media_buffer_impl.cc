#include "audio/device/media_buffer_impl.h"

namespace webrtc {

MediaBufferImpl::MediaBufferImpl(uint32_t capacity)
    : data_(new uint8_t[capacity]()), capacity_(capacity) {}

HRESULT MediaBufferImpl::QueryInterface(const IID &iid, void **out) {
  if (!out)
    return E_POINTER;
  if (iid != IMediaBuffer::kIid && iid != IID_IUnknown)
    return E_NOINTERFACE;
  *out = static_cast<IMediaBuffer *>(this);
  AddRef();
  return S_OK;
}

uint32_t MediaBufferImpl::AddRef() { return uint32_t(++references_); }

uint32_t MediaBufferImpl::Release() {
  int32_t left = --references_;
  if (left == 0)
    delete this;
  return uint32_t(left);
}

HRESULT MediaBufferImpl::SetLength(uint32_t length) {
  if (length > capacity_)
    return E_INVALIDARG;
  length_ = length;
  return S_OK;
}

HRESULT MediaBufferImpl::GetMaxLength(uint32_t *length) {
  if (!length)
    return E_POINTER;
  *length = capacity_;
  return S_OK;
}

HRESULT MediaBufferImpl::GetBufferAndLength(uint8_t **data, uint32_t *length) {
  if (!data || !length)
    return E_POINTER;
  *data = data_.get();
  *length = length_;
  return S_OK;
}

} // namespace webrtc
