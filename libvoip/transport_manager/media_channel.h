// Binds one call peer to its voice channel and, unless the call is audio-only, its video
// channel: starts and stops them, switches sending, hands them the peer's received packets and
// forwards their outgoing packets and quality to the engine, and the peer's decoded frames to
// the engine's frame sink, counted in the receive histograms while video is enabled and visible.
// Called on "voip.w"; received packets come on "network" and outgoing ones on the media engines'
// threads, forwarded at once without a lock of its own.
#ifndef LIBVOIP_TRANSPORT_MANAGER_MEDIA_CHANNEL_H_
#define LIBVOIP_TRANSPORT_MANAGER_MEDIA_CHANNEL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "audio/voice_engine/voice_channel_observer.h"
#include "libvoip/src/call_stat/media_call_stat.h"
#include "libvoip/transport_manager/frame_histogram.h"
#include "libvoip/transport_manager/media_engine_channels.h"
#include "libvoip/transport_manager/remote_frame_sink.h"
#include "transport/media_channel_observer.h"

namespace voip {

class MediaChannel : public webrtc::VoiceChannelObserver,
                     public VideoChannelObserver,
                     public webrtc::ViEFrameCallback {
public:
  static constexpr const char *kRxFrameDelta = "v.Rx.FrameDelta";
  static constexpr const char *kRxFrameSize = "v.Rx.FrameSize";

  // `make_histogram` makes the receive histogram at once; without one frames are not counted.
  MediaChannel(VoEWrapChannels *voice, ViEWrapChannels *video, int call_id, bool audio_only,
               const std::string &peer, MediaChannelObserver *observer, RemoteFrameSink *frame_sink,
               call_stat::MediaCallStat *stats = nullptr,
               const FrameHistogramFactory &make_histogram = nullptr);
  ~MediaChannel() override;
  MediaChannel(const MediaChannel &) = delete;
  MediaChannel &operator=(const MediaChannel &) = delete;

  // The band of a 0-255 quality value.
  static ConnectionQuality QualityBand(unsigned value);

  // False when channels exist already or one cannot be made or linked; sending stays off.
  bool Start();
  void Stop();
  void SetAudioSend(bool on);
  void SetAudioEnabled(bool on);
  void SetVideoSend(bool on);
  void SetVideoEnabled(bool on);
  void SetVideoVisible(bool on);
  // The engine's switch of video receiving, on once the video path is connected and secured:
  // the video enable, which also gates sending.
  void SetVideoReceive(bool on) { SetVideoEnabled(on); }
  void SetRemoteSsrc(uint32_t value);
  void ReceivedAudioPacket(const unsigned char *data, unsigned size);
  void ReceivedVideoPacket(const unsigned char *data, unsigned size);
  // An RTCP APP packet the voice channel received: subtype, the name as a 32-bit value (its
  // first byte lowest, as the engine sends it) and the data, passed on as text.
  void OnVoiceEvent(unsigned char code, int value, const char *data, unsigned size) override;
  // The voice channel's 0-255 quality value: every one goes to the statistics, band changes to
  // the observer.
  void OnQuality(unsigned char value);

  int voice_channel() const { return voice_channel_; }
  int video_channel() const { return video_channel_; }
  int call_id() const { return call_id_; }
  bool video_visible() const { return video_visible_; }

  // webrtc::VoiceChannelObserver
  int SendRtpPacket(int channel, const void *data, int length) override;
  int SendRtcpPacket(int channel, const void *data, int length) override;
  // VideoChannelObserver
  void SendVideoRtp(const unsigned char *data, int size) override;
  void SendVideoRtcp(const unsigned char *data, int size) override;
  // webrtc::ViEFrameCallback
  void DeliverFrame(const webrtc::VideoFrame &frame) override;

private:
  void ApplyAudioSend();
  void ReportFinalStats();
  void ApplyVideoSend();
  void ApplyHistogram();
  void Forward(bool audio, bool rtcp, const void *data, int size);

  VoEWrapChannels *voice_;
  ViEWrapChannels *video_;
  const int call_id_;
  const bool audio_only_;
  const std::string peer_;
  MediaChannelObserver *observer_;
  RemoteFrameSink *frame_sink_;
  call_stat::MediaCallStat *stats_;
  const std::unique_ptr<FrameHistogram> receive_histogram_;
  bool audio_send_requested_ = false;
  bool video_send_requested_ = false;
  bool video_visible_ = false;
  bool audio_enabled_ = false;
  bool video_enabled_ = false;
  int quality_band_ = -1;
  int voice_channel_ = -1;
  int video_channel_ = -1;
  bool remote_value_set_ = false;
  uint32_t remote_value_ = 0;
};

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_MEDIA_CHANNEL_H_
