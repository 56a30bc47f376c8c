// One remote peer's video stream: received packets go through the channel's RTP module into its
// stream decoder, decoded pictures through its render stream to the peer's renderer, kept in
// step with the peer's voice channel; its module's outgoing packets go to the media channel.
// Packets arrive on the network thread, pictures on the decoder's thread, the render questions
// on the render stream's thread, the module's sends on the RTP thread.
#ifndef VIDEO_ENGINE_VIE_CHANNEL_H_
#define VIDEO_ENGINE_VIE_CHANNEL_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "audio/voice_engine/voe_video_sync.h"
#include "base/critical_section_wrapper.h"
#include "media/rtp_timestamp_unwrapper.h"
#include "rtp_rtcp/rtp_rtcp.h"
#include "video/engine/arrival_spread.h"
#include "video/engine/video_channel_observer.h"
#include "video/engine/vie_capture.h"
#include "video/engine/vie_channel_parts.h"

namespace webrtc {

// The render base of one turn, from the arrival spread (`spread_ms` above the smallest transit
// `minimum_ms`), the counter-driven extra delay, the audio-minus-video transit
// difference and the voice channel's playout delay. `video_delay_ms` is what the voice channel
// is asked to wait at least (the video's own delay, not what it waits for audio); `offset_ms`
// stays unset (false) without an estimate (no minimum).
struct RenderOffset {
  int32_t base_ms = 0;
  int32_t video_delay_ms = 0;
  bool has_offset = false;
  int32_t offset_ms = 0;
};
RenderOffset ComputeRenderOffset(int32_t spread_ms, std::optional<int32_t> minimum_ms,
                                 int32_t extra_delay_ms, int32_t relative_delay_ms,
                                 int32_t playout_delay_ms);

// Audio minus video transit in ms from the voice channel's timing `audio` and the video
// stream's `video`; false when either has no sender report or the difference passes 1 s.
bool RelativeDelayMs(const NTPTimers &audio, const NTPTimers &video, int32_t *delay_ms);

// The extra delay that follows loss and late packets: 200 ms on each change of their counters,
// then 50 ms less every second.
class ExtraDelay {
public:
  int32_t Update(int32_t counter_sum, uint32_t now_ms);

private:
  int32_t extra_delay_ms_ = 0;
  uint32_t since_ms_ = 0;
  int32_t counter_marker_ = 0;
};

class ViEChannel : public ViEDecodedFrameObserver,
                   public IncomingVideoStreamBufCallback,
                   public Transport {
public:
  // `rtp_module` stays the encoder's; the decoder and render stream come from `parts`.
  ViEChannel(int32_t id, RtpRtcp *rtp_module, VideoChannelObserver *transport_sink,
             ViEFrameCallback *render_callback, const ViEEngineParts &parts);
  ~ViEChannel() override;
  ViEChannel(const ViEChannel &) = delete;
  ViEChannel &operator=(const ViEChannel &) = delete;

  // 0 when the channel's parts exist and its render stream runs.
  int32_t Init();
  int32_t id() const { return id_; }
  RtpRtcp *rtp_module() const { return rtp_module_; }

  // One received RTP or RTCP packet, on the network thread.
  int32_t ReceivedPacket(const uint8_t *data, uint16_t length, uint32_t now_ms);

  // The voice channel to stay in step with, and the engine's interface to it; -1/null unlinks.
  void SetVoiceChannel(int32_t voice_channel, VoEVideoSync *voice_sync);
  // A linked channel moves to the voice engine's new interface (null unlinks it).
  void ReplaceVoiceSync(VoEVideoSync *voice_sync);

  void GetReceiveStatistics(JitterAndLostStatistics &jitter, VideoDecoderStatistics &decoder);
  void SetReceiveOption(uint32_t value);
  // The module's path measurements and re-send counters; reading clears them.
  void GetRtpStatistics(BwEstimatorStatisticReport &report, VideoRetransmitStatistics &retransmits);

  // ViEDecodedFrameObserver: takes the picture's content.
  void DeliverDecodedFrame(VideoFrame *picture) override;
  // IncomingVideoStreamBufCallback: the render time base and the store's measured delay.
  void RenderFrame(VideoFrame *frame) override;
  bool GetRenderOffset(int32_t *offset_ms) override;
  void SetBufferDelay(int delay_ms) override;
  // Transport
  int SendPacket(int channel, const void *data, int length) override;
  int SendRTCPPacket(int channel, const void *data, int length) override;

private:
  int32_t UpdateExtraDelay();

  const int32_t id_;
  std::unique_ptr<CriticalSectionWrapper> decode_lock_;
  RtpRtcp *const rtp_module_;
  std::unique_ptr<ViEStreamDecoder> decoder_;
  std::unique_ptr<CriticalSectionWrapper> sync_lock_;
  int32_t voice_channel_ = -1;
  VoEVideoSync *voice_sync_ = nullptr;
  VideoChannelObserver *const transport_sink_;
  std::unique_ptr<IncomingVideoStreamBuf> render_stream_;
  ViEFrameCallback *const render_callback_;
  ArrivalSpread arrival_spread_;
  RtpTimestampUnwrapper rtp_timestamps_;
  int32_t relative_delay_ms_ = 0;
  NTPTimers sender_timing_;
  ExtraDelay extra_delay_;
  bool render_started_ = false;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_CHANNEL_H_
