#include "video/engine/vie_input_manager.h"

namespace webrtc {

ViEInputManager::ViEInputManager(const ViEEngineParts &)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

ViEInputManager::~ViEInputManager() {
  // The buffer's pending work ends with its thread.
  if (capture_thread_)
    capture_thread_->Stop();
  buffer_.reset();
}

bool ViEInputManager::Init(ViEMaskObserver *mask_observer) {
  CriticalSectionScoped guard(lock_.get());
  if (capture_thread_)
    return true;
  std::unique_ptr<talk_base::Thread> thread = talk_base::CreateNamedThread("v.capturer");
  if (!thread || !thread->Start())
    return false;
  capture_thread_ = std::move(thread);
  buffer_ = std::make_unique<ViECaptureBuffer>(capture_thread_.get(), mask_observer);
  return true;
}

int32_t ViEInputManager::NumberOfCaptureDevices() { return 0; }

void ViEInputManager::SetSendCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(lock_.get());
  if (buffer_)
    buffer_->SetSendCallback(callback);
}

void ViEInputManager::SetPreviewCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(lock_.get());
  if (buffer_)
    buffer_->SetPreviewCallback(callback);
}

void ViEInputManager::SetRawFrameCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(lock_.get());
  if (buffer_)
    buffer_->SetRawFrameCallback(callback);
}

} // namespace webrtc
