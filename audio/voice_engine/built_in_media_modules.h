// The modules this program builds for the voice engine: the real processing, resampling, coding,
// decoding and RTP modules. One object serves the whole process; the engine asks it from the
// thread that creates the engine or a channel. A creator whose module is not built answers null.
#ifndef AUDIO_VOICE_ENGINE_BUILT_IN_MEDIA_MODULES_H_
#define AUDIO_VOICE_ENGINE_BUILT_IN_MEDIA_MODULES_H_

#include <memory>

#include "audio/voice_engine/media_module_factory.h"

namespace webrtc {
namespace voe {

class BuiltInMediaModules : public MediaModuleFactory {
public:
  // The process's one factory, for VoiceEngine::SetDefaultMediaModules; it is never destroyed.
  static BuiltInMediaModules &Process();

  std::unique_ptr<AudioProcessing> CreateAudioProcessing(int id) override;
  std::unique_ptr<Resampler> CreateResampler() override;
  std::unique_ptr<RmsLevelEstimator> CreateRmsLevelEstimator() override;
  std::unique_ptr<AudioDecodingModule> CreateAudioDecodingModule(int channel_id) override;
  std::unique_ptr<AudioCodingModule> CreateAudioCodingModule() override;
  std::unique_ptr<RtpRtcpMgr> CreateRtpRtcpMgr(talk_base::Thread *network) override;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_BUILT_IN_MEDIA_MODULES_H_
