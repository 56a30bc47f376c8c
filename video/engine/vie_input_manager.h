// Owns the capture thread "v.capturer" and, once initialised, the capture devices the engine can
// open. Created with the engine; called from the call engine's threads.
#ifndef VIDEO_ENGINE_VIE_INPUT_MANAGER_H_
#define VIDEO_ENGINE_VIE_INPUT_MANAGER_H_

#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "base/thread.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {

class ViEInputManager {
public:
  explicit ViEInputManager(const ViEEngineParts &parts);
  ~ViEInputManager();
  ViEInputManager(const ViEInputManager &) = delete;
  ViEInputManager &operator=(const ViEInputManager &) = delete;

  // Starts the capture thread; false when it cannot run.
  bool Init(ViEMaskObserver *mask_observer);
  int32_t NumberOfCaptureDevices();
  talk_base::Thread *capture_thread() const { return capture_thread_.get(); }

private:
  std::unique_ptr<CriticalSectionWrapper> lock_;
  std::unique_ptr<talk_base::Thread> capture_thread_;
  ViEMaskObserver *mask_observer_ = nullptr;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_INPUT_MANAGER_H_
