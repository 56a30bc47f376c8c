// The voice engine's media modules for tests: a factory that makes the processing, coding and
// RTP doubles (with the real resampler) and keeps a pointer to each, and its registration as the
// engine's modules.
#ifndef TESTING_FAKE_MEDIA_MODULES_H_
#define TESTING_FAKE_MEDIA_MODULES_H_

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/processing/resampler.h"
#include "audio/processing/rms_level_estimator.h"
#include "audio/voice_engine/media_module_factory.h"
#include "audio/voice_engine/voice_engine.h"
#include "testing/fake_audio_coding.h"
#include "testing/fake_audio_processing.h"
#include "testing/fake_rtp_rtcp.h"

namespace webrtc {
namespace test {

// Keeps a pointer to every processing module it made, for the tests to look at.
class FakeMediaModules : public voe::MediaModuleFactory {
public:
  std::unique_ptr<AudioProcessing> CreateAudioProcessing(int) override {
    if (fail_processing)
      return nullptr;
    auto module = std::make_unique<FakeAudioProcessing>();
    module->refuse_reverse_channels = processing_refuses_reverse_channels;
    processing.push_back(module.get());
    return module;
  }
  std::unique_ptr<Resampler> CreateResampler() override { return Resampler::Create(); }
  std::unique_ptr<RmsLevelEstimator> CreateRmsLevelEstimator() override {
    return std::make_unique<RmsLevelEstimator>();
  }

  std::unique_ptr<AudioDecodingModule> CreateAudioDecodingModule(int) override {
    auto module = std::make_unique<FakeDecodingModule>();
    decoding.push_back(module.get());
    return module;
  }

  std::unique_ptr<AudioCodingModule> CreateAudioCodingModule() override {
    auto module = std::make_unique<FakeCodingModule>();
    coding = module.get();
    return module;
  }
  std::unique_ptr<RtpRtcpMgr> CreateRtpRtcpMgr(talk_base::Thread *) override {
    auto manager = std::make_unique<FakeRtpRtcpMgr>();
    rtp = manager.get();
    return manager;
  }

  bool fail_processing = false, processing_refuses_reverse_channels = false;
  FakeCodingModule *coding = nullptr;
  FakeRtpRtcpMgr *rtp = nullptr;
  std::vector<FakeAudioProcessing *> processing;
  std::vector<FakeDecodingModule *> decoding;
};

// The doubles registered as the engine's modules for as long as this object lives.
class RegisteredMediaModules : public FakeMediaModules {
public:
  RegisteredMediaModules() { VoiceEngine::SetDefaultMediaModules(this); }
  ~RegisteredMediaModules() override { VoiceEngine::SetDefaultMediaModules(nullptr); }
};

} // namespace test
} // namespace webrtc

#endif // TESTING_FAKE_MEDIA_MODULES_H_
