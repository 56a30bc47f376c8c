/*
 * Forwards channel, codec and capture calls to the video engine's sub-interfaces and turns their
 * results into the forms the media channels expect. Most methods pass straight through. The
 * exception is the RTP report: receive statistics and bitrates both need it, but reading it starts
 * a new interval, so one reading is kept per channel and shared between them.
 */
#include "libvoip/voip2/vie_wrap_impl.h"

#include <algorithm>

#include "libvoip/voip2/media_packet_kind.h"

namespace voip {

ViEWrapImpl::ViEWrapImpl(const ViEInterfaces &interfaces) : engine_(interfaces) {}

// The wrapper gives back the four interfaces it was constructed with, so they must not be used
// through it afterwards.
ViEWrapImpl::~ViEWrapImpl() {
  engine_.base->Release();
  engine_.capture->Release();
  engine_.rtp->Release();
  engine_.codec->Release();
}

bool ViEWrapImpl::Init(webrtc::ViEMaskObserver *mask_observer) {
  return engine_.base->Init(mask_observer) == 0;
}

int ViEWrapImpl::SetVoiceEngine(webrtc::VoiceEngine *voice_engine) {
  return engine_.base->SetVoiceEngine(voice_engine);
}

int ViEWrapImpl::NumberOfCodecs() { return engine_.codec->NumberOfCodecs(); }

int ViEWrapImpl::GetCodec(int index, webrtc::VideoCodec *codec) {
  return engine_.codec->GetCodec(index, *codec);
}

int ViEWrapImpl::SetSendCodec(const webrtc::VideoCodec &codec, uint32_t fps) {
  return engine_.codec->SetSendCodec(codec, fps);
}

int ViEWrapImpl::SetRecordingCallback(webrtc::ViERecordingCallback *callback) {
  return engine_.capture->SetRecordingCallback(callback);
}

int ViEWrapImpl::CreateVideoChannel(VideoChannelObserver *observer,
                                    webrtc::ViEFrameCallback *frames) {
  const int channel = engine_.base->CreateChannel(observer, frames);
  if (channel < 0)
    return -1;
  // A new channel may get the number of an earlier one and must not inherit its unread report.
  ForgetRtpReport(channel);
  return channel;
}

bool ViEWrapImpl::ConnectAudioChannel(int video_channel, int voice_channel) {
  return engine_.base->ConnectAudioChannel(video_channel, voice_channel) == 0;
}

void ViEWrapImpl::DisconnectAudioChannel(int video_channel) {
  engine_.base->DisconnectAudioChannel(video_channel);
}

void ViEWrapImpl::SetVideoSend(int channel, bool on) {
  if (on)
    engine_.base->StartSend(channel);
  else
    engine_.base->StopSend(channel);
}

void ViEWrapImpl::DeleteVideoChannel(int channel) {
  engine_.base->DeleteChannel(channel);
  ForgetRtpReport(channel);
}

void ViEWrapImpl::SetVideoRemoteValue(int channel, uint32_t value) {
  engine_.base->SetReceiveOption(channel, value);
}

void ViEWrapImpl::ReceivedVideoPacket(int channel, const unsigned char *data, unsigned size) {
  // Packets too short to classify are counted and never reach the engine.
  if (ClassifyMediaPacket(data, size) == MediaPacketKind::kTooShort) {
    ++dropped_packets_;
    return;
  }
  engine_.rtp->ReceivedRTPPacket(channel, data, size);
}

void ViEWrapImpl::GetVideoReceiveStats(int channel, VideoReceiveStats &stats) {
  // Cleared first, so a failed query leaves zeros rather than the caller's old figures.
  stats = VideoReceiveStats();
  webrtc::JitterAndLostStatistics jitter;
  // Leaving here does not touch the shared report, so one kept for the bitrates stays available.
  if (engine_.base->GetReceiveStatistics(channel, jitter, stats.decoder) != 0) {
    stats.decoder = webrtc::VideoDecoderStatistics();
    return;
  }
  // Clamped before the cast: -1 would otherwise become 4294967295.
  stats.cumulative_lost = static_cast<uint32_t>(std::max(0, jitter.lost_packets));
  stats.jitter = static_cast<uint32_t>(std::max(0, jitter.mean_spread_ms));
  // The engine offers no slot for the receiver's fraction lost and extended highest sequence
  // number (its report figures start a new interval when read): they stay 0.
  stats.rtt_ms = std::max(0, ShareRtpReport(channel).path.average_rtt_ms);
}

void ViEWrapImpl::GetVideoBitrates(int channel, VideoBitrates &bitrates) {
  const RtpReport report = ShareRtpReport(channel);
  bitrates.sent_kbps = static_cast<uint32_t>(std::max(0, report.path.send_rate.mean));
  bitrates.received_kbps = static_cast<uint32_t>(std::max(0, report.path.receive_rate.mean));
  bitrates.retransmits = report.retransmits;
}

// The first call reads the engine and keeps the report; the next call for that channel takes the
// kept one and erases it; a third reads again. Asking for receive statistics and then bitrates
// thus costs one reading, and both describe the same interval.
ViEWrapImpl::RtpReport ViEWrapImpl::ShareRtpReport(int channel) {
  // The map of kept reports has no lock, so its users must stay on one thread. Packet reception
  // does not touch it.
  thread_checker_.Check(__func__);
  const auto kept = unread_reports_.find(channel);
  if (kept != unread_reports_.end()) {
    const RtpReport report = kept->second;
    unread_reports_.erase(kept);
    return report;
  }
  RtpReport report;
  engine_.rtp->GetRtpStatistics(channel, report.path, report.retransmits);
  unread_reports_[channel] = report;
  return report;
}

void ViEWrapImpl::ForgetRtpReport(int channel) {
  thread_checker_.Check(__func__);
  unread_reports_.erase(channel);
}

} // namespace voip
