// Makes the device lists and capture modules for the capture input manager: cameras through
// Media Foundation on Windows 8 or later (when loaded) or DirectShow, screens through the
// desktop module. Any thread.
#ifndef VIDEO_ENGINE_VIDEO_CAPTURE_FACTORY_H_
#define VIDEO_ENGINE_VIDEO_CAPTURE_FACTORY_H_

#include "video/capture/capture_device_info.h"
#include "video/capture/video_capture_impl.h"

namespace webrtc {

class VideoCaptureFactory {
public:
  // Kind 0 cameras, 2 screens; null for other kinds or when the list cannot be read.
  static CaptureDeviceInfo *CreateDeviceInfo(int kind);
  // Null for a null id, another kind, or a module that does not initialise.
  static VideoCaptureImpl *Create(VideoCaptureModuleObserver *observer, const char *unique_id,
                                  int kind, bool force_direct_show);
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIDEO_CAPTURE_FACTORY_H_
