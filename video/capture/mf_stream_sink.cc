#include "video/capture/mf_stream_sink.h"

#include <cstdlib>
#include <cstring>

#include "video/capture/mf_marker.h"
#include "video/capture/mf_media_sink.h"
#include "video/capture/mf_platform.h"
#include "video/capture/mf_reference.h"
#include "video/capture/mf_video_type.h"

namespace webrtc {
namespace {

// Which operations each state allows: set type, start, restart, pause, stop, sample, marker.
constexpr bool kValid[5][7] = {
    {true, false, false, false, false, false, false}, // type not set
    {true, true, false, true, true, false, true},     // ready
    {false, true, false, true, true, true, true},     // started
    {false, true, true, true, true, true, true},      // paused
    {false, true, false, false, true, false, true},   // stopped
};

} // namespace

// One scheduled operation, the state of its work item.
class MFStreamSink_t::CAsyncOperation : public IUnknown {
public:
  explicit CAsyncOperation(Operation operation) : operation_(operation) {}
  HRESULT QueryInterface(const IID &iid, void **out) override {
    if (out == nullptr)
      return E_POINTER;
    if (iid != IID_IUnknown)
      return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  Operation operation() const { return operation_; }

private:
  virtual ~CAsyncOperation() = default;
  Operation operation_;
  std::atomic<uint32_t> references_{1};
};

HRESULT MFStreamSink_t::ValidateOperation(State state, Operation operation) {
  if (kValid[state][operation])
    return S_OK;
  return state == kTypeNotSet ? MF_E_NOT_INITIALIZED : MF_E_INVALIDREQUEST;
}

MFStreamSink_t::MFStreamSink_t()
    : lock_(CriticalSectionWrapper::CreateCriticalSection()),
      work_callback_(this, &MFStreamSink_t::OnDispatchWorkItem) {
  description_.rawType = kRawUnknown;
}

MFStreamSink_t::~MFStreamSink_t() {
  for (IUnknown *item : queue_)
    item->Release();
  if (current_type_ != nullptr)
    current_type_->Release();
  if (event_queue_ != nullptr)
    event_queue_->Release();
}

HRESULT MFStreamSink_t::QueryInterface(const IID &iid, void **out) {
  void *found = nullptr;
  if (iid == IID_IUnknown || iid == IMFStreamSink::kIid || iid == IMFMediaEventGenerator::kIid)
    found = static_cast<IMFStreamSink *>(this);
  else if (iid == IMFMediaTypeHandler::kIid)
    found = static_cast<IMFMediaTypeHandler *>(this);
  return AnswerQuery(this, found, out);
}

uint32_t MFStreamSink_t::Release() {
  const uint32_t left = --references_;
  if (left == 0)
    delete this;
  return left;
}

MFStreamSink_t::State MFStreamSink_t::state() const {
  CriticalSectionScoped hold(lock_.get());
  return state_;
}

HRESULT MFStreamSink_t::CheckShutdown() const { return shut_down_ ? MF_E_SHUTDOWN : S_OK; }

HRESULT MFStreamSink_t::Validate(Operation operation) const {
  return ValidateOperation(state_, operation);
}

HRESULT MFStreamSink_t::Initialize(MFMediaSink_t *sink, VideoCaptureExternal *receiver) {
  if (MFPlatform::MFCreateEventQueue == nullptr || MFPlatform::MFAllocateSerialWorkQueue == nullptr)
    return E_NOTIMPL;
  HRESULT hr = MFPlatform::MFCreateEventQueue(&event_queue_);
  if (SUCCEEDED(hr))
    hr = MFPlatform::MFAllocateSerialWorkQueue(MFASYNC_CALLBACK_QUEUE_STANDARD, &work_queue_);
  work_queue_allocated_ = SUCCEEDED(hr);
  if (SUCCEEDED(hr)) {
    media_sink_ = sink;
    media_sink_->AddRef();
    receiver_ = receiver;
  }
  return hr;
}

HRESULT MFStreamSink_t::GetEvent(DWORD flags, IMFMediaEvent **event) {
  IMFMediaEventQueue *queue = nullptr;
  {
    CriticalSectionScoped hold(lock_.get());
    HRESULT hr = CheckShutdown();
    if (FAILED(hr))
      return hr;
    queue = event_queue_;
    queue->AddRef();
  }
  const HRESULT hr = queue->GetEvent(flags, event);
  queue->Release();
  return hr;
}

HRESULT MFStreamSink_t::BeginGetEvent(IMFAsyncCallback *callback, IUnknown *state) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  return SUCCEEDED(hr) ? event_queue_->BeginGetEvent(callback, state) : hr;
}

HRESULT MFStreamSink_t::EndGetEvent(IMFAsyncResult *result, IMFMediaEvent **event) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  return SUCCEEDED(hr) ? event_queue_->EndGetEvent(result, event) : hr;
}

