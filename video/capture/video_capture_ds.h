// Camera capture through a DirectShow filter graph: the camera's capture filter, an optional
// decoder, and our sink filter, whose pictures reach the module base on the streaming thread
// "capture_thread". Control calls come from the capturer's thread.
#ifndef VIDEO_CAPTURE_VIDEO_CAPTURE_DS_H_
#define VIDEO_CAPTURE_VIDEO_CAPTURE_DS_H_

#include "platform/directshow/dshow.h"
#include "video/capture/capture_sink_filter.h"
#include "video/capture/device_info_windows.h"
#include "video/capture/video_capture_impl.h"

namespace webrtc {

class VideoCaptureDS : public VideoCaptureImpl {
public:
  static constexpr int32_t kDeviceInfoId = 111;

  VideoCaptureDS();
  ~VideoCaptureDS() override;

  int32_t InitDevice(const char *device_unique_id) override;
  int32_t StartCapture(const VideoCaptureCapability &capability) override;
  // The pause result: 0 done, 1 still under way, negative on failure.
  int32_t StopCapture() override;

private:
  int32_t SetCameraOutput(const VideoCaptureCapability &requested);
  int32_t DisconnectGraph();
  HRESULT ConnectDVCamera();
  void ReleaseDecoder(IBaseFilter **filter, IPin **input, IPin **output);

  DeviceInfoWindows device_info_;
  IBaseFilter *capture_filter_ = nullptr;
  IGraphBuilder *graph_builder_ = nullptr;
  IMediaControl *media_control_ = nullptr;
  CaptureSinkFilter *sink_filter_ = nullptr;
  IPin *input_send_pin_ = nullptr;
  IPin *output_capture_pin_ = nullptr;
  IBaseFilter *mjpeg_filter_ = nullptr;
  IPin *input_mjpeg_pin_ = nullptr;
  IPin *output_mjpeg_pin_ = nullptr;
  IBaseFilter *dv_filter_ = nullptr;
  IPin *input_dv_pin_ = nullptr;
  IPin *output_dv_pin_ = nullptr;
  bool split_cam_ = false;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_VIDEO_CAPTURE_DS_H_
