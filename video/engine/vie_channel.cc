#include "video/engine/vie_channel.h"

#include <algorithm>

#include "base/tick_time.h"

namespace webrtc {
namespace {

// The extra delay after a loss steps down this often: a re-sent packet comes within a round
// trip and a NACK period, and one loss says little about the next seconds.
constexpr uint32_t kExtraDelayStepMs = 1000;

constexpr int32_t kRtpTicksPerMs = 90;

// NTP fractions differ by up to a second either way: the difference is taken in 64 bits, where
// a 32-bit one would wrap past half a second and put the result a whole second off.
int32_t FractionDifferenceMs(uint32_t fraction, uint32_t minus) {
  const int64_t difference = int64_t{fraction} - int64_t{minus};
  return static_cast<int32_t>(static_cast<float>(difference) * 1000.0f / 4294967296.0f);
}

} // namespace

RenderOffset ComputeRenderOffset(int32_t spread_ms, std::optional<int32_t> minimum_ms,
                                 int32_t extra_delay_ms, int32_t relative_delay_ms,
                                 int32_t playout_delay_ms) {
  RenderOffset result;
  // A re-sent packet is waited for within the arrival spread as well: the two overlap.
  int32_t base = std::max(spread_ms, extra_delay_ms) + 20;
  if (base > 500)
    base = (base - 500) / 2 + 500; // long spreads are only half followed
  result.base_ms = base;
  const int32_t audio_lead = std::max(0, relative_delay_ms - spread_ms / 2);
  // What the video needs of its own: what it waits for audio beyond that is no reason for audio
  // to wait longer, else each side's wait feeds the other's.
  result.video_delay_ms = audio_lead + base;
  if (minimum_ms) {
    const int32_t for_audio = playout_delay_ms - audio_lead;
    const int32_t for_video = base - std::min(0, relative_delay_ms + playout_delay_ms / 2);
    result.has_offset = true;
    result.offset_ms = *minimum_ms + std::max(for_audio, for_video);
  }
  return result;
}

bool RelativeDelayMs(const NTPTimers &audio, const NTPTimers &video, int32_t *delay_ms) {
  if (audio.sender_fraction == 0 || video.sender_fraction == 0)
    return false;
  const int64_t seconds =
      static_cast<int64_t>(static_cast<int32_t>(audio.sender_seconds - video.sender_seconds)) -
      static_cast<int32_t>(audio.arrival_seconds - video.arrival_seconds);
  const int64_t delay = seconds * 1000 +
                        FractionDifferenceMs(video.arrival_fraction, audio.arrival_fraction) -
                        FractionDifferenceMs(video.sender_fraction, audio.sender_fraction);
  if (delay < -1000 || delay > 1000)
    return false;
  *delay_ms = static_cast<int32_t>(delay);
  return true;
}

int32_t ExtraDelay::Update(int32_t counter_sum, uint32_t now_ms) {
  if (counter_sum != counter_marker_) {
    counter_marker_ = counter_sum;
    extra_delay_ms_ = 200;
    since_ms_ = now_ms;
  }
  if (now_ms - since_ms_ > kExtraDelayStepMs) {
    extra_delay_ms_ = extra_delay_ms_ > 50 ? extra_delay_ms_ - 50 : 0;
    since_ms_ = now_ms;
  }
  return extra_delay_ms_;
}

ViEChannel::ViEChannel(int32_t id, RtpRtcp *rtp_module, VideoChannelObserver *transport_sink,
                       ViEFrameCallback *render_callback, const ViEEngineParts &parts)
    : id_(id), decode_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      rtp_module_(rtp_module),
      decoder_(parts.create_stream_decoder ? parts.create_stream_decoder(id, this) : nullptr),
      sync_lock_(CriticalSectionWrapper::CreateCriticalSection()), transport_sink_(transport_sink),
      render_stream_(parts.create_render_stream ? parts.create_render_stream(this) : nullptr),
      render_callback_(render_callback) {}

ViEChannel::~ViEChannel() {
  if (render_stream_ && render_started_)
    render_stream_->Stop();
  if (rtp_module_ != nullptr)
    rtp_module_->RegisterTransport(nullptr);
  // The decoder's thread may still hand over a picture until the decoder is gone.
  decoder_.reset();
  render_stream_.reset();
}

int32_t ViEChannel::Init() {
  if (rtp_module_ == nullptr || !decoder_ || !render_stream_)
    return -1;
  rtp_module_->RegisterTransport(this);
  {
    CriticalSectionScoped guard(decode_lock_.get());
    arrival_spread_.Reset();
  }
  if (render_stream_->Start() != 0)
    return -1;
  render_started_ = true;
  return 0;
}

int32_t ViEChannel::ReceivedPacket(const uint8_t *data, uint16_t length, uint32_t now_ms) {
  if (data == nullptr || length == 0)
    return -1;
  bool reset = false;
  WebRtcRTPHeader header;
  const uint8_t *payload = nullptr;
  uint32_t payload_length = 0;
  NTPTimers timing;
  bool sender_report = false;
  const int32_t result = rtp_module_->IncomingPacket(
      data, length, now_ms, &reset, &header, &payload, &payload_length, &timing, &sender_report);
  {
    CriticalSectionScoped guard(decode_lock_.get());
    if (sender_report)
      sender_timing_ = timing;
    if (reset) {
      arrival_spread_.Reset();
      sender_timing_ = NTPTimers();
    }
  }
  if (payload != nullptr && payload_length > 0) {
    VideoStreamState state;
    decoder_->IncomingPacket(payload, payload_length, header, now_ms, &state);
    rtp_module_->SendFeedback(&state, header.payload_type, now_ms);
  }
  return result;
}

void ViEChannel::SetVoiceChannel(int32_t voice_channel, VoEVideoSync *voice_sync) {
  CriticalSectionScoped guard(sync_lock_.get());
  voice_channel_ = voice_channel;
  voice_sync_ = voice_sync;
}

void ViEChannel::ReplaceVoiceSync(VoEVideoSync *voice_sync) {
  CriticalSectionScoped guard(sync_lock_.get());
  if (voice_sync_ == nullptr)
    return;
  voice_sync_ = voice_sync;
  if (voice_sync == nullptr)
    voice_channel_ = -1;
}

void ViEChannel::GetReceiveStatistics(JitterAndLostStatistics &jitter,
                                      VideoDecoderStatistics &decoder) {
  decoder_->GetStatistics(&jitter, &decoder);
  decoder.frames_dropped = render_stream_->FramesDropped();
}

void ViEChannel::SetReceiveOption(uint32_t value) {
  decoder_->SetReceiveFlag(static_cast<int32_t>(value));
  rtp_module_->SetMode(value);
}

void ViEChannel::GetRtpStatistics(BwEstimatorStatisticReport &report,
                                  VideoRetransmitStatistics &retransmits) {
  rtp_module_->GetStatistics(report, retransmits);
}

void ViEChannel::DeliverDecodedFrame(VideoFrame *picture) {
  if (picture == nullptr)
    return;
  {
    CriticalSectionScoped guard(decode_lock_.get());
    picture->rtp_time_ms = RtpTimeMs(rtp_timestamps_.Unwrap(picture->timestamp), kRtpTicksPerMs);
    // A re-sent packet comes a round trip and a wait later: the extra delay after a loss covers
    // it, and counted in the spread it would hold every picture that long.
    if (!picture->arrived_resent)
      arrival_spread_.Add(static_cast<int32_t>(picture->time_ms - picture->rtp_time_ms),
                          picture->time_ms);
  }
  render_stream_->DeliverFrame(picture);
}

void ViEChannel::RenderFrame(VideoFrame *frame) {
  if (render_callback_ != nullptr && frame != nullptr)
    render_callback_->DeliverFrame(*frame);
}

int32_t ViEChannel::UpdateExtraDelay() {
  JitterAndLostStatistics jitter;
  VideoDecoderStatistics decoder;
  decoder_->GetStatistics(&jitter, &decoder);
  return extra_delay_.Update(jitter.lost_packets + jitter.holes_filled_far,
                             static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
}

bool ViEChannel::GetRenderOffset(int32_t *offset_ms) {
  int32_t spread = 0;
  std::optional<int32_t> minimum;
  NTPTimers video_timing;
  {
    CriticalSectionScoped guard(decode_lock_.get());
    spread = arrival_spread_.spread_ms();
    if (arrival_spread_.has_estimate())
      minimum = arrival_spread_.minimum_ms();
    video_timing = sender_timing_;
  }
  const int32_t extra = UpdateExtraDelay();
  int32_t playout_delay = 0;
  CriticalSectionScoped guard(sync_lock_.get());
  if (voice_sync_ != nullptr) {
    NTPTimers audio_timing;
    voice_sync_->GetChannelSyncInfo(voice_channel_, audio_timing, playout_delay);
    RelativeDelayMs(audio_timing, video_timing, &relative_delay_ms_);
  }
  const RenderOffset offset =
      ComputeRenderOffset(spread, minimum, extra, relative_delay_ms_, playout_delay);
  if (voice_sync_ != nullptr)
    voice_sync_->SetChannelSyncValue(voice_channel_, offset.video_delay_ms);
  if (offset.has_offset && offset_ms != nullptr)
    *offset_ms = offset.offset_ms;
  return offset.has_offset;
}

// The store's slack grows with the time pictures wait for audio: no part of the video's own
// delay, so it is not passed on.
void ViEChannel::SetBufferDelay(int) {}

int ViEChannel::SendPacket(int, const void *data, int length) {
  if (transport_sink_ == nullptr || length <= 0)
    return -1;
  transport_sink_->SendVideoRtp(static_cast<const unsigned char *>(data), length);
  return length;
}

int ViEChannel::SendRTCPPacket(int, const void *data, int length) {
  if (transport_sink_ == nullptr || length <= 0)
    return -1;
  transport_sink_->SendVideoRtcp(static_cast<const unsigned char *>(data), length);
  return length;
}

} // namespace webrtc
