// The channel operations that a media channel uses of the engine's holders of the voice and
// video engines (voip::VoEWrap and voip::ViEWrap provide them), and the video channel's outgoing
// side. Called on "voip.w" and, for received packets, on "network".
#ifndef LIBVOIP_TRANSPORT_MANAGER_MEDIA_ENGINE_CHANNELS_H_
#define LIBVOIP_TRANSPORT_MANAGER_MEDIA_ENGINE_CHANNELS_H_

#include <cstdint>

#include "audio/voice_engine/voice_channel_observer.h"
#include "libvoip/src/call_stat/media_channel_stats.h"
#include "video/engine/video_channel_observer.h"
#include "video/engine/vie_capture.h"

namespace voip {

class VoEWrapChannels {
public:
  // The channel id, or -1. `audio_only` also turns on receive gain control and the far-end
  // high-pass filter of the new channel.
  virtual int CreateVoiceChannel(webrtc::VoiceChannelObserver *observer, bool audio_only) = 0;
  virtual void StartSend(int channel) = 0;
  virtual void StopSend(int channel) = 0;
  virtual void DeleteVoiceChannel(int channel) = 0;
  virtual void SetVoiceRemoteValue(int channel, uint32_t value) = 0;
  virtual void ReceivedVoicePacket(int channel, const unsigned char *data, unsigned size) = 0;
  // The records reported when the channel stops; the echo and level records are the engine's
  // own.
  virtual void GetDecodingStatistics(int channel, webrtc::DecodingStatistics &current,
                                     webrtc::DecodingStatistics &timing) = 0;
  virtual void GetJitterBufferStatistics(int channel,
                                         webrtc::JitterBufferStatistics &statistics) = 0;
  virtual void GetEchoStatistics(webrtc::EchoStatistics &echo) = 0;
  virtual void GetLevelStatistics(webrtc::LevelStatistics &levels) = 0;

protected:
  virtual ~VoEWrapChannels() = default;
};

// The video channel's outgoing packets, from the video engine's threads.
using VideoChannelObserver = webrtc::VideoChannelObserver;

class ViEWrapChannels {
public:
  // The channel id, or -1. `frames` gets every decoded frame of the channel.
  virtual int CreateVideoChannel(VideoChannelObserver *observer,
                                 webrtc::ViEFrameCallback *frames) = 0;
  // Links the video channel to the voice channel for lip sync; true on success.
  virtual bool ConnectAudioChannel(int video_channel, int voice_channel) = 0;
  virtual void DisconnectAudioChannel(int video_channel) = 0;
  virtual void SetVideoSend(int channel, bool on) = 0;
  virtual void DeleteVideoChannel(int channel) = 0;
  virtual void SetVideoRemoteValue(int channel, uint32_t value) = 0;
  virtual void ReceivedVideoPacket(int channel, const unsigned char *data, unsigned size) = 0;
  // The two records reported when the channel stops.
  virtual void GetVideoReceiveStats(int channel, VideoReceiveStats &stats) = 0;
  virtual void GetVideoBitrates(int channel, VideoBitrates &bitrates) = 0;

protected:
  virtual ~ViEWrapChannels() = default;
};

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_MEDIA_ENGINE_CHANNELS_H_
