#include "video/capture/video_capture_defines.h"

#include <cstring>

namespace webrtc {

void VideoCaptureCapability::CopyFrom(const VideoCaptureCapability &other) {
  width = other.width;
  height = other.height;
  maxFPS = other.maxFPS;
  rawType = other.rawType;
  codecType = other.codecType;
  std::memcpy(reserved, other.reserved, sizeof(reserved));
}

void VideoCaptureCapabilityWindows::CopyFrom(const VideoCaptureCapability &other) {
  VideoCaptureCapability::CopyFrom(other);
  if (const auto *windows = dynamic_cast<const VideoCaptureCapabilityWindows *>(&other)) {
    capabilityIndex = windows->capabilityIndex;
    supportsFrameRateControl = windows->supportsFrameRateControl;
  }
}

} // namespace webrtc
