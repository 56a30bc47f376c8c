#include "libvoip/voip2/packet_capture.h"

namespace voip2 {

void PacketCapture::Enable(bool on, const SessionMap<SessionBase> &sessions) {
  thread_checker_.Check(__func__);
  if (on == enabled_)
    return;
  enabled_ = on;
  if (on) {
    Follow(sessions);
    return;
  }
  transport_->StopPacketCapture();
  running_ = false;
}

void PacketCapture::Follow(const SessionMap<SessionBase> &sessions) {
  thread_checker_.Check(__func__);
  if (!enabled_)
    return;
  for (const auto &entry : sessions) {
    if (entry.second->state() != kSessionActive)
      continue;
    // A file that could not be opened is tried again at the next change.
    if (!running_)
      running_ = transport_->StartPacketCapture(entry.second->account_id());
    return;
  }
  transport_->StopPacketCapture();
  running_ = false;
}

} // namespace voip2
