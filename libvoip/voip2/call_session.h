// One call session as the engine keeps it: the record of SessionBase, the protocol writer that
// sends the peer's signalling, and the early-media watch of a calling session. Owned by the
// engine's session map on "voip.w"; the transport hands it the peer's media packets there.
#ifndef LIBVOIP_VOIP2_CALL_SESSION_H_
#define LIBVOIP_VOIP2_CALL_SESSION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "libvoip/voip2/protocol/protocol_writer.h"
#include "libvoip/voip2/session_base.h"
#include "transport/media_channel_observer.h"
#include "transport/transport_mgr.h"

namespace voip2 {

class CallSession : public SessionBase, public voip::MediaPacketsReceiver {
public:
  // None when the account type has no writer.
  static std::unique_ptr<CallSession> Create(SessionStateValue state, VoipConnectionInt *sink,
                                             const std::string &account_id,
                                             const std::string &peer_id, bool pstn,
                                             int32_t account_type, uint32_t call_id,
                                             voip::MediaChannelObserver *early_media);

  ProtocolWriter &writer() { return *writer_; }

  // Counts early media while calling and drops every packet otherwise: the media path itself
  // is the media channel's.
  void OnMediaPacket(const std::string &peer_id, bool is_audio, const uint8_t *data,
                     size_t length) override;

private:
  CallSession(SessionStateValue state, std::unique_ptr<ProtocolWriter> writer,
              const std::string &account_id, const std::string &peer_id, bool pstn,
              uint32_t call_id, voip::MediaChannelObserver *early_media);

  std::unique_ptr<ProtocolWriter> writer_;
  voip::MediaChannelObserver *const early_media_;
  bool early_audio_seen_ = false;
  bool early_video_seen_ = false;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_CALL_SESSION_H_
