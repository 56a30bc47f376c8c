// The DirectShow sink of camera capture: one input pin "VideoCapture" that offers and accepts
// uncompressed I420, YUY2, UYVY and RGB24 pictures, describes each sample and hands it to the
// capture module on the streaming thread, named "capture_thread". Lock order: the receive lock
// before the filter lock.
#ifndef VIDEO_CAPTURE_CAPTURE_SINK_FILTER_H_
#define VIDEO_CAPTURE_CAPTURE_SINK_FILTER_H_

#include <atomic>

#include "platform/directshow/base_classes.h"
#include "video/capture/video_capture_module.h"

namespace webrtc {

class CaptureSinkFilter;

class CaptureInputPin : public CBaseInputPin {
public:
  CaptureInputPin(CaptureSinkFilter *filter, CCritSec *lock, HRESULT *result);

  HRESULT GetMediaType(int position, CMediaType *type) override;
  HRESULT CheckMediaType(const CMediaType *type) override;
  HRESULT Receive(IMediaSample *sample) override;

  void SetRequested(int32_t width, int32_t height, int32_t fps);
  const CaptureFrameDescription &description() const { return description_; }

private:
  CaptureSinkFilter *sink_;
  int32_t requested_width_ = 640;
  int32_t requested_height_ = 480;
  int32_t requested_fps_ = 25;
  CaptureFrameDescription description_;
  std::atomic<bool> thread_set_up_{false};
};

class CaptureSinkFilter : public CBaseFilter {
public:
  static constexpr CLSID kClassId = {
      0x88cdbbdc, 0xa73b, 0x4afa, {0xac, 0xbf, 0x15, 0xd5, 0xe2, 0xce, 0x12, 0xc3}};

  explicit CaptureSinkFilter(VideoCaptureExternal *receiver);
  ~CaptureSinkFilter() override;

  int GetPinCount() override { return 1; }
  CBasePin *GetPin(int n) override;
  HRESULT Pause() override;
  HRESULT Stop() override;

  void SetRequestedCapability(int32_t width, int32_t height, int32_t fps);
  void Deliver(const CaptureFrameDescription &picture);
  bool IsRunning() const { return m_State == State_Running; }
  CCritSec &receive_lock() { return receive_lock_; }

private:
  CCritSec filter_lock_;
  CCritSec receive_lock_;
  CaptureInputPin *pin_;
  VideoCaptureExternal *receiver_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_CAPTURE_SINK_FILTER_H_
