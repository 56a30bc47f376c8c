#include "video/engine/vie_input_manager.h"

namespace webrtc {

ViEInputManager::ViEInputManager(const ViEEngineParts &)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

ViEInputManager::~ViEInputManager() {
  if (capture_thread_)
    capture_thread_->Stop();
}

bool ViEInputManager::Init(ViEMaskObserver *mask_observer) {
  CriticalSectionScoped guard(lock_.get());
  if (capture_thread_)
    return true;
  std::unique_ptr<talk_base::Thread> thread = talk_base::CreateNamedThread("v.capturer");
  if (!thread || !thread->Start())
    return false;
  capture_thread_ = std::move(thread);
  mask_observer_ = mask_observer;
  return true;
}

int32_t ViEInputManager::NumberOfCaptureDevices() { return 0; }

} // namespace webrtc