HRESULT MFStreamSink_t::QueueEvent(MediaEventType type, const GUID &extended, HRESULT status,
                                   const PROPVARIANT *value) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  return SUCCEEDED(hr) ? event_queue_->QueueEventParamVar(type, extended, status, value) : hr;
}

HRESULT MFStreamSink_t::GetMediaSink(IMFMediaSink **sink) {
  CriticalSectionScoped hold(lock_.get());
  return HandOutReference(CheckShutdown(), media_sink_, sink, MF_E_NOT_INITIALIZED);
}

HRESULT MFStreamSink_t::GetIdentifier(DWORD *identifier) {
  if (identifier == nullptr)
    return E_POINTER;
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (SUCCEEDED(hr))
    *identifier = kStreamId;
  return hr;
}

HRESULT MFStreamSink_t::GetMediaTypeHandler(IMFMediaTypeHandler **handler) {
  CriticalSectionScoped hold(lock_.get());
  return HandOutReference(CheckShutdown(), static_cast<IMFMediaTypeHandler *>(this), handler,
                          E_UNEXPECTED);
}

HRESULT MFStreamSink_t::ProcessSample(IMFSample *sample) {
  if (sample == nullptr)
    return E_POINTER;
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (SUCCEEDED(hr))
    hr = Validate(kOpProcessSample);
  if (FAILED(hr))
    return hr;
  sample->AddRef();
  queue_.push_back(sample);
  return QueueAsyncOperation(kOpProcessSample);
}

HRESULT MFStreamSink_t::PlaceMarker(MFSTREAMSINK_MARKER_TYPE type, const PROPVARIANT *value,
                                    const PROPVARIANT *context) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (SUCCEEDED(hr))
    hr = Validate(kOpPlaceMarker);
  if (FAILED(hr))
    return hr;
  queue_.push_back(new MFMarker_t(type, value, context));
  // A marker placed while stopped waits for the next start.
  return state_ == kStopped ? S_OK : QueueAsyncOperation(kOpPlaceMarker);
}

HRESULT MFStreamSink_t::Flush() {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (FAILED(hr))
    return hr;
  ProcessQueue(true);
  return S_OK;
}

HRESULT MFStreamSink_t::IsMediaTypeSupported(IMFMediaType *type, IMFMediaType **closest) {
  if (type == nullptr)
    return E_POINTER;
  if (closest != nullptr)
    *closest = nullptr;
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (FAILED(hr))
    return hr;
  GUID major = GUID_NULL;
  if (SUCCEEDED(type->GetGUID(MF_MT_MAJOR_TYPE, &major)) && major != MFMediaType_Video)
    return MF_E_INVALIDMEDIATYPE;
  GUID subtype = GUID_NULL;
  if (SUCCEEDED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) && RawTypeOfSubtype(subtype) < 0)
    return MF_E_INVALIDMEDIATYPE;
  const VideoCaptureCapability capability = media_sink_->Capability();
  UINT32 width = 0, height = 0;
  if (FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height)) ||
      static_cast<int32_t>(width) != capability.width ||
      static_cast<int32_t>(height) != capability.height)
    return MF_E_INVALIDMEDIATYPE;
  return S_OK;
}

HRESULT MFStreamSink_t::GetMediaTypeCount(DWORD *count) {
  if (count == nullptr)
    return E_POINTER;
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (SUCCEEDED(hr))
    *count = VideoSubtypeCount() + 1;
  return hr;
}

IMFMediaType *MFStreamSink_t::BuildType(const GUID &subtype) const {
  const VideoCaptureCapability capability = media_sink_->Capability();
  IMFMediaType *type =
      CreateVideoType(subtype, capability.width, capability.height, capability.maxFPS);
  if (type != nullptr) {
    MFSetAttributeRatio(type, MF_MT_FRAME_RATE_RANGE_MIN, static_cast<UINT32>(capability.maxFPS),
                        1);
    MFSetAttributeRatio(type, MF_MT_FRAME_RATE_RANGE_MAX, static_cast<UINT32>(capability.maxFPS),
                        1);
    type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
  }
  return type;
}

