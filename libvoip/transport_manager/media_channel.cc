/*
 * Keeps the wanted state of one peer's media in flags and pushes it to the engine channels when a
 * setter is called and the channel exists. An id of -1 means no channel; setters and received
 * packets check it, so they may come before Start or after Stop. Start makes the voice channel
 * before the video one that is linked to it, and Stop takes them down in the opposite order. The
 * engines call back into this same object, which passes packets, events and frames on under the
 * peer's name.
 */
#include "libvoip/transport_manager/media_channel.h"

namespace voip {

MediaChannel::MediaChannel(VoEWrapChannels *voice, ViEWrapChannels *video, int call_id,
                           bool audio_only, const std::string &peer, MediaChannelObserver *observer,
                           RemoteFrameSink *frame_sink, call_stat::MediaCallStat *stats,
                           const FrameHistogramFactory &make_histogram)
    : voice_(voice), video_(video), call_id_(call_id), audio_only_(audio_only), peer_(peer),
      observer_(observer), frame_sink_(frame_sink), stats_(stats),
      receive_histogram_(make_histogram
                             ? make_histogram(peer, 0, call_id, kRxFrameDelta, kRxFrameSize)
                             : nullptr) {}

// Removes no engine channel. Stop has to come first, because the engines were given this object as
// their observer.
MediaChannel::~MediaChannel() = default;

// Lower is better: 84 is still good, 85 to 169 is medium and 170 upwards is poor.
ConnectionQuality MediaChannel::QualityBand(unsigned value) {
  if (value < 85)
    return kConnectionQualityGood;
  return value < 170 ? kConnectionQualityMedium : kConnectionQualityPoor;
}

// A failure leaves in place what was already made. If the video channel is refused, the voice id
// stays set, and another Start returns false until Stop has removed it. Send requests stored
// earlier are not applied here but by the next setter call.
bool MediaChannel::Start() {
  if (voice_channel_ >= 0 || video_channel_ >= 0)
    return false;
  voice_channel_ = voice_->CreateVoiceChannel(this, audio_only_);
  if (voice_channel_ < 0)
    return false;
  if (!audio_only_) {
    if (!video_)
      return false;
    video_channel_ = video_->CreateVideoChannel(this, this);
    if (video_channel_ < 0)
      return false;
    if (!video_->ConnectAudioChannel(video_channel_, voice_channel_))
      return false;
  }
  // A value that arrived before the channels was only stored, so it is applied now. The flag
  // decides, not the value, so 0 counts as a value too.
  if (remote_value_set_)
    SetRemoteSsrc(remote_value_);
  return true;
}

// Both reports go out even when a channel is absent; its figures then keep their initial values.
void MediaChannel::ReportFinalStats() {
  if (!stats_)
    return;
  AudioChannelStats audio;
  if (voice_channel_ >= 0) {
    voice_->GetDecodingStatistics(voice_channel_, audio.decoding_current, audio.decoding_timing);
    voice_->GetJitterBufferStatistics(voice_channel_, audio.jitter_buffer);
    voice_->GetEchoStatistics(audio.echo);
    voice_->GetLevelStatistics(audio.levels);
  }
  stats_->ReportAudioChannelStats(call_id_, audio);
  VideoChannelStats video;
  if (video_channel_ >= 0) {
    video_->GetVideoReceiveStats(video_channel_, video.receive);
    video_->GetVideoBitrates(video_channel_, video.bitrates);
  }
  stats_->ReportVideoChannelStats(call_id_, video);
}

// Statistics come first because the getters need live channel ids. The video channel is unlinked
// before the voice channel it refers to is deleted. Setting each id to -1 keeps a second Stop away
// from the engines and lets Start work again.
void MediaChannel::Stop() {
  ReportFinalStats();
  if (video_channel_ >= 0) {
    video_->DisconnectAudioChannel(video_channel_);
    video_->SetVideoSend(video_channel_, false);
    video_->DeleteVideoChannel(video_channel_);
    video_channel_ = -1;
    // Reset, so that a restarted channel reports only its own frames.
    if (receive_histogram_)
      receive_histogram_->Report(true);
  }
  if (voice_channel_ >= 0) {
    voice_->StopSend(voice_channel_);
    voice_->DeleteVoiceChannel(voice_channel_);
    voice_channel_ = -1;
  }
}

void MediaChannel::ApplyAudioSend() {
  if (voice_channel_ < 0)
    return;
  if (audio_enabled_ && audio_send_requested_)
    voice_->StartSend(voice_channel_);
  else
    voice_->StopSend(voice_channel_);
}

void MediaChannel::ApplyVideoSend() {
  if (video_channel_ >= 0)
    video_->SetVideoSend(video_channel_, video_enabled_ && video_send_requested_);
}

void MediaChannel::SetAudioSend(bool on) {
  audio_send_requested_ = on;
  ApplyAudioSend();
}

void MediaChannel::SetAudioEnabled(bool on) {
  audio_enabled_ = on;
  ApplyAudioSend();
}

void MediaChannel::SetVideoSend(bool on) {
  video_send_requested_ = on;
  ApplyVideoSend();
}

void MediaChannel::SetVideoEnabled(bool on) {
  video_enabled_ = on;
  ApplyVideoSend();
  ApplyHistogram();
}

void MediaChannel::SetVideoVisible(bool on) {
  video_visible_ = on;
  ApplyHistogram();
}

void MediaChannel::ApplyHistogram() {
  if (!receive_histogram_)
    return;
  if (video_enabled_ && video_visible_)
    receive_histogram_->Start();
  else
    receive_histogram_->Stop();
}

// The sink gets the frame whether or not video is enabled or visible; those two flags only start
// and stop the histogram.
void MediaChannel::DeliverFrame(const webrtc::VideoFrame &frame) {
  if (receive_histogram_)
    receive_histogram_->Add(frame.width, frame.height);
  if (frame_sink_)
    frame_sink_->OnRemoteFrame(peer_, frame);
}

void MediaChannel::SetRemoteSsrc(uint32_t value) {
  remote_value_ = value;
  remote_value_set_ = true;
  if (voice_channel_ >= 0)
    voice_->SetVoiceRemoteValue(voice_channel_, value);
  if (video_channel_ >= 0)
    video_->SetVideoRemoteValue(video_channel_, value);
}

void MediaChannel::ReceivedAudioPacket(const unsigned char *data, unsigned size) {
  if (voice_channel_ >= 0)
    voice_->ReceivedVoicePacket(voice_channel_, data, size);
}

void MediaChannel::ReceivedVideoPacket(const unsigned char *data, unsigned size) {
  if (video_channel_ >= 0)
    video_->ReceivedVideoPacket(video_channel_, data, size);
}

void MediaChannel::OnQuality(unsigned char value) {
  if (stats_)
    stats_->ReportVoiceQuality(call_id_, value);
  const ConnectionQuality band = QualityBand(value);
  if (band == quality_band_)
    return;
  // The stored band starts at -1, which matches no band, so the first value is always reported.
  // The values 0, 84, 85 then give two reports, good and medium.
  quality_band_ = band;
  observer_->OnConnectionQuality(peer_, band);
}

void MediaChannel::OnVoiceEvent(unsigned char code, int value, const char *data, unsigned size) {
  // The unsigned copy keeps the shifts free of sign extension. For 0x4B4C4154 the lowest byte 0x54
  // comes first, giving T, A, L, K. The array has no terminating zero, so it must be read as
  // exactly four characters.
  const uint32_t bits = static_cast<uint32_t>(value);
  const char name[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8),
                        static_cast<char>(bits >> 16), static_cast<char>(bits >> 24)};
  observer_->OnRtcpAppReceived(peer_, code, name,
                               size && data ? std::string(data, size) : std::string());
}

int MediaChannel::SendRtpPacket(int, const void *data, int length) {
  Forward(true, false, data, length);
  return length;
}

int MediaChannel::SendRtcpPacket(int, const void *data, int length) {
  Forward(true, true, data, length);
  return length;
}

void MediaChannel::SendVideoRtp(const unsigned char *data, int size) {
  Forward(false, false, data, size);
}

void MediaChannel::SendVideoRtcp(const unsigned char *data, int size) {
  Forward(false, true, data, size);
}

void MediaChannel::Forward(bool audio, bool rtcp, const void *data, int size) {
  if (size > 0)
    observer_->SendMediaPacket(peer_, audio, rtcp, static_cast<const unsigned char *>(data), size);
}

} // namespace voip
