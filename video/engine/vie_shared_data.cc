/*
 * Builds and owns the two managers that the sub-interfaces share.
 */
#include "video/engine/vie_shared_data.h"

namespace webrtc {

// Both managers take the member `parts_`, declared before them and so already filled; the
// parameter has been moved from.
ViESharedData::ViESharedData(VideoEngineObserver *owner, talk_base::Thread *network,
                             ViEEngineParts parts)
    : owner_(owner), parts_(std::move(parts)),
      channel_manager_(new ViEChannelManager(owner, network, parts_)),
      input_manager_(new ViEInputManager(parts_)) {}

ViESharedData::~ViESharedData() {
  input_manager_.reset();
  channel_manager_.reset();
}

int32_t ViESharedData::TakeLastError() {
  const int32_t error = last_error_;
  last_error_ = 0;
  return error;
}

} // namespace webrtc
