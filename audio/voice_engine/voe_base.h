// The base sub-interface of the voice engine: initialisation, channels, sending and the engine
// observer. Taken with GetInterface (one more reference) and given back with Release; called
// from the call engine's threads.
#ifndef AUDIO_VOICE_ENGINE_VOE_BASE_H_
#define AUDIO_VOICE_ENGINE_VOE_BASE_H_

#include "audio/voice_engine/decoding_statistics.h"
#include "audio/voice_engine/voice_channel_observer.h"
#include "audio/voice_engine/voice_engine.h"
#include "audio/voice_engine/voice_engine_observer.h"

namespace webrtc {

class VoEBase {
public:
  // The engine's base sub-interface with one more reference, or null for no engine.
  static VoEBase *GetInterface(VoiceEngine *engine);

  // The references left, or -1 when released more often than taken.
  virtual int Release() = 0;
  virtual int RegisterVoiceEngineObserver(VoiceEngineObserver &observer) = 0;
  virtual int DeRegisterVoiceEngineObserver() = 0;
  virtual int Init(bool no_audio_device) = 0;
  virtual int MaxChannels() = 0;
  // The new channel's id, or -1.
  virtual int CreateChannel(VoiceChannelObserver *observer) = 0;
  virtual int DeleteChannel(int channel) = 0;
  virtual int StartPlayoutFileRecording(const char *file_name) = 0;
  virtual int StopPlayoutFileRecording() = 0;
  virtual int StartProcessingDebugRecording(const char *file_name) = 0;
  virtual int StopProcessingDebugRecording() = 0;
  virtual int StartSend(int channel) = 0;
  virtual int StopSend(int channel) = 0;
  virtual int LastError() = 0;
  virtual int EnableChannelPlayout(int channel, bool enable) = 0;
  virtual int SetMicrophoneInputFile(const char *file_name) = 0;
  virtual int EnableRxFixedAgc(int channel, bool enable) = 0;
  virtual int EnableRxHighPassFilter(int channel, bool enable) = 0;
  virtual int GetChannelDecodingStatistics(int channel, DecodingStatistics &current,
                                           DecodingStatistics &timing) = 0;
  virtual int GetChannelJitterBufferStatistics(int channel, JitterBufferStatistics &statistics) = 0;
  virtual int SetChannelRtpOption(int channel, int value) = 0;

protected:
  virtual ~VoEBase() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_BASE_H_