HRESULT MFStreamSink_t::GetMediaTypeByIndex(DWORD index, IMFMediaType **type) {
  if (type == nullptr)
    return E_POINTER;
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (FAILED(hr))
    return hr;
  if (index > VideoSubtypeCount())
    return MF_E_NO_MORE_TYPES;
  const GUID subtype =
      index == 0 ? SubtypeOfRawType(media_sink_->Capability().rawType) : VideoSubtypeAt(index - 1);
  *type = BuildType(subtype);
  return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MFStreamSink_t::SetCurrentMediaType(IMFMediaType *type) {
  if (type == nullptr)
    return E_POINTER;
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (SUCCEEDED(hr))
    hr = Validate(kOpSetType);
  if (FAILED(hr))
    return hr;
  GUID major = GUID_NULL, subtype = GUID_NULL;
  UINT32 width = 0, height = 0;
  if (FAILED(type->GetGUID(MF_MT_MAJOR_TYPE, &major)) || major != MFMediaType_Video ||
      FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) || RawTypeOfSubtype(subtype) < 0 ||
      FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height)))
    return MF_E_INVALIDMEDIATYPE;
  description_ = CaptureFrameDescription();
  description_.width = static_cast<int32_t>(width);
  description_.height = static_cast<int32_t>(height);
  description_.rawType = RawTypeOfSubtype(subtype);
  if (current_type_ != nullptr)
    current_type_->Release();
  current_type_ = type;
  current_type_->AddRef();
  state_ = kReady;
  return S_OK;
}

HRESULT MFStreamSink_t::GetCurrentMediaType(IMFMediaType **type) {
  CriticalSectionScoped hold(lock_.get());
  return HandOutReference(CheckShutdown(), current_type_, type, MF_E_NOT_INITIALIZED);
}

HRESULT MFStreamSink_t::GetMajorType(GUID *type) {
  if (type == nullptr)
    return E_POINTER;
  *type = MFMediaType_Video;
  return S_OK;
}

HRESULT MFStreamSink_t::Start(MFTIME start) { return ChangeState(kOpStart, kStarted, &start); }

HRESULT MFStreamSink_t::Restart() { return ChangeState(kOpRestart, kStarted, nullptr); }

HRESULT MFStreamSink_t::Pause() { return ChangeState(kOpPause, kPaused, nullptr); }

HRESULT MFStreamSink_t::Stop() { return ChangeState(kOpStop, kStopped, nullptr); }

HRESULT MFStreamSink_t::ChangeState(Operation operation, State next, const MFTIME *start) {
  CriticalSectionScoped hold(lock_.get());
  HRESULT hr = CheckShutdown();
  if (SUCCEEDED(hr))
    hr = Validate(operation);
  if (FAILED(hr))
    return hr;
  if (start != nullptr) {
    start_from_current_ = *start == PRESENTATION_CURRENT_POSITION;
    if (!start_from_current_)
      start_time_ = *start;
  }
  state_ = next;
  return QueueAsyncOperation(operation);
}

HRESULT MFStreamSink_t::Shutdown() {
  IMFMediaEventQueue *queue = nullptr;
  MFMediaSink_t *sink = nullptr;
  IMFMediaType *type = nullptr;
  DWORD work_queue = 0;
  bool unlock = false;
  {
    CriticalSectionScoped hold(lock_.get());
    HRESULT hr = CheckShutdown();
    if (FAILED(hr))
      return hr;
    shut_down_ = true;
    queue = event_queue_;
    event_queue_ = nullptr;
    sink = media_sink_;
    media_sink_ = nullptr;
    type = current_type_;
    current_type_ = nullptr;
    for (IUnknown *item : queue_)
      item->Release();
    queue_.clear();
    receiver_ = nullptr;
    unlock = work_queue_allocated_;
    work_queue_allocated_ = false;
    work_queue = work_queue_;
  }
  if (queue != nullptr) {
    queue->Shutdown();
    queue->Release();
  }
  if (unlock && MFPlatform::MFUnlockWorkQueue != nullptr)
    MFPlatform::MFUnlockWorkQueue(work_queue);
  if (sink != nullptr)
    sink->Release();
  if (type != nullptr)
    type->Release();
  return S_OK;
}

HRESULT MFStreamSink_t::QueueAsyncOperation(Operation operation) {
  if (MFPlatform::MFPutWorkItem2 == nullptr)
    return E_NOTIMPL;
  CAsyncOperation *item = new CAsyncOperation(operation);
  const HRESULT hr = MFPlatform::MFPutWorkItem2(work_queue_, 0, &work_callback_, item);
  item->Release();
  return hr;
}

