#include "video/capture/capture_sink_filter.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/thread_wrapper.h"

namespace webrtc {
namespace {

constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;
constexpr auto kAcceptPause = std::chrono::milliseconds(60);

struct OfferedType {
  GUID subtype;
  DWORD fourcc;
  uint16_t bits;
};
const OfferedType kOffered[] = {
    {MEDIASUBTYPE_I420, MakeFourCC('I', '4', '2', '0'), 12},
    {MEDIASUBTYPE_YUY2, MakeFourCC('Y', 'U', 'Y', '2'), 16},
    {MEDIASUBTYPE_UYVY, MakeFourCC('U', 'Y', 'V', 'Y'), 16},
    {MEDIASUBTYPE_RGB24, BI_RGB, 24},
};

} // namespace

CaptureInputPin::CaptureInputPin(CaptureSinkFilter *filter, CCritSec *lock, HRESULT *result)
    : CBaseInputPin(L"VideoCaptureInputPin", filter, lock, result, L"VideoCapture"), sink_(filter) {
}

void CaptureInputPin::SetRequested(int32_t width, int32_t height, int32_t fps) {
  requested_width_ = width;
  requested_height_ = height;
  requested_fps_ = fps;
  description_ = CaptureFrameDescription();
  description_.rawType = kRawUnknown;
}

HRESULT CaptureInputPin::GetMediaType(int position, CMediaType *type) {
  if (position < 0)
    return E_INVALIDARG;
  if (position >= static_cast<int>(std::size(kOffered)))
    return VFW_S_NO_MORE_ITEMS;
  thread_set_up_ = false;
  const OfferedType &offered = kOffered[position];
  auto *info =
      reinterpret_cast<VIDEOINFOHEADER *>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (info == nullptr)
    return E_OUTOFMEMORY;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = requested_width_;
  info->bmiHeader.biHeight = requested_height_;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = offered.bits;
  info->bmiHeader.biCompression = offered.fourcc;
  info->bmiHeader.biSizeImage =
      static_cast<DWORD>(((offered.bits * requested_width_ + 31) / 32) * 4 * requested_height_);
  info->AvgTimePerFrame = kUnitsPerSecond / (requested_fps_ > 0 ? requested_fps_ : 25);
  type->SetType(&MEDIATYPE_Video);
  type->SetFormatType(&FORMAT_VideoInfo);
  type->SetTemporalCompression(0);
  type->SetSubtype(&offered.subtype);
  type->SetSampleSize(info->bmiHeader.biSizeImage);
  return S_OK;
}

HRESULT CaptureInputPin::CheckMediaType(const CMediaType *type) {
  thread_set_up_ = false;
  if (type == nullptr || *type->Type() != MEDIATYPE_Video || type->Format() == nullptr)
    return E_INVALIDARG;
  const BITMAPINFOHEADER *bitmap = nullptr;
  if (*type->FormatType() == FORMAT_VideoInfo && type->FormatLength() >= sizeof(VIDEOINFOHEADER))
    bitmap = &reinterpret_cast<const VIDEOINFOHEADER *>(type->Format())->bmiHeader;
  else if (*type->FormatType() == FORMAT_VideoInfo2 &&
           type->FormatLength() >= sizeof(VIDEOINFOHEADER2))
    bitmap = &reinterpret_cast<const VIDEOINFOHEADER2 *>(type->Format())->bmiHeader;
  if (bitmap == nullptr)
    return E_INVALIDARG;
  const GUID &subtype = *type->Subtype();
  int32_t raw_type = -1;
  if (subtype == MEDIASUBTYPE_I420 && bitmap->biCompression == MakeFourCC('I', '4', '2', '0'))
    raw_type = kRawI420;
  else if (subtype == MEDIASUBTYPE_YUY2 && bitmap->biCompression == MakeFourCC('Y', 'U', 'Y', '2'))
    raw_type = kRawYUY2;
  else if (subtype == MEDIASUBTYPE_UYVY && bitmap->biCompression == MakeFourCC('U', 'Y', 'V', 'Y'))
    raw_type = kRawUYVY;
  else if (subtype == MEDIASUBTYPE_HDYC)
    raw_type = kRawUYVY;
  else if (subtype == MEDIASUBTYPE_RGB24 && bitmap->biCompression == BI_RGB)
    raw_type = kRawRGB24;
  if (raw_type < 0)
    return E_INVALIDARG;
  description_.width = bitmap->biWidth;
  description_.height = std::abs(bitmap->biHeight);
  description_.rawType = raw_type;
  std::this_thread::sleep_for(kAcceptPause);
  return S_OK;
}

HRESULT CaptureInputPin::Receive(IMediaSample *sample) {
  if (!thread_set_up_.exchange(true))
    SetThreadNameForDebugger("capture_thread");
  CAutoLock hold(&sink_->receive_lock());
  HRESULT checked;
  bool running;
  {
    // The filter's state changes under the filter lock on the control thread.
    CAutoLock state(m_pLock);
    checked = CBaseInputPin::Receive(sample);
    running = sink_->IsRunning();
  }
  if (FAILED(checked))
    return checked;
  BYTE *data = nullptr;
  if (FAILED(sample->GetPointer(&data)))
    return S_FALSE;
  CaptureFrameDescription picture = description_;
  picture.bufferKind = 1;
  picture.data = data;
  picture.stride = 0;
  // A sample shorter than its format promises is not read.
  const LONG needed = static_cast<LONG>(CalcBufferSize(
      picture.rawType == kRawRGB24 ? kVideoRGB24
                                   : (picture.rawType == kRawI420 ? kVideoI420 : kVideoYUY2),
      static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height)));
  if (sample->GetActualDataLength() < needed)
    return checked;
  if (running)
    sink_->Deliver(picture);
  return checked;
}

CaptureSinkFilter::CaptureSinkFilter(VideoCaptureExternal *receiver)
    : CBaseFilter(L"VideoCaptureSinkFilter", &filter_lock_, kClassId), receiver_(receiver) {
  HRESULT result = S_OK;
  pin_ = new CaptureInputPin(this, &filter_lock_, &result);
}

CaptureSinkFilter::~CaptureSinkFilter() { delete pin_; }

CBasePin *CaptureSinkFilter::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

HRESULT CaptureSinkFilter::Pause() {
  CAutoLock hold(&filter_lock_);
  if (m_State == State_Stopped) {
    if (pin_->IsConnected()) {
      m_State = State_Paused;
      pin_->Active();
    } else {
      m_State = State_Running;
    }
  } else if (m_State == State_Running) {
    m_State = State_Paused;
  }
  return S_OK;
}

HRESULT CaptureSinkFilter::Stop() {
  CAutoLock receiving(&receive_lock_);
  CAutoLock hold(&filter_lock_);
  m_State = State_Stopped;
  pin_->Inactive();
  return S_OK;
}

void CaptureSinkFilter::SetRequestedCapability(int32_t width, int32_t height, int32_t fps) {
  CAutoLock receiving(&receive_lock_);
  CAutoLock hold(&filter_lock_);
  pin_->SetRequested(width, height, fps);
}

void CaptureSinkFilter::Deliver(const CaptureFrameDescription &picture) {
  if (receiver_ != nullptr)
    receiver_->IncomingFrame(picture, 0);
}

} // namespace webrtc
