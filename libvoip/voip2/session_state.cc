/*
 * Ties a session's record to its protocol writer and its one channel. Create refuses mismatched
 * parts, so later code can rely on exactly one of the two channel pointers being set. Control
 * calls are checked against the owning thread and forwarded to that channel, while OnMediaPacket
 * may run on another thread and picks a path by session state. The receive lock keeps packet
 * delivery apart from starting and stopping the media channel.
 */
#include "libvoip/voip2/session_state.h"

#include <utility>

#include "libvoip/voip2/peer_id.h"

namespace voip2 {

std::unique_ptr<SessionState_t>
SessionState_t::Create(SessionStateValue state, VoipConnectionInt *sink,
                       const std::string &account_id, const std::string &peer_id, bool pstn,
                       int32_t account_type, uint32_t call_id,
                       voip::MediaChannelObserver *early_media, SessionChannel channel) {
  std::unique_ptr<ProtocolWriter> writer = ProtocolWriter::Create(account_type, sink, account_id);
  // A mask peer needs a mask channel alone and any other peer a media channel alone. Having both
  // or neither fails in either case, which is why StartChannel and StopChannel use the media
  // pointer untested once the mask is ruled out.
  const bool channel_fits =
      IsMaskPeer(peer_id) ? channel.mask && !channel.media : channel.media && !channel.mask;
  if (!writer || !channel_fits)
    return nullptr;
  // The constructor is private, out of reach of std::make_unique, so new is called here.
  return std::unique_ptr<SessionState_t>(new SessionState_t(state, std::move(writer), account_id,
                                                            peer_id, pstn, call_id, early_media,
                                                            std::move(channel)));
}

SessionState_t::SessionState_t(SessionStateValue state, std::unique_ptr<ProtocolWriter> writer,
                               const std::string &account_id, const std::string &peer_id, bool pstn,
                               uint32_t call_id, voip::MediaChannelObserver *early_media,
                               SessionChannel channel)
    : SessionBase(account_id, peer_id, pstn, state, call_id), writer_(std::move(writer)),
      early_media_(early_media), channel_(std::move(channel)) {}

SessionState_t::~SessionState_t() = default;

bool SessionState_t::StartChannel() {
  thread_checker_.Check(__func__);
  if (channel_.mask)
    return channel_.mask->Start();
  // Packets wait here until the channel has started and its audio is enabled. The mask path needs
  // no lock because packets never go to a mask channel.
  std::lock_guard<std::mutex> hold(receive_lock_);
  if (!channel_.media->Start())
    return false;
  // The voice holder sends only on enabled channels: a send request made before the start
  // takes effect now.
  channel_.media->SetAudioEnabled(true);
  return true;
}

void SessionState_t::StopChannel() {
  thread_checker_.Check(__func__);
  if (channel_.mask)
    return channel_.mask->Stop();
  // Waits for a packet already being delivered, so Stop does not run in the middle of one.
  std::lock_guard<std::mutex> hold(receive_lock_);
  channel_.media->Stop();
}

bool SessionState_t::SetAudioSend(bool on) {
  thread_checker_.Check(__func__);
  if (!channel_.media)
    return false;
  channel_.media->SetAudioSend(on);
  return true;
}

bool SessionState_t::SetVideoSend(bool on) {
  thread_checker_.Check(__func__);
  if (!channel_.media)
    return false;
  channel_.media->SetVideoSend(on);
  return true;
}

void SessionState_t::SetRemoteVideoVisible(bool on) {
  thread_checker_.Check(__func__);
  if (channel_.media)
    channel_.media->SetVideoVisible(on);
}

void SessionState_t::SetRemoteSsrc(uint32_t value) {
  thread_checker_.Check(__func__);
  if (channel_.media)
    channel_.media->SetRemoteSsrc(value);
}

void SessionState_t::SetVideoReceive(bool on) {
  thread_checker_.Check(__func__);
  if (channel_.media)
    channel_.media->SetVideoReceive(on);
}

int SessionState_t::voice_channel() const {
  return channel_.media ? channel_.media->voice_channel() : -1;
}

void SessionState_t::OnMediaPacket(const std::string &peer_id, bool is_audio, const uint8_t *data,
                                   size_t length) {
  if (!channel_.media)
    return;
  // Read once, so that both tests below judge the packet by the same state even if the session
  // changes meanwhile.
  const SessionStateValue now = state();
  if (now == kSessionActive) {
    std::lock_guard<std::mutex> hold(receive_lock_);
    const unsigned size = static_cast<unsigned>(length);
    if (is_audio)
      channel_.media->ReceivedAudioPacket(data, size);
    else
      channel_.media->ReceivedVideoPacket(data, size);
    return;
  }
  if (now != kSessionCalling || !IsEarlyMediaPacket(data, length))
    return;
  std::atomic<bool> &seen = is_audio ? early_audio_seen_ : early_video_seen_;
  // exchange sets the flag and returns its old value in one step, so of two threads racing only
  // one goes on. The flags are never reset: three early audio packets and one early video packet
  // give two reports in the session's life, one for each kind.
  if (seen.exchange(true))
    return;
  if (early_media_)
    early_media_->OnEarlyMediaPacket(peer_id, is_audio);
}

} // namespace voip2
