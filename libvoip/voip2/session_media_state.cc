/*
 * Turns successive media reports for one peer into an ordered event list, with flags for playout,
 * video receive and the reconnect timer. Each update is compared with the stored values, so the
 * result depends on the order of the reports. The values, the count of connection changes and the
 * announced flag carry over between calls; an update of an inactive session moves only the values.
 */
#include "libvoip/voip2/session_media_state.h"

namespace voip2 {

namespace {

bool ZrtpUsable(voip::ZrtpSession::ZrtpState state) {
  return state != voip::ZrtpSession::kZrtpInitial && state != voip::ZrtpSession::kZrtpNotSecured;
}

// Events for path states 1, 2, 3 follow each other; any other state has the fourth.
SessionEvent PathEvent(SessionEvent first, voip::ConnectionState state) {
  // With audio events starting at 22, state 2 gives 22 + 1 = 23 and state 7 gives 22 + 3 = 25. The
  // cast relies on the four events of a path staying consecutive.
  const int32_t offset = state >= 1 && state <= 3 ? state - 1 : 3;
  return static_cast<SessionEvent>(first + offset);
}

// The caller must filter out the silent state first, as it would come out here as not secure.
SessionEvent ZrtpEvent(voip::ZrtpSession::ZrtpState state) {
  if (state == voip::ZrtpSession::kZrtpSecure)
    return kEventZrtpSecure;
  if (state == voip::ZrtpSession::kZrtpNotSupported)
    return kEventZrtpNotSupported;
  return kEventZrtpNotSecure;
}

// ZRTP state 2 is a passing step and reports nothing.
constexpr int32_t kZrtpSilentState = 2;

} // namespace

// A medium that is off does not count, so with usable ZRTP and both media off the result is true.
bool SessionMediaState::IsMediaConnected() const {
  if (!ZrtpUsable(values_.zrtp))
    return false;
  if (values_.remote_audio && values_.audio_path == voip::kConnectionStateInitial)
    return false;
  if (values_.remote_video && values_.video_path == voip::kConnectionStateInitial)
    return false;
  return true;
}

MediaSoundState SessionMediaState::SoundState() const {
  if (!values_.remote_audio && !values_.remote_video)
    return kSoundNoMedia;
  if (IsMediaConnected())
    return kSoundConnected;
  return change_count_ != 0 ? kSoundReconnecting : kSoundConnecting;
}

MediaStateUpdate SessionMediaState::Update(const PeerMediaValues &next, bool active) {
  // The old values and the old predicate must be taken before values_ is overwritten, or no change
  // would be seen.
  const PeerMediaValues old = values_;
  const bool was_connected = IsMediaConnected();
  values_ = next;
  MediaStateUpdate update;
  update.change_count = change_count_;
  if (!active)
    return update;
  update.active = true;

  const bool connected = IsMediaConnected();
  update.connected = connected;
  if (connected != was_connected) {
    update.connected_changed = true;
    update.change_count = ++change_count_;
    update.arm_reconnect_timer = !connected;
    update.events.push_back(connected ? kEventMediaConnected : kEventMediaDisconnected);
  }

  // Playout and video receive depend on ZRTP too, so a change of it reports both paths again even
  // when they stayed the same.
  const bool zrtp_changed = next.zrtp != old.zrtp;
  if (zrtp_changed && next.zrtp != kZrtpSilentState)
    update.events.push_back(ZrtpEvent(next.zrtp));

  const bool usable = ZrtpUsable(next.zrtp);
  if (next.audio_path != old.audio_path || zrtp_changed) {
    update.playout_changed = true;
    update.playout_on = next.audio_path != voip::kConnectionStateInitial && usable;
    update.events.push_back(PathEvent(kEventAudioPathDown, next.audio_path));
  }
  if (next.video_path != old.video_path || zrtp_changed) {
    update.video_receive_changed = true;
    update.video_receive_on = next.video_path != voip::kConnectionStateInitial && usable;
    update.events.push_back(PathEvent(kEventVideoPathDown, next.video_path));
  }
  if (next.remote_audio != old.remote_audio || !announced_) {
    update.remote_audio_reported = true;
    update.events.push_back(next.remote_audio ? kEventRemoteAudioOn : kEventRemoteAudioOff);
  }
  // Unlike audio, remote video is also reported whenever the connection comes or goes.
  if (update.connected_changed || next.remote_video != old.remote_video || !announced_) {
    update.remote_video_reported = true;
    update.events.push_back(next.remote_video ? kEventRemoteVideoOn : kEventRemoteVideoOff);
  }
  announced_ = true;
  // Comes after the count was raised, so that a loss reads as reconnecting and not as connecting.
  update.sound_state = SoundState();
  return update;
}

// Resetting to the initial values makes the update see the whole state as new. Those values are
// not connected, so a connected session raises the count again, and a timer armed with the older
// count no longer applies.
MediaStateUpdate SessionMediaState::Reannounce(bool active) {
  const PeerMediaValues current = values_;
  values_ = PeerMediaValues();
  return Update(current, active);
}

} // namespace voip2
