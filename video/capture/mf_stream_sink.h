// The stream sink of the custom preview sink of Media Foundation camera capture (the media sink,
// mf_media_sink.h, owns it): it takes the camera's samples on a serial work queue and hands each
// picture to the capture module there. It serialises its operations with its own lock and
// delivers while holding it.
#ifndef VIDEO_CAPTURE_MF_STREAM_SINK_H_
#define VIDEO_CAPTURE_MF_STREAM_SINK_H_

#include <atomic>
#include <deque>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "platform/media_foundation/mfapi.h"
#include "video/capture/video_capture_module.h"

namespace webrtc {

// Runs one method of `Parent` for a work item; its references are the parent's.
template <class Parent> class AsyncCallback : public IMFAsyncCallback {
public:
  typedef HRESULT (Parent::*InvokeFunction)(IMFAsyncResult *);
  AsyncCallback(Parent *parent, InvokeFunction function) : parent_(parent), function_(function) {}
  HRESULT QueryInterface(const IID &iid, void **out) override {
    if (out == nullptr)
      return E_POINTER;
    if (iid != IID_IUnknown && iid != IMFAsyncCallback::kIid)
      return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IMFAsyncCallback *>(this);
    return S_OK;
  }
  uint32_t AddRef() override { return parent_->AddRef(); }
  uint32_t Release() override { return parent_->Release(); }
  HRESULT GetParameters(DWORD *, DWORD *) override { return E_NOTIMPL; }
  HRESULT Invoke(IMFAsyncResult *result) override { return (parent_->*function_)(result); }

private:
  Parent *parent_;
  InvokeFunction function_;
};

class MFMediaSink_t;

class MFStreamSink_t : public IMFStreamSink, public IMFMediaTypeHandler {
public:
  enum State : int32_t { kTypeNotSet = 0, kReady = 1, kStarted = 2, kPaused = 3, kStopped = 4 };
  enum Operation : int32_t {
    kOpSetType = 0,
    kOpStart = 1,
    kOpRestart = 2,
    kOpPause = 3,
    kOpStop = 4,
    kOpProcessSample = 5,
    kOpPlaceMarker = 6,
  };
  static constexpr DWORD kStreamId = 1;

  // The answer of the state table: S_OK, or the refusal code for `operation` in `state`.
  static HRESULT ValidateOperation(State state, Operation operation);

  MFStreamSink_t();

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override;

  HRESULT GetEvent(DWORD flags, IMFMediaEvent **event) override;
  HRESULT BeginGetEvent(IMFAsyncCallback *callback, IUnknown *state) override;
  HRESULT EndGetEvent(IMFAsyncResult *result, IMFMediaEvent **event) override;
  HRESULT QueueEvent(MediaEventType type, const GUID &extended, HRESULT status,
                     const PROPVARIANT *value) override;

  HRESULT GetMediaSink(IMFMediaSink **sink) override;
  HRESULT GetIdentifier(DWORD *identifier) override;
  HRESULT GetMediaTypeHandler(IMFMediaTypeHandler **handler) override;
  HRESULT ProcessSample(IMFSample *sample) override;
  HRESULT PlaceMarker(MFSTREAMSINK_MARKER_TYPE type, const PROPVARIANT *value,
                      const PROPVARIANT *context) override;
  HRESULT Flush() override;

  HRESULT IsMediaTypeSupported(IMFMediaType *type, IMFMediaType **closest) override;
  HRESULT GetMediaTypeCount(DWORD *count) override;
  HRESULT GetMediaTypeByIndex(DWORD index, IMFMediaType **type) override;
  HRESULT SetCurrentMediaType(IMFMediaType *type) override;
  HRESULT GetCurrentMediaType(IMFMediaType **type) override;
  HRESULT GetMajorType(GUID *type) override;

  // Module-side operations.
  HRESULT Initialize(MFMediaSink_t *sink, VideoCaptureExternal *receiver);
  HRESULT Start(MFTIME start);
  HRESULT Restart();
  HRESULT Pause();
  HRESULT Stop();
  HRESULT Shutdown();
  State state() const;

private:
  class CAsyncOperation;
  ~MFStreamSink_t();
  HRESULT CheckShutdown() const;
  HRESULT Validate(Operation operation) const;
  // Start, Restart, Pause and Stop: checked against the state table, then `next` and the work
  // item of `operation`; `start` (Start only) is the presentation time to start from.
  HRESULT ChangeState(Operation operation, State next, const MFTIME *start);
  HRESULT QueueAsyncOperation(Operation operation);
  HRESULT OnDispatchWorkItem(IMFAsyncResult *result);
  // Delivers or discards the queued items; 1 when the queue was empty.
  HRESULT ProcessQueue(bool discard);
  void DeliverSample(IMFSample *sample);
  IMFMediaType *BuildType(const GUID &subtype) const;

  std::atomic<uint32_t> references_{1};
  std::unique_ptr<CriticalSectionWrapper> lock_;
  bool shut_down_ = false;
  State state_ = kTypeNotSet;
  MFMediaSink_t *media_sink_ = nullptr;
  VideoCaptureExternal *receiver_ = nullptr;
  CaptureFrameDescription description_;
  bool start_from_current_ = false;
  MFTIME start_time_ = 0;
  IMFMediaType *current_type_ = nullptr;
  IMFMediaEventQueue *event_queue_ = nullptr;
  DWORD work_queue_ = 0;
  bool work_queue_allocated_ = false;
  AsyncCallback<MFStreamSink_t> work_callback_;
  std::deque<IUnknown *> queue_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_MF_STREAM_SINK_H_
