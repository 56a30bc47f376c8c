// The state every sub-interface of one video engine reaches: the engine's parts, its channel
// manager (with the shared encoder) and its input manager. Lives as long as the engine.
#ifndef VIDEO_ENGINE_VIE_SHARED_DATA_H_
#define VIDEO_ENGINE_VIE_SHARED_DATA_H_

#include <cstdint>
#include <memory>

#include "video/engine/vie_channel_manager.h"
#include "video/engine/vie_channel_parts.h"
#include "video/engine/vie_input_manager.h"

namespace webrtc {

class ViESharedData {
public:
  ViESharedData(VideoEngineObserver *owner, talk_base::Thread *network, ViEEngineParts parts);
  virtual ~ViESharedData();
  ViESharedData(const ViESharedData &) = delete;
  ViESharedData &operator=(const ViESharedData &) = delete;

  bool initialised() const { return initialised_; }
  void set_initialised() { initialised_ = true; }
  VideoEngineObserver *owner() const { return owner_; }
  ViEChannelManager &channel_manager() { return *channel_manager_; }
  ViEInputManager &input_manager() { return *input_manager_; }
  // Returns the last error and clears it.
  int32_t TakeLastError();

private:
  bool initialised_ = false;
  VideoEngineObserver *const owner_;
  const ViEEngineParts parts_;
  std::unique_ptr<ViEChannelManager> channel_manager_;
  std::unique_ptr<ViEInputManager> input_manager_;
  // No operation stores an error: the last-error query always answers 0.
  int32_t last_error_ = 0;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_SHARED_DATA_H_
