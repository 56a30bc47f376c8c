#include "libvoip/voip2/call_session.h"

#include <utility>

#include "libvoip/voip2/peer_id.h"

namespace voip2 {

std::unique_ptr<CallSession> CallSession::Create(SessionStateValue state, VoipConnectionInt *sink,
                                                 const std::string &account_id,
                                                 const std::string &peer_id, bool pstn,
                                                 int32_t account_type, uint32_t call_id,
                                                 voip::MediaChannelObserver *early_media) {
  std::unique_ptr<ProtocolWriter> writer = ProtocolWriter::Create(account_type, sink, account_id);
  if (!writer)
    return nullptr;
  return std::unique_ptr<CallSession>(
      new CallSession(state, std::move(writer), account_id, peer_id, pstn, call_id, early_media));
}

CallSession::CallSession(SessionStateValue state, std::unique_ptr<ProtocolWriter> writer,
                         const std::string &account_id, const std::string &peer_id, bool pstn,
                         uint32_t call_id, voip::MediaChannelObserver *early_media)
    : SessionBase(account_id, peer_id, pstn, state, call_id), writer_(std::move(writer)),
      early_media_(early_media) {}

void CallSession::OnMediaPacket(const std::string &peer_id, bool is_audio, const uint8_t *data,
                                size_t length) {
  if (IsMaskPeer(peer_id) || state() != kSessionCalling || !IsEarlyMediaPacket(data, length))
    return;
  bool &seen = is_audio ? early_audio_seen_ : early_video_seen_;
  if (seen)
    return;
  seen = true;
  if (early_media_)
    early_media_->OnEarlyMediaPacket(peer_id, is_audio);
}

} // namespace voip2
