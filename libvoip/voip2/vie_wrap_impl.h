// The video holder over the video engine's sub-interfaces; it forwards to them. Created and used
// on "voip.w".
#ifndef LIBVOIP_VOIP2_VIE_WRAP_IMPL_H_
#define LIBVOIP_VOIP2_VIE_WRAP_IMPL_H_

#include <atomic>
#include <cstdint>
#include <map>

#include "base/thread_checker.h"
#include "libvoip/voip2/vie_wrap.h"
#include "video/engine/vie_base.h"
#include "video/engine/vie_capture.h"
#include "video/engine/vie_codec.h"
#include "video/engine/vie_rtp_rtcp.h"

namespace voip {

// One reference to each sub-interface the holder uses; the holder releases them.
struct ViEInterfaces {
  webrtc::ViEBase *base = nullptr;
  webrtc::ViECapture *capture = nullptr;
  webrtc::ViERTP_RTCP *rtp = nullptr;
  webrtc::ViECodec *codec = nullptr;
};

class ViEWrapImpl : public ViEWrap {
public:
  explicit ViEWrapImpl(const ViEInterfaces &interfaces);
  ~ViEWrapImpl() override;
  ViEWrapImpl(const ViEWrapImpl &) = delete;
  ViEWrapImpl &operator=(const ViEWrapImpl &) = delete;

  bool Init(webrtc::ViEMaskObserver *mask_observer) override;
  int SetVoiceEngine(webrtc::VoiceEngine *voice_engine) override;
  int NumberOfCodecs() override;
  int GetCodec(int index, webrtc::VideoCodec *codec) override;
  int SetSendCodec(const webrtc::VideoCodec &codec, uint32_t fps) override;
  int SetRecordingCallback(webrtc::ViERecordingCallback *callback) override;

  // ViEWrapChannels
  int CreateVideoChannel(VideoChannelObserver *observer, webrtc::ViEFrameCallback *frames) override;
  bool ConnectAudioChannel(int video_channel, int voice_channel) override;
  void DisconnectAudioChannel(int video_channel) override;
  void SetVideoSend(int channel, bool on) override;
  void DeleteVideoChannel(int channel) override;
  void SetVideoRemoteValue(int channel, uint32_t value) override;
  void ReceivedVideoPacket(int channel, const unsigned char *data, unsigned size) override;
  void GetVideoReceiveStats(int channel, VideoReceiveStats &stats) override;
  void GetVideoBitrates(int channel, VideoBitrates &bitrates) override;

  // Received packets too short for the video engine, dropped.
  uint64_t dropped_packets() const { return dropped_packets_.load(); }

private:
  // The module's record clears its rate samples when read, so the two final-statistics getters
  // share one read per channel: the first one reads it, the second takes the kept copy.
  // The module's records, read once for both readers (reading clears them).
  struct RtpReport {
    webrtc::BwEstimatorStatisticReport path;
    webrtc::VideoRetransmitStatistics retransmits;
  };
  RtpReport ShareRtpReport(int channel);
  // A channel id made or freed again starts without a kept copy.
  void ForgetRtpReport(int channel);

  ViEInterfaces engine_;
  // The channels are made, read and deleted on "voip.w" only, so the kept copies need no lock.
  talk_base::ThreadChecker thread_checker_{"ViEWrapImpl"};
  std::map<int, RtpReport> unread_reports_;
  std::atomic<uint64_t> dropped_packets_{0};
};

} // namespace voip

#endif // LIBVOIP_VOIP2_VIE_WRAP_IMPL_H_
