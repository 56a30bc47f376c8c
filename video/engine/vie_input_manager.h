// Owns the capture thread "v.capturer" and, once initialised, the capture buffer that every
// captured picture passes through. Created with the engine; called from the call engine's
// threads.
#ifndef VIDEO_ENGINE_VIE_INPUT_MANAGER_H_
#define VIDEO_ENGINE_VIE_INPUT_MANAGER_H_

#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "base/thread.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_capture_buffer.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {

class ViEInputManager {
public:
  explicit ViEInputManager(const ViEEngineParts &parts);
  ~ViEInputManager();
  ViEInputManager(const ViEInputManager &) = delete;
  ViEInputManager &operator=(const ViEInputManager &) = delete;

  // Starts the capture thread and makes the buffer; false when the thread cannot run.
  bool Init(ViEMaskObserver *mask_observer);
  int32_t NumberOfCaptureDevices();
  talk_base::Thread *capture_thread() const { return capture_thread_.get(); }
  // Null before Init.
  ViECaptureBuffer *buffer() const { return buffer_.get(); }

  // Forwarded to the buffer; ignored before Init.
  void SetSendCallback(ViEFrameCallback *callback);
  void SetPreviewCallback(ViEFrameCallback *callback);
  void SetRawFrameCallback(ViEFrameCallback *callback);

private:
  std::unique_ptr<CriticalSectionWrapper> lock_;
  std::unique_ptr<talk_base::Thread> capture_thread_;
  std::unique_ptr<ViECaptureBuffer> buffer_;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_INPUT_MANAGER_H_
