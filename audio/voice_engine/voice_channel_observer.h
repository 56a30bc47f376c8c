// The owner of a voice channel on the call side (its media channel): it receives the RTP
// module's audio feedback and sends the channel's RTP and RTCP packets. Called from the RTP
// thread.
#ifndef AUDIO_VOICE_ENGINE_VOICE_CHANNEL_OBSERVER_H_
#define AUDIO_VOICE_ENGINE_VOICE_CHANNEL_OBSERVER_H_

#include <cstdint>

namespace webrtc {

class VoiceChannelObserver {
public:
  virtual void OnRtpAudioFeedback(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  virtual int SendRtpPacket(int channel, const void *data, int length) = 0;
  virtual int SendRtcpPacket(int channel, const void *data, int length) = 0;

protected:
  virtual ~VoiceChannelObserver() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOICE_CHANNEL_OBSERVER_H_
