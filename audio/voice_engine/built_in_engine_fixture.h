// A voice engine on the shipped media modules and the virtual devices, for the tests that run
// its capture processing end to end. Start makes and initialises it; StartSending opens one
// channel on PCMU (so processing runs at 8 kHz) whose packets go nowhere; the destructor stops
// the channel, releases the interfaces and deletes the engine (also after a failed assertion).
// Hooks registered with the engine must outlive the fixture.
#ifndef AUDIO_VOICE_ENGINE_BUILT_IN_ENGINE_FIXTURE_H_
#define AUDIO_VOICE_ENGINE_BUILT_IN_ENGINE_FIXTURE_H_

#include <gtest/gtest.h>

#include "audio/coding/audio_codec_table.h"
#include "audio/device/audio_device_module.h"
#include "audio/voice_engine/built_in_media_modules.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voice_engine.h"
#include "base/thread.h"

namespace webrtc {
namespace test {

class BuiltInEngineFixture {
public:
  BuiltInEngineFixture() = default;
  BuiltInEngineFixture(const BuiltInEngineFixture &) = delete;
  BuiltInEngineFixture &operator=(const BuiltInEngineFixture &) = delete;

  ~BuiltInEngineFixture() {
    if (channel_ >= 0)
      StopSending();
    Release(media);
    Release(processing);
    Release(codecs);
    Release(hardware);
    Release(base);
    if (engine_ != nullptr) {
      EXPECT_TRUE(VoiceEngine::Delete(engine_, false));
    }
    VoiceEngine::SetDefaultMediaModules(nullptr);
  }

  // Run it inside ASSERT_NO_FATAL_FAILURE.
  void Start() {
    ASSERT_TRUE(network_.Start());
    VoiceEngine::SetDefaultMediaModules(&voe::BuiltInMediaModules::Process());
    engine_ = VoiceEngine::Create(&network_, nullptr);
    ASSERT_NE(nullptr, engine_);
    base = VoEBase::GetInterface(engine_);
    hardware = VoEHardware::GetInterface(engine_);
    codecs = VoECodec::GetInterface(engine_);
    processing = VoEAudioProcessing::GetInterface(engine_);
    media = VoEExternalMedia::GetInterface(engine_);
    ASSERT_EQ(0, hardware->SetAudioDeviceLayer(AudioDeviceModule::kWindowsCoreAudio));
    ASSERT_EQ(0, base->Init(false));
  }

  // Run it inside ASSERT_NO_FATAL_FAILURE.
  void StartSending() {
    channel_ = base->CreateChannel(&transport_);
    ASSERT_GE(channel_, 0);
    ASSERT_EQ(0, codecs->SetSendCodec(CodecRow(7)->codec, false)); // PCMU
    ASSERT_EQ(0, base->StartSend(channel_));
  }

  void StopSending() {
    const int channel = channel_;
    channel_ = -1;
    ASSERT_EQ(0, base->StopSend(channel));
    ASSERT_EQ(0, base->DeleteChannel(channel));
  }

  VoiceEngine *engine() const { return engine_; }

  VoEBase *base = nullptr;
  VoEHardware *hardware = nullptr;
  VoECodec *codecs = nullptr;
  VoEAudioProcessing *processing = nullptr;
  VoEExternalMedia *media = nullptr;

private:
  class NoTransport : public VoiceChannelObserver {
  public:
    void OnVoiceEvent(unsigned char, int, const char *, unsigned) override {}
    int SendRtpPacket(int, const void *, int length) override { return length; }
    int SendRtcpPacket(int, const void *, int length) override { return length; }
  };

  template <class Interface> static void Release(Interface *interface) {
    if (interface != nullptr)
      interface->Release();
  }

  talk_base::Thread network_;
  VoiceEngine *engine_ = nullptr;
  NoTransport transport_;
  int channel_ = -1;
};

} // namespace test
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_BUILT_IN_ENGINE_FIXTURE_H_
