/*
 * Builds the signalling texts for call messages by handing fields one after another to a
 * SignalingDataWriter and returning its text. Invites, answers and add-me requests start from the
 * caller's local description, while the other announcements start from an empty writer. The invite
 * also walks the session map to describe the other members. Nothing here changes a session.
 */
#include "libvoip/voip2/session_signaling.h"

#include "libvoip/voip2/peer_id.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace voip2 {

ConfPeerMap InvitePeerList(const SessionMap<SessionBase> &sessions, const std::string &peer) {
  ConfPeerMap peers;
  for (const auto &entry : sessions) {
    // Map entries must hold a session, as the pointer is used without a test.
    const SessionBase &session = *entry.second;
    if (entry.first == peer || IsMaskPeer(entry.first))
      continue;
    ConfPeer member;
    if (session.state() == kSessionActive) {
      member.confirmed = session.active.confirmed;
      member.invited_by = session.active.invited_by;
    } else if (session.state() == kSessionCalling) {
      // An unanswered call was placed by this account, so it counts as the inviter; an active
      // session carries its own inviter.
      member.invited_by = session.account_id();
    } else {
      continue;
    }
    // Only an active session can have set this. Any other listed member goes out with ConfPeer's
    // default media and group fields.
    if (member.confirmed) {
      member.support_conf = session.active.supports_group;
      member.audio = session.media.values().remote_audio;
      member.video = session.media.values().remote_video;
    }
    peers.emplace(entry.first, member);
  }
  return peers;
}

std::string BuildInviteSignaling(const SessionMap<SessionBase> &sessions, const std::string &peer,
                                 const std::string &local_description, uint32_t accept_timeout_sec,
                                 bool fast_connect) {
  SignalingDataWriter writer(local_description);
  writer.WriteTimeoutSec(accept_timeout_sec);
  writer.WritePeerList(InvitePeerList(sessions, peer));
  writer.WriteFastConnect(fast_connect);
  return writer.ToString();
}

std::string BuildAcceptSignaling(uint32_t timeout_sec, bool fast_connect,
                                 const std::string &local_description) {
  SignalingDataWriter writer(local_description);
  writer.WriteTimeoutSec(timeout_sec);
  writer.WriteFastConnect(fast_connect);
  return writer.ToString();
}

std::string BuildAddMeSignaling(bool audio, bool video, const std::string &local_description,
                                uint32_t first_connect_timeout_sec) {
  SignalingDataWriter writer(local_description);
  writer.WriteAddMe(audio, video, first_connect_timeout_sec);
  return writer.ToString();
}

std::string BuildAlreadyInvitedSignaling(bool already_invited) {
  SignalingDataWriter writer;
  writer.WriteAlreadyInvited(already_invited);
  return writer.ToString();
}

std::string BuildAcceptedPeerSignaling(const SessionBase *member, uint32_t timeout_sec) {
  // The null test has to come first, because state() is read through the pointer.
  if (!member || member->state() != kSessionActive)
    return std::string();
  SignalingDataWriter writer;
  // Audio is announced as on whatever the session holds. Video comes from the active record here,
  // whereas the invite's peer list takes it from the media values.
  writer.WriteAcceptedPeer(member->peer_id(), true, member->active.remote_video,
                           member->active.supports_group, timeout_sec);
  return writer.ToString();
}

std::string BuildInvitedPeerSignaling(const SessionBase *member, uint32_t accept_timeout_sec,
                                      bool video) {
  // A session in any state will do, since an invited member is normally still being called.
  if (!member)
    return std::string();
  SignalingDataWriter writer;
  writer.WriteInvitedPeer(member->peer_id(), accept_timeout_sec, video);
  return writer.ToString();
}

std::string BuildRemovePeerSignaling(const SessionBase *member) {
  if (!member)
    return std::string();
  SignalingDataWriter writer;
  writer.WriteRemovePeer(member->peer_id());
  return writer.ToString();
}

} // namespace voip2
