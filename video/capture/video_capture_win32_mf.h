// Camera capture through the Media Foundation capture engine in preview mode, with our own
// media sink as the preview sink: pictures reach the module base on the stream sink's serial
// work queue. Control calls come from the capturer's thread; engine events only set flags and
// events.
#ifndef VIDEO_CAPTURE_VIDEO_CAPTURE_WIN32_MF_H_
#define VIDEO_CAPTURE_VIDEO_CAPTURE_WIN32_MF_H_

#include <atomic>
#include <memory>

#include "base/event_wrapper.h"
#include "platform/media_foundation/mfapi.h"
#include "video/capture/mf_media_sink.h"
#include "video/capture/video_capture_impl.h"

namespace webrtc {

class VideoCaptureWin32MF : public VideoCaptureImpl {
public:
  static constexpr uint32_t kEngineWaitMs = 3000;

  class CaptureEngineCB : public IMFCaptureEngineOnEventCallback {
  public:
    explicit CaptureEngineCB(VideoCaptureWin32MF *module) : module_(module) {}
    HRESULT QueryInterface(const IID &iid, void **out) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;
    HRESULT OnEvent(IMFMediaEvent *event) override;

  private:
    virtual ~CaptureEngineCB() = default;
    std::atomic<uint32_t> references_{1};
    VideoCaptureWin32MF *module_;
  };

  VideoCaptureWin32MF();
  ~VideoCaptureWin32MF() override;

  int32_t InitDevice(const char *device_unique_id) override;
  int32_t StartCapture(const VideoCaptureCapability &capability) override;
  int32_t StopCapture() override;

  bool preview_running() const { return preview_running_; }

  // The format choice over a source's preview types: rewrites `requested` (size, rate limited to
  // 10..30, the chosen subtype in its reserved bytes); the error that ended the choice otherwise.
  static HRESULT ChooseDeviceFormat(IMFCaptureSource *source, VideoCaptureCapability &requested,
                                    IMFMediaType **chosen);

private:
  void OnEngineEvent(const GUID &type);
  void ReleaseAll();

  IMFCaptureEngine *engine_ = nullptr;
  MFMediaSink_t *media_sink_ = nullptr;
  CaptureEngineCB *callback_ = nullptr;
  std::atomic<bool> preview_running_{false};
  std::atomic<bool> engine_initialised_{false};
  std::unique_ptr<EventWrapper> initialised_event_;
  std::unique_ptr<EventWrapper> stopped_event_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_VIDEO_CAPTURE_WIN32_MF_H_
