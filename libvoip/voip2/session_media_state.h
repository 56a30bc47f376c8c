// The media state of one call session's peer (path connection states, ZRTP state, remote
// media) and the session events each report of the transport produces. Owned by the session on
// "voip.w"; it only computes, the engine acts on the result.
#ifndef LIBVOIP_VOIP2_SESSION_MEDIA_STATE_H_
#define LIBVOIP_VOIP2_SESSION_MEDIA_STATE_H_

#include <cstdint>
#include <vector>

#include "libvoip/voip2/voip_types.h"
#include "transport/transport_mgr.h"
#include "transport/zrtp_session.h"

namespace voip2 {

// Sound states the media state asks for the peer.
enum MediaSoundState : int32_t {
  kSoundConnected = 4,
  kSoundConnecting = 5,
  kSoundReconnecting = 6,
  kSoundNoMedia = 7,
};

struct PeerMediaValues {
  voip::ConnectionState audio_path = voip::kConnectionStateInitial;
  voip::ConnectionState video_path = voip::kConnectionStateInitial;
  bool remote_audio = true;
  bool remote_video = true;
  voip::ZrtpSession::ZrtpState zrtp = voip::ZrtpSession::kZrtpInitial;
};

// What an update asks of the engine. For an inactive session only the values were stored and
// `active` is false: nothing else applies.
struct MediaStateUpdate {
  bool active = false;
  // The media-connected predicate changed; `connected` is its new value. When it became true
  // and the codec manager refuses the peer, the engine ends the session and ignores the rest.
  bool connected_changed = false;
  bool connected = false;
  // Set when a reconnect timer is due (the media was lost), with the count it must find.
  bool arm_reconnect_timer = false;
  uint32_t change_count = 0;
  bool playout_changed = false;
  bool playout_on = false;
  bool video_receive_changed = false;
  bool video_receive_on = false;
  // The layout learns the remote audio flag / the remote video size.
  bool remote_audio_reported = false;
  bool remote_video_reported = false;
  std::vector<SessionEvent> events; // in the order the host receives them
  MediaSoundState sound_state = kSoundConnecting;
};

class SessionMediaState {
public:
  const PeerMediaValues &values() const { return values_; }
  uint32_t change_count() const { return change_count_; }
  bool announced() const { return announced_; }

  // False while ZRTP has not secured the media (states 0 and 11); otherwise every medium that
  // is on must have left the initial path state.
  bool IsMediaConnected() const;

  // Stores `next` and, for an active session, reports what changed against the stored values.
  MediaStateUpdate Update(const PeerMediaValues &next, bool active);
  // Reports the whole state of an active session again, relative to the initial values.
  MediaStateUpdate Reannounce(bool active);

  // The sound state for the current values.
  MediaSoundState SoundState() const;

private:
  PeerMediaValues values_;
  uint32_t change_count_ = 0;
  bool announced_ = false;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_SESSION_MEDIA_STATE_H_
