/*
 * Chooses the implementation for a capture kind, initialises it and releases it to the caller, who
 * then owns it; on failure the unique_ptr deletes the object and the caller gets null.
 */
#include "video/engine/video_capture_factory.h"

#include <memory>

#include "video/capture/desktop/device_info_desktop.h"
#include "video/capture/desktop/video_capture_desktop.h"
#include "video/capture/device_info_windows.h"
#include "video/capture/mf_platform.h"
#include "video/capture/video_capture_ds.h"
#include "video/capture/video_capture_win32_mf.h"

namespace webrtc {

CaptureDeviceInfo *VideoCaptureFactory::CreateDeviceInfo(int kind) {
  std::unique_ptr<CaptureDeviceInfoImpl> info;
  if (kind == kCaptureDeviceCamera)
    info = std::make_unique<DeviceInfoWindows>(0);
  else if (kind == kCaptureDeviceDesktop)
    info = std::make_unique<DeviceInfoDesktop>(0);
  // An unknown kind leaves `info` null, so that is tested before Init is called.
  if (!info || info->Init() != 0)
    return nullptr;
  return info.release();
}

VideoCaptureImpl *VideoCaptureFactory::Create(VideoCaptureModuleObserver *observer,
                                              const char *unique_id, int kind,
                                              bool force_direct_show) {
  if (unique_id == nullptr)
    return nullptr;
  std::unique_ptr<VideoCaptureImpl> module;
  // The order matters: the last branch takes each camera that the Media Foundation branch turned
  // down.
  if (kind == kCaptureDeviceDesktop)
    module = std::make_unique<VideoCaptureDesktop>();
  else if (kind == kCaptureDeviceCamera && !force_direct_show && IsWindows8OrLater() &&
           MFPlatform::IsLoaded())
    module = std::make_unique<VideoCaptureWin32MF>();
  else if (kind == kCaptureDeviceCamera)
    module = std::make_unique<VideoCaptureDS>();
  // A module whose Init fails is not replaced by another; Media Foundation failing here does not
  // lead to a DirectShow attempt.
  if (!module ||
      module->Init(unique_id, observer, static_cast<VideoCaptureDeviceType>(kind)) != 0)
    return nullptr;
  return module.release();
}

} // namespace webrtc
