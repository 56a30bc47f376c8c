// The video engine's base sub-interface: initialisation with the mask observer, the attached
// voice engine and the video channels. Taken with one more reference, given back with Release;
// called from "voip.w" and the media channels it drives.
#ifndef VIDEO_ENGINE_VIE_BASE_H_
#define VIDEO_ENGINE_VIE_BASE_H_

#include <cstdint>

#include "media/receive_statistics.h"
#include "rtp_rtcp/rtp_rtcp.h"
#include "video/engine/video_channel_observer.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_capture.h"

namespace webrtc {

class VoiceEngine;

class ViEBase {
public:
  // The engine's base interface with one more reference; null for a null engine.
  static ViEBase *GetInterface(VideoEngine *engine);

  virtual int Release() = 0;
  // 0 on success.
  virtual int Init(ViEMaskObserver *mask_observer) = 0;
  // Null detaches the voice engine.
  virtual int SetVoiceEngine(VoiceEngine *voice_engine) = 0;
  // The new channel's id, or -1. The channel sends its packets to `transport` and hands its
  // decoded frames to `render`.
  virtual int CreateChannel(VideoChannelObserver *transport, ViEFrameCallback *render) = 0;
  virtual int DeleteChannel(int channel) = 0;
  virtual int ConnectAudioChannel(int video_channel, int voice_channel) = 0;
  virtual int DisconnectAudioChannel(int video_channel) = 0;
  virtual int StartSend(int channel) = 0;
  virtual int StopSend(int channel) = 0;
  // The last error, cleared by reading.
  virtual int LastError() = 0;
  // Passed to the channel's stream decoder and RTP module; -1 for an unknown channel.
  virtual int SetReceiveOption(int channel, uint32_t value) = 0;
  // The stream decoder's records; -1, leaving them alone, for an unknown channel.
  virtual int GetReceiveStatistics(int channel, JitterAndLostStatistics &jitter,
                                   VideoDecoderStatistics &decoder) = 0;
  // The channel's RTP module records; left alone for an unknown channel.
  virtual void GetRtpStatistics(int channel, BwEstimatorStatisticReport &report,
                                VideoRetransmitStatistics &retransmits) = 0;

protected:
  virtual ~ViEBase() = default;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIE_BASE_H_
