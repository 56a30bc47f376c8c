// The video synchronisation sub-interface: a channel's playout option and its RTCP timing for
// lip sync, and the coding module's switch. Called from the video engine's threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_VIDEO_SYNC_H_
#define AUDIO_VOICE_ENGINE_VOE_VIDEO_SYNC_H_

#include "audio/voice_engine/voice_engine.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

class VoEVideoSync {
public:
  static VoEVideoSync *GetInterface(VoiceEngine *engine);

  virtual int Release() = 0;
  // An unknown channel is ignored.
  virtual void SetChannelSyncValue(int channel, int value) = 0;
  // Leaves both values alone for an unknown channel.
  virtual void GetChannelSyncInfo(int channel, RtcpTimingBlock &timing, int &value) = 0;
  virtual int SetCodingModuleSwitch(bool value) = 0;

protected:
  virtual ~VoEVideoSync() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_VIDEO_SYNC_H_
