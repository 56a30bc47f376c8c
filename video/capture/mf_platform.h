// The process-wide Media Foundation record: the two libraries, the nine entry points the camera
// capture calls through, and whether the platform is started. The video engine loads it when an
// engine is created and unloads it when one is deleted; the capture code reads it from any
// thread.
#ifndef VIDEO_CAPTURE_MF_PLATFORM_H_
#define VIDEO_CAPTURE_MF_PLATFORM_H_

#include "platform/media_foundation/mfapi.h"

namespace webrtc {

class MFPlatform {
public:
  static void Load();
  static void Unload();
  static bool IsLoaded() { return started_; }

  static MFCreateAttributesFunction MFCreateAttributes;
  static MFCreateDeviceSourceActivateFunction MFCreateDeviceSourceActivate;
  static MFStartupFunction MFStartup;
  static MFShutdownFunction MFShutdown;
  static MFCreateMediaTypeFunction MFCreateMediaType;
  static MFPutWorkItem2Function MFPutWorkItem2;
  static MFAllocateSerialWorkQueueFunction MFAllocateSerialWorkQueue;
  static MFCreateEventQueueFunction MFCreateEventQueue;
  static MFUnlockWorkQueueFunction MFUnlockWorkQueue;

private:
  static HMODULE mf_library_;
  static HMODULE mfplat_library_;
  static bool started_;
  static bool com_initialised_;
};

// True on Windows 8 (version 6.2) and later. The kernel's version that voip::SystemInfo reports
// here says nothing about the Windows interfaces this layer imitates, so the answer comes from
// the platform layer's Windows-version setting (10.0 unless set).
bool IsWindows8OrLater();

} // namespace webrtc

#endif // VIDEO_CAPTURE_MF_PLATFORM_H_
