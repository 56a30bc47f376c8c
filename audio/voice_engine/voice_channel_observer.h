// The owner of a voice channel on the call side (its media channel): it receives the RTP
// module's audio feedback and sends the channel's RTP and RTCP packets. Called from the RTP
// thread.
#ifndef AUDIO_VOICE_ENGINE_VOICE_CHANNEL_OBSERVER_H_
#define AUDIO_VOICE_ENGINE_VOICE_CHANNEL_OBSERVER_H_

#include <cstdint>

namespace webrtc {

class VoiceChannelObserver {
public:
  // An RTCP APP packet from the peer: subtype, the name as a 32-bit value with its first byte
  // lowest, and the data (valid during the call).
  virtual void OnVoiceEvent(unsigned char code, int value, const char *data, unsigned size) = 0;
  virtual int SendRtpPacket(int channel, const void *data, int length) = 0;
  virtual int SendRtcpPacket(int channel, const void *data, int length) = 0;

protected:
  virtual ~VoiceChannelObserver() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOICE_CHANNEL_OBSERVER_H_
