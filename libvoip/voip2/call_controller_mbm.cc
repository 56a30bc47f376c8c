// The engine's minimal bandwidth mode told to the peers of its sessions.
#include "libvoip/voip2/call_controller.h"

#include "libvoip/voip2/peer_id.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace voip2 {

void CallController::AnnounceMbm(bool on) {
  thread_checker_.Check(__func__);
  SignalingDataWriter writer;
  writer.WriteMbm(on);
  const std::string text = writer.ToString();
  for (auto &entry : sessions_) {
    SessionState_t &session = *FindSession(entry.first);
    // The masks peer is no one to write to.
    if (IsMaskPeer(session.peer_id()))
      continue;
    const bool reached = (session.state() == kSessionCalling && session.calling.contacted) ||
                         (session.state() == kSessionRinging && session.ringing.accepted) ||
                         session.state() == kSessionActive;
    if (reached)
      SendTransportMsg(session, session.CurrentSessionId(), text);
  }
}

} // namespace voip2
