/*
 * Drives a component's handles through creation, initialisation, configuration and destruction,
 * leaving each step to the subclass's virtual methods. Enabling runs Initialize, which ends in
 * Configure; handles persist across disabling, so enabling again initialises them afresh without
 * creating them.
 */
#include "audio/processing/processing_component.h"

namespace webrtc {

namespace {
constexpr int kCreationFailedError = -2;
}

int ProcessingComponent::Initialize() {
  if (!enabled_)
    return 0;
  num_handles_ = NumHandlesRequired();
  // The vector does not shrink here: when fewer handles are needed, the extra ones stay until
  // Destroy, while num_handles_ limits the loops to those in use.
  if (static_cast<int>(handles_.size()) < num_handles_)
    handles_.resize(num_handles_, nullptr);
  for (int i = 0; i < num_handles_; ++i) {
    if (handles_[i] == nullptr) {
      handles_[i] = CreateHandle();
      if (handles_[i] == nullptr)
        return kCreationFailedError;
    }
    if (InitializeHandle(handles_[i]) != 0)
      return GetHandleError(handles_[i]);
  }
  initialized_ = true;
  return Configure();
}

int ProcessingComponent::Destroy() {
  for (auto it = handles_.rbegin(); it != handles_.rend(); ++it)
    if (*it != nullptr)
      DestroyHandle(*it);
  handles_.clear();
  initialized_ = false;
  return 0;
}

int ProcessingComponent::Configure() {
  if (!initialized_)
    return 0;
  for (int i = 0; i < num_handles_; ++i)
    if (ConfigureHandle(handles_[i]) != 0)
      return GetHandleError(handles_[i]);
  return 0;
}

int ProcessingComponent::EnableComponent(bool enable) {
  if (enable && !enabled_) {
    // Set first, because Initialize returns 0 at once while the component is disabled.
    enabled_ = true;
    const int error = Initialize();
    if (error != 0) {
      enabled_ = false;
      return error;
    }
    return 0;
  }
  enabled_ = enable;
  return 0;
}

} // namespace webrtc
