// The hook through which outside code processes 10 ms blocks of the engine's audio in place.
// Called on the audio thread that carries the block.
#ifndef AUDIO_VOICE_ENGINE_VOE_MEDIA_PROCESS_H_
#define AUDIO_VOICE_ENGINE_VOE_MEDIA_PROCESS_H_

#include <cstdint>

namespace webrtc {

enum ProcessingTypes {
  kPlaybackPerChannel = 0,
  kPlaybackAllChannelsMixed = 1,
  kRecordingAllChannelsMixed = 2,
  kRecordingPreprocessing = 3,
};

class VoEMediaProcess {
public:
  // `channel` is -1 for every type but the playback of one channel.
  virtual void Process(int channel, int type, int16_t *samples, int samples_per_channel,
                       int sample_rate_hz, bool stereo) = 0;
  virtual ~VoEMediaProcess() = default;
};

} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_VOE_MEDIA_PROCESS_H_
