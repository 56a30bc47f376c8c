#include "video/capture/mf_media_sink.h"

#include "video/capture/mf_platform.h"
#include "video/capture/mf_reference.h"
#include "video/capture/mf_stream_sink.h"

namespace webrtc {

MFMediaSink_t::MFMediaSink_t() : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

MFMediaSink_t::~MFMediaSink_t() {
  if (stream_sink_ != nullptr)
    stream_sink_->Release();
  if (clock_ != nullptr)
    clock_->Release();
}

HRESULT MFMediaSink_t::QueryInterface(const IID &iid, void **out) {
  void *found = nullptr;
  if (iid == IID_IUnknown || iid == IMFMediaSink::kIid)
    found = static_cast<IMFMediaSink *>(this);
  else if (iid == IMFClockStateSink::kIid)
    found = static_cast<IMFClockStateSink *>(this);
  return AnswerQuery(this, found, out);
}

uint32_t MFMediaSink_t::Release() {
  const uint32_t left = --references_;
  if (left == 0)
    delete this;
  return left;
}

HRESULT MFMediaSink_t::Init(VideoCaptureExternal *receiver,
                            const VideoCaptureCapability &capability) {
  CriticalSectionScoped hold(lock_.get());
  capability_.CopyFrom(capability);
  stream_sink_ = new MFStreamSink_t();
  return stream_sink_->Initialize(this, receiver);
}

void MFMediaSink_t::SetCapability(const VideoCaptureCapability &capability) {
  CriticalSectionScoped hold(lock_.get());
  capability_.CopyFrom(capability);
}

VideoCaptureCapability MFMediaSink_t::Capability() const {
  CriticalSectionScoped hold(lock_.get());
  return capability_;
}

HRESULT MFMediaSink_t::GetCharacteristics(DWORD *characteristics) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (SUCCEEDED(hr))
    *characteristics = MEDIASINK_FIXED_STREAMS | MEDIASINK_RATELESS;
  return hr;
}

HRESULT MFMediaSink_t::AddStreamSink(DWORD, IMFMediaType *, IMFStreamSink **) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  return SUCCEEDED(hr) ? E_FAIL : hr;
}

HRESULT MFMediaSink_t::RemoveStreamSink(DWORD) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  return SUCCEEDED(hr) ? E_FAIL : hr;
}

HRESULT MFMediaSink_t::GetStreamSinkCount(DWORD *count) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (SUCCEEDED(hr))
    *count = 1;
  return hr;
}

HRESULT MFMediaSink_t::GetStreamSinkByIndex(DWORD index, IMFStreamSink **sink) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT state = CheckShutdown();
  if (SUCCEEDED(state) && index != 0)
    state = MF_E_INVALIDINDEX;
  return HandOutReference(state, stream_sink_, sink, MF_E_NOT_INITIALIZED);
}

HRESULT MFMediaSink_t::GetStreamSinkById(DWORD id, IMFStreamSink **sink) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT state = CheckShutdown();
  if (SUCCEEDED(state) && id != MFStreamSink_t::kStreamId)
    state = MF_E_INVALIDSTREAMNUMBER;
  return HandOutReference(state, stream_sink_, sink, MF_E_NOT_INITIALIZED);
}

HRESULT MFMediaSink_t::SetPresentationClock(IMFPresentationClock *clock) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (FAILED(hr))
    return hr;
  if (clock_ != nullptr)
    clock_->RemoveClockStateSink(this);
  if (clock != nullptr) {
    hr = clock->AddClockStateSink(this);
    if (FAILED(hr))
      return hr;
    clock->AddRef();
  }
  if (clock_ != nullptr)
    clock_->Release();
  clock_ = clock;
  return S_OK;
}

HRESULT MFMediaSink_t::GetPresentationClock(IMFPresentationClock **clock) {
  CriticalSectionScoped hold(lock_.get());
  return HandOutReference(CheckShutdown(), clock_, clock, MF_E_NO_CLOCK);
}

HRESULT MFMediaSink_t::Shutdown() {
  MFStreamSink_t *stream = nullptr;
  IMFPresentationClock *clock = nullptr;
  {
    CriticalSectionScoped hold(lock_.get());
    HRESULT hr = CheckShutdown();
    if (FAILED(hr))
      return hr;
    shut_down_ = true;
    stream = stream_sink_;
    stream_sink_ = nullptr;
    clock = clock_;
    clock_ = nullptr;
  }
  if (stream != nullptr) {
    stream->Shutdown();
    stream->Release();
  }
  if (clock != nullptr) {
    clock->RemoveClockStateSink(this);
    clock->Release();
  }
  return S_OK;
}

HRESULT MFMediaSink_t::OnClockStart(MFTIME, int64_t start_offset) {
  MFStreamSink_t *stream = nullptr;
  {
    CriticalSectionScoped hold(lock_.get());
    HRESULT hr = CheckShutdown();
    if (FAILED(hr))
      return hr;
    stream = stream_sink_;
    stream->AddRef();
  }
  const HRESULT hr = stream->Start(start_offset);
  stream->Release();
  return hr;
}

HRESULT MFMediaSink_t::OnClockStop(MFTIME) { return E_FAIL; }
HRESULT MFMediaSink_t::OnClockPause(MFTIME) { return E_FAIL; }
HRESULT MFMediaSink_t::OnClockRestart(MFTIME) { return E_FAIL; }
HRESULT MFMediaSink_t::OnClockSetRate(MFTIME, float) { return S_OK; }

} // namespace webrtc