HRESULT MFStreamSink_t::OnDispatchWorkItem(IMFAsyncResult *result) {
  CriticalSectionScoped hold(lock_.get());
  if (shut_down_)
    return S_OK;
  IUnknown *state = result->GetStateNoAddRef();
  if (state == nullptr)
    return E_POINTER;
  const Operation operation = static_cast<CAsyncOperation *>(state)->operation();
  HRESULT hr = S_OK;
  switch (operation) {
  case kOpStart:
  case kOpRestart: {
    hr = event_queue_->QueueEventParamVar(MEStreamSinkStarted, GUID_NULL, S_OK, nullptr);
    if (SUCCEEDED(hr)) {
      const HRESULT processed = ProcessQueue(false);
      if (processed == S_FALSE)
        hr = event_queue_->QueueEventParamVar(MEStreamSinkRequestSample, GUID_NULL, S_OK, nullptr);
      else if (FAILED(processed))
        hr = processed;
    }
    break;
  }
  case kOpPause:
    hr = event_queue_->QueueEventParamVar(MEStreamSinkPaused, GUID_NULL, S_OK, nullptr);
    break;
  case kOpStop: {
    const HRESULT flushed = ProcessQueue(true);
    hr = event_queue_->QueueEventParamVar(MEStreamSinkStopped, GUID_NULL,
                                          FAILED(flushed) ? flushed : S_OK, nullptr);
    break;
  }
  case kOpProcessSample:
  case kOpPlaceMarker: {
    hr = ProcessQueue(false);
    if (SUCCEEDED(hr) && operation == kOpProcessSample)
      hr = event_queue_->QueueEventParamVar(MEStreamSinkRequestSample, GUID_NULL, S_OK, nullptr);
    break;
  }
  default:
    break;
  }
  if (FAILED(hr))
    event_queue_->QueueEventParamVar(MEError, GUID_NULL, hr, nullptr);
  return hr;
}

HRESULT MFStreamSink_t::ProcessQueue(bool discard) {
  if (queue_.empty())
    return S_FALSE;
  HRESULT hr = S_OK;
  while (!queue_.empty() && SUCCEEDED(hr)) {
    IUnknown *item = queue_.front();
    queue_.pop_front();
    void *marker_pointer = nullptr;
    if (SUCCEEDED(item->QueryInterface(IMarker::kIid, &marker_pointer))) {
      IMarker *marker = static_cast<IMarker *>(marker_pointer);
      PROPVARIANT context;
      marker->GetContext(&context);
      hr = event_queue_->QueueEventParamVar(MEStreamSinkMarker, GUID_NULL, S_OK, &context);
      marker->Release();
    } else if (!discard) {
      void *sample_pointer = nullptr;
      if (SUCCEEDED(item->QueryInterface(IMFSample::kIid, &sample_pointer))) {
        IMFSample *sample = static_cast<IMFSample *>(sample_pointer);
        DeliverSample(sample);
        sample->Release();
      }
    }
    item->Release();
  }
  return hr;
}

void MFStreamSink_t::DeliverSample(IMFSample *sample) {
  if (receiver_ == nullptr)
    return;
  IMFMediaBuffer *buffer = nullptr;
  if (FAILED(sample->GetBufferByIndex(0, &buffer)))
    return;
  BYTE *data = nullptr;
  LONG pitch = 0;
  void *two_d = nullptr;
  enum { kPlain, k2D, k2D2 } locked = kPlain;
  if (SUCCEEDED(buffer->QueryInterface(IMF2DBuffer2::kIid, &two_d))) {
    BYTE *start = nullptr;
    DWORD length = 0;
    if (SUCCEEDED(static_cast<IMF2DBuffer2 *>(two_d)->Lock2DSize(MF2DBuffer_LockFlags_Read, &data,
                                                                 &pitch, &start, &length))) {
      if (pitch < 0) {
        pitch = -pitch;
        data = start;
      }
      locked = k2D2;
    }
  } else if (SUCCEEDED(buffer->QueryInterface(IMF2DBuffer::kIid, &two_d))) {
    if (SUCCEEDED(static_cast<IMF2DBuffer *>(two_d)->Lock2D(&data, &pitch)))
      locked = k2D;
  }
  DWORD length = 0;
  if (locked == kPlain) {
    if (FAILED(buffer->Lock(&data, nullptr, &length))) {
      if (two_d != nullptr)
        static_cast<IUnknown *>(two_d)->Release();
      buffer->Release();
      return;
    }
    pitch = 0;
  }
  CaptureFrameDescription picture = description_;
  picture.bufferKind = 1;
  picture.data = data;
  picture.stride = pitch;
  receiver_->IncomingFrame(picture, 0);
  if (locked == kPlain)
    buffer->Unlock();
  else
    static_cast<IMF2DBuffer *>(two_d)->Unlock2D();
  if (two_d != nullptr)
    static_cast<IUnknown *>(two_d)->Release();
  buffer->Release();
}

} // namespace webrtc
