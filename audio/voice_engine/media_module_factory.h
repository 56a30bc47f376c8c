// Makes the audio processing, coding and RTP modules the voice engine runs on. The engine asks
// it from the thread that creates the engine or a channel; each module it returns is the
// caller's.
#ifndef AUDIO_VOICE_ENGINE_MEDIA_MODULE_FACTORY_H_
#define AUDIO_VOICE_ENGINE_MEDIA_MODULE_FACTORY_H_

#include <memory>

#include "audio/coding/audio_coding_module.h"
#include "audio/coding/audio_decoding_module.h"
#include "audio/processing/audio_processing.h"
#include "audio/processing/resampler.h"
#include "audio/processing/rms_level_estimator.h"
#include "rtp_rtcp/rtp_rtcp_mgr.h"

namespace talk_base {
class Thread;
}

namespace webrtc {
namespace voe {

class MediaModuleFactory {
public:
  virtual ~MediaModuleFactory() = default;
  // Each returns null when the module cannot be made.
  virtual std::unique_ptr<AudioProcessing> CreateAudioProcessing(int id) = 0;
  virtual std::unique_ptr<Resampler> CreateResampler() = 0;
  virtual std::unique_ptr<RmsLevelEstimator> CreateRmsLevelEstimator() = 0;
  virtual std::unique_ptr<AudioDecodingModule> CreateAudioDecodingModule(int channel_id) = 0;
  virtual std::unique_ptr<AudioCodingModule> CreateAudioCodingModule() = 0;
  // The send manager runs its modules on `network`.
  virtual std::unique_ptr<RtpRtcpMgr> CreateRtpRtcpMgr(talk_base::Thread *network) = 0;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_MEDIA_MODULE_FACTORY_H_
