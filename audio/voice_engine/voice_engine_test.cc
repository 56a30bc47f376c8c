/*
 * Drives the voice engine through its public interfaces on fake media modules, from creation and
 * reference counting to tones that run through the whole audio path. The fixture creates an engine
 * and takes three interfaces before a test, then releases them and deletes the engine without
 * force afterwards, so a reference left behind by a test fails it. Refusals are checked in two
 * steps: the call's result, then the error code read through the base interface, which also
 * reports errors of the codec and hardware interfaces. The two tone tests record the playout to a
 * file and measure the tone's frequency and level there.
 */
#include "audio/voice_engine/voice_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_dtmf.h"
#include "audio/voice_engine/voe_errors.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "testing/fake_media_modules.h"
#include "testing/playout_block_counter.h"
#include "testing/temp_folder.h"
#include "testing/wav_file.h"

namespace webrtc {
namespace {

// Needs at least one sample, as the sum is divided by the count. A full sine of amplitude 8000
// gives 8000 / sqrt(2), about 5657.
double Rms(const std::vector<int16_t> &samples) {
  double energy = 0;
  for (int16_t s : samples)
    energy += static_cast<double>(s) * s;
  return std::sqrt(energy / static_cast<double>(samples.size()));
}

// Leaves the engine uninitialised, because several tests check what happens before Init or must
// choose a device layer first.
class EngineTest : public testing::Test {
protected:
  void SetUp() override {
    engine_ = VoiceEngine::Create(nullptr, nullptr);
    ASSERT_NE(nullptr, engine_);
    base_ = VoEBase::GetInterface(engine_);
    codec_ = VoECodec::GetInterface(engine_);
    hardware_ = VoEHardware::GetInterface(engine_);
  }
  // The releases come first: an unforced Delete refuses while an interface is taken.
  void TearDown() override {
    base_->Release();
    codec_->Release();
    hardware_->Release();
    EXPECT_TRUE(VoiceEngine::Delete(engine_, false));
    EXPECT_EQ(nullptr, engine_);
  }

  // As a member it exists before SetUp runs and outlives TearDown, so Create finds a factory and
  // the engine never outlives its modules.
  test::RegisteredMediaModules modules_;
  test::FakeChannelObserver observer_;
  VoiceEngine *engine_ = nullptr;
  VoEBase *base_ = nullptr;
  VoECodec *codec_ = nullptr;
  VoEHardware *hardware_ = nullptr;
};

// Runs without the fixture because it needs a moment with no default modules and does its own
// counting.
TEST(VoiceEngineObjectTest, ReferencesAndDeletion) {
  EXPECT_EQ(nullptr, VoEBase::GetInterface(nullptr));
  VoiceEngine *none = nullptr;
  EXPECT_FALSE(VoiceEngine::Delete(none, false));
  EXPECT_EQ(nullptr, VoiceEngine::Create(nullptr, nullptr)) << "no modules to run on";

  test::RegisteredMediaModules modules;
  VoiceEngine *engine = VoiceEngine::Create(nullptr, nullptr);
  ASSERT_NE(nullptr, engine);
  // Both calls give the same object, with a count of 2, so the releases below return 1 and then 0.
  VoEHardware *first = VoEHardware::GetInterface(engine);
  VoEHardware *second = VoEHardware::GetInterface(engine);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(VoiceEngine::Delete(engine, false)) << "still taken";
  EXPECT_EQ(1, first->Release());
  EXPECT_EQ(0, second->Release());
  VoEBase *base = VoEBase::GetInterface(engine);
  // One release too many gives -1. The error lands in the engine's shared state, so it can be read
  // through another interface.
  EXPECT_EQ(-1, first->Release());
  EXPECT_EQ(VE_INTERFACE_NOT_FOUND, base->LastError());
  EXPECT_EQ(0, base->Release());
  EXPECT_TRUE(VoiceEngine::Delete(engine, false));

  engine = VoiceEngine::Create(nullptr, nullptr);
  // The result is dropped on purpose: this reference is never released, so the last Delete has to
  // be forced.
  VoECodec::GetInterface(engine);
  VoiceEngine::SetDefaultMediaModules(nullptr);
  EXPECT_EQ(nullptr, VoiceEngine::Create(nullptr, nullptr)) << "modules taken away again";
  VoEBase *kept = VoEBase::GetInterface(engine);
  EXPECT_EQ(0, kept->Init(true)) << "an engine keeps the modules it was made on";
  kept->Release();
  EXPECT_TRUE(VoiceEngine::Delete(engine, true)) << "forced";
}

// Gives back the interfaces but neither stops playout nor deletes the channel, which leaves all of
// that to the engine's destruction. An unforced Delete still works, as running devices and
// channels do not count as references.
TEST(VoiceEngineObjectTest, DeletedWithAChannelAndDevicesStillRunning) {
  test::RegisteredMediaModules modules;
  test::FakeChannelObserver observer;
  VoiceEngine *engine = VoiceEngine::Create(nullptr, nullptr);
  VoEBase *base = VoEBase::GetInterface(engine);
  VoEHardware *hardware = VoEHardware::GetInterface(engine);
  ASSERT_EQ(0, hardware->SetAudioDeviceLayer(6));
  ASSERT_EQ(0, base->Init(false));
  ASSERT_EQ(0, hardware->StartPlayout());
  ASSERT_EQ(0, base->CreateChannel(&observer));
  hardware->Release();
  base->Release();
  // The channel leaves the mixers and its RTP module before they go.
  EXPECT_TRUE(VoiceEngine::Delete(engine, false));
}

TEST_F(EngineTest, BeforeInit) {
  EXPECT_EQ(-1, base_->CreateChannel(&observer_));
  EXPECT_EQ(VE_NOT_INITED, base_->LastError());
  int count = 0;
  EXPECT_EQ(-1, hardware_->PlayoutDeviceCount(count));
  EXPECT_EQ(-1, hardware_->SetLoudspeakerStatus(true));
  EXPECT_EQ(VE_FUNC_NOT_SUPPORTED, base_->LastError()) << "not 8026";
  EXPECT_EQ(-1, hardware_->SetAudioDeviceLayer(8));
  EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
  // Layer 7 is accepted here although nothing can run on it: the getter does not know it, and Init
  // further down fails. Layer 8 above is refused at once.
  EXPECT_EQ(0, hardware_->SetAudioDeviceLayer(7));
  // A marker value that shows whether the getter wrote to its argument.
  int layer = 42;
  EXPECT_EQ(0, hardware_->GetAudioDeviceLayer(layer));
  EXPECT_EQ(42, layer) << "unknown layer leaves the value";
  EXPECT_EQ(VE_UNDEFINED_SC_ERR, base_->LastError());
  // Returns 0 yet records an error, so the result alone does not tell that nothing was supported.
  EXPECT_EQ(0, hardware_->SetAudioModeControl(1));
  EXPECT_EQ(VE_FUNC_NOT_SUPPORTED, base_->LastError());
  EXPECT_EQ(-1, base_->Init(false)) << "layer 7 has no back-end";
  EXPECT_EQ(VE_NO_MEMORY, base_->LastError());
  EXPECT_EQ(24, codec_->NumOfCodecs()) << "the codec table";
}

// Init(true) brings the engine up without a device module: channels can be made, while whatever
// needs a device fails.
TEST_F(EngineTest, InitWithoutDevices) {
  ASSERT_EQ(0, base_->Init(true));
  EXPECT_EQ(0, base_->Init(true));
  // Two modules in total, the limiter and the near-end one: 2 - 1 = 1. The second Init must not
  // have made a third.
  ASSERT_EQ(1u, modules_.processing.size() - 1) << "one near-end module beside the limiter";
  // The near-end module is the last one made.
  test::FakeAudioProcessing *near_end = modules_.processing.back();
  EXPECT_EQ(2, near_end->input_channels);
  EXPECT_EQ(1, near_end->output_channels);
  EXPECT_EQ(8000, near_end->rate_hz);
  EXPECT_TRUE(near_end->gain.enabled);
  EXPECT_EQ(-1, base_->StartPlayoutFileRecording("x.wav"));
  EXPECT_EQ(-1, base_->SetMicrophoneInputFile("x.wav"));
  // The layer can be chosen only before Init, hence the order of calls in the tests that use
  // devices.
  EXPECT_EQ(-1, hardware_->SetAudioDeviceLayer(6));
  EXPECT_EQ(VE_ALREADY_INITED, base_->LastError());

  const int channel = base_->CreateChannel(&observer_);
  ASSERT_EQ(0, channel);
  // The channel is valid here and sending still fails; the next call fails because channel 5 does
  // not exist.
  EXPECT_EQ(-1, base_->StartSend(channel)) << "no device module to record with";
  EXPECT_EQ(-1, base_->StartSend(5));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError());
  EXPECT_EQ(0, base_->DeleteChannel(17)) << "unknown id";
  EXPECT_EQ(0, base_->DeleteChannel(channel));
}

// Init sets up the near-end module in a fixed order and stops at the first refusal. The input
// channels come before the refused reverse channels, the high-pass filter after them.
TEST_F(EngineTest, ProcessingModuleRefusingASettingIsKeptAndNotConfiguredAgain) {
  modules_.processing_refuses_reverse_channels = true;
  EXPECT_EQ(-1, base_->Init(true));
  EXPECT_EQ(VE_SOUNDCARD_ERROR, base_->LastError());
  EXPECT_EQ(-1, base_->CreateChannel(&observer_)) << "not initialised";
  EXPECT_EQ(VE_NOT_INITED, base_->LastError());
  const size_t made = modules_.processing.size();
  test::FakeAudioProcessing *near_end = modules_.processing.back();
  EXPECT_EQ(2, near_end->input_channels) << "the settings before the refused one are made";
  EXPECT_FALSE(near_end->high_pass.enabled) << "and none after it";

  // The fake would still refuse, as the flag stays set. This Init succeeds because it finds the
  // module already made and skips its settings.
  EXPECT_EQ(0, base_->Init(true));
  EXPECT_EQ(made, modules_.processing.size()) << "the same module";
  EXPECT_FALSE(near_end->high_pass.enabled) << "not configured again";
  const int channel = base_->CreateChannel(&observer_);
  EXPECT_EQ(0, channel);
  EXPECT_EQ(0, base_->DeleteChannel(channel));
}

TEST_F(EngineTest, ChannelLimitAndObserver) {
  ASSERT_EQ(0, base_->Init(true));
  // Ids are handed out from 0 upwards, so 32 channels get 0 to 31.
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(i, base_->CreateChannel(&observer_));
  // Plants a known error code. The refused 33rd channel must leave it in place, which the
  // LastError check below shows.
  EXPECT_EQ(-1, base_->StartSend(99));
  EXPECT_EQ(-1, base_->CreateChannel(&observer_));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError()) << "the 33rd channel records nothing new";
  for (int i = 0; i < 32; ++i)
    base_->DeleteChannel(i);

  // Does nothing on events, since just registration is tested: one observer at a time, and
  // removing an absent one still returns 0.
  struct Observer : VoiceEngineObserver {
    void OnVolumeChanged(int, float) override {}
    void OnMuteChanged(int, bool) override {}
    void OnStatisticsEvent(int) override {}
    void OnDeviceStatus(int) override {}
    void OnDevicePath(int) override {}
  } observer;
  EXPECT_EQ(0, base_->RegisterVoiceEngineObserver(observer));
  EXPECT_EQ(-1, base_->RegisterVoiceEngineObserver(observer));
  EXPECT_EQ(VE_INVALID_OPERATION, base_->LastError());
  EXPECT_EQ(0, base_->DeRegisterVoiceEngineObserver());
  EXPECT_EQ(0, base_->DeRegisterVoiceEngineObserver());
  EXPECT_EQ(VE_INVALID_OPERATION, base_->LastError());
}

TEST_F(EngineTest, SendCodecChecks) {
  VoiceCodec codec = test::FakeCodingModule::Row(97, "L16", 16000, 160, 1, 256000);
  EXPECT_EQ(-1, codec_->SetSendCodec(codec, false));
  EXPECT_EQ(VE_NOT_INITED, base_->LastError());
  ASSERT_EQ(0, base_->Init(true));
  struct Case {
    const char *name;
    int pacsize, channels, freq;
    int result, error;
  };
  // Refused rows come before the accepted one, so the 16000 Hz checked after the loop can come
  // only from the last row.
  const Case cases[] = {
      {"l16", 960, 1, 16000, -1, VE_INVALID_ARGUMENT},
      {"telephone-event", 160, 1, 8000, -1, VE_INVALID_ARGUMENT},
      {"RED", 160, 1, 8000, -1, VE_INVALID_ARGUMENT},
      {"L16", 160, 3, 16000, -1, VE_INVALID_ARGUMENT},
      {"L16", 160, 1, 44100, -1, VE_INVALID_ARGUMENT},
      {"L16", 160, 1, 16000, 0, 0},
  };
  for (const Case &c : cases) {
    VoiceCodec candidate =
        test::FakeCodingModule::Row(97, c.name, c.freq, c.pacsize, c.channels, 256000);
    EXPECT_EQ(c.result, codec_->SetSendCodec(candidate, true)) << c.name;
    // The error code is compared for refusals only, since a success need not reset the last error.
    if (c.result != 0) {
      EXPECT_EQ(c.error, base_->LastError()) << c.name;
    }
  }
  EXPECT_EQ(16000, modules_.coding->SendSampleRate());
  // The same codec values passed a moment ago, so this failure comes from the coding module and
  // carries a different code from the argument checks.
  modules_.coding->refuse_codec = true;
  EXPECT_EQ(-1, codec_->SetSendCodec(codec, false));
  EXPECT_EQ(VE_CANNOT_SET_SEND_CODEC, base_->LastError());
}

// Rows whose codec is not built (iSAC) are answered like rows outside the table.
TEST_F(EngineTest, GetCodecOffersOnlyBuiltRows) {
  struct Case {
    int index;
    const char *name;
  };
  // The table has 24 rows, 0 to 23, so -1 and 24 lie just outside it. Row 0 is inside but not
  // built, and must give the same answer.
  const Case cases[] = {{-1, nullptr}, {0, nullptr}, {1, "L16"},  {7, "PCMU"},
                        {11, "ILBC"},  {15, "opus"}, {23, "red"}, {24, nullptr}};
  for (const Case &c : cases) {
    VoiceCodec row;
    if (c.name == nullptr) {
      EXPECT_EQ(-1, codec_->GetCodec(c.index, row)) << c.index;
      EXPECT_EQ(VE_INVALID_LISTNR, base_->LastError()) << c.index;
    } else {
      ASSERT_EQ(0, codec_->GetCodec(c.index, row)) << c.index;
      EXPECT_STREQ(c.name, row.plname) << c.index;
    }
  }
}

// The far end of the call: every RTP packet the channel sends comes back to the channel's
// decoder, its L16 payload (network byte order) played at the codec rate. Counts the packets and
// checks that sequence numbers and timestamps run on without a gap.
class Loopback : public VoiceChannelObserver {
public:
  // The rate sets the expected timestamp step, rate / 100 per 10 ms packet (160 at 16000 Hz), and
  // is the rate at which the samples reach the decoder.
  explicit Loopback(int rate) : rate_(rate) {}
  // Before the channel starts sending.
  void Connect(test::FakeDecodingModule &decoder) { decoder_ = &decoder; }

  void OnVoiceEvent(unsigned char, int, const char *, unsigned) override {}
  // RTCP is reported as sent and dropped.
  int SendRtcpPacket(int, const void *, int length) override { return length; }
  // Takes the packet apart by hand: checks the header, compares sequence number and timestamp with
  // the previous packet, turns the payload into samples and passes them to the decoder. Connect
  // must have been called, as decoder_ is used unchecked.
  int SendRtpPacket(int, const void *data, int length) override {
    constexpr int kHeaderBytes = 12;
    const auto *bytes = static_cast<const uint8_t *>(data);
    std::lock_guard<std::mutex> lock(mutex_);
    // Version 2, no padding, extension or CSRC; whole samples.
    if (length < kHeaderBytes || bytes[0] != 0x80 || (length - kHeaderBytes) % 2 != 0) {
      // A malformed packet leaves the sequence state and packets_ alone, so it is not counted as
      // received.
      ++malformed_;
      return -1;
    }
    const uint16_t sequence = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
    // Each byte is widened before the shift, because a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    const uint32_t timestamp = static_cast<uint32_t>(bytes[4]) << 24 |
                               static_cast<uint32_t>(bytes[5]) << 16 |
                               static_cast<uint32_t>(bytes[6]) << 8 | bytes[7];
    // The first packet has nothing to be compared with. The cast to 16 bits lets the sequence
    // wrap: after 65535 comes 0, not 65536. The unsigned timestamp wraps the same way.
    if (packets_ > 0 && (sequence != static_cast<uint16_t>(last_sequence_ + 1) ||
                         timestamp != last_timestamp_ + static_cast<uint32_t>(rate_ / 100)))
      ++gaps_;
    // Updated after a gap too, so one lost packet counts as one gap and not as a gap for every
    // packet that follows.
    last_sequence_ = sequence;
    last_timestamp_ = timestamp;
    // Two bytes per sample: a packet of 332 bytes carries 320 bytes of payload, which is 160
    // samples.
    std::vector<int16_t> samples(static_cast<size_t>(length - kHeaderBytes) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] =
          static_cast<int16_t>(bytes[kHeaderBytes + 2 * i] << 8 | bytes[kHeaderBytes + 2 * i + 1]);
    // Delivered before packets_ goes up, so whoever waits for a count knows that those packets'
    // audio has reached the decoder. The mutex is held, so Deliver must not call back into this
    // object.
    decoder_->Deliver(samples.data(), static_cast<int>(samples.size()), rate_);
    ++packets_;
    changed_.notify_all();
    return length;
  }

  // Returns false if the packets have not come within 20 seconds, so a stalled engine fails the
  // test instead of hanging it.
  bool WaitForPackets(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return packets_ >= count; });
  }
  int malformed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return malformed_;
  }
  int gaps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return gaps_;
  }

private:
  const int rate_;
  // Not owned; belongs to the fake modules.
  test::FakeDecodingModule *decoder_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Well-formed packets, rejected ones and breaks in the numbering, all guarded by mutex_.
  int packets_ = 0, malformed_ = 0, gaps_ = 0;
  uint16_t last_sequence_ = 0;
  uint32_t last_timestamp_ = 0;
};

// The full round trip: microphone file, capture, L16 encoding, RTP, Loopback, decoder, mixer,
// playout file.
TEST_F(EngineTest, ToneFromTheMicrophoneFileReachesThePlayoutFile) {
  talk_base::TempFolder folder;
  const std::string mic = folder.path() + "mic.wav";
  const std::string speaker = folder.path() + "speaker.wav";
  ASSERT_TRUE(testing_media::WriteToneWav(mic, 16000, 1, 1000, 8000, 3000));

  // The layer has to be set before Init, and both file calls need the device module that
  // Init(false) makes.
  ASSERT_EQ(0, hardware_->SetAudioDeviceLayer(6));
  ASSERT_EQ(0, base_->Init(false));
  ASSERT_EQ(0, base_->SetMicrophoneInputFile(mic.c_str()));
  ASSERT_EQ(0, base_->StartPlayoutFileRecording(speaker.c_str()));
  Loopback loopback(16000);
  const int channel = base_->CreateChannel(&loopback);
  ASSERT_EQ(0, channel);
  // The channel's decoder is the last one made. It is connected before StartSend, since packets
  // may arrive from then on.
  loopback.Connect(*modules_.decoding.back());
  ASSERT_EQ(0, codec_->SetSendCodec(test::FakeCodingModule::Row(97, "L16", 16000, 160, 1, 256000),
                                    false));
  ASSERT_EQ(0, hardware_->StartPlayout());
  ASSERT_EQ(0, base_->StartSend(channel));
  ASSERT_TRUE(loopback.WaitForPackets(150)) << "1.5 s of capture encoded, sent and received";
  // Sending and playout stop before the counters and the file are read. The channel is deleted
  // here because loopback is a local that goes away before TearDown deletes the engine.
  ASSERT_EQ(0, base_->StopSend(channel));
  ASSERT_EQ(0, hardware_->stopPlayout());
  ASSERT_EQ(0, base_->StopPlayoutFileRecording());
  ASSERT_EQ(0, base_->DeleteChannel(channel));
  EXPECT_EQ(0, loopback.malformed());
  EXPECT_EQ(0, loopback.gaps()) << "one packet per 10 ms block, timestamps 160 apart";

  testing_media::WavContent played;
  ASSERT_TRUE(testing_media::ReadWav(speaker, played));
  // The playout file runs at 32000 Hz though the codec runs at 16000, so the received audio has
  // been resampled on the way.
  EXPECT_EQ(32000, played.sample_rate);
  EXPECT_EQ(1, played.channels);
  // Where the tone plays: the samples of the loudest half second.
  ASSERT_GT(played.samples.size(), 2 * 16000u);
  const std::vector<int16_t> tone = testing_media::LoudestWindow(played.samples, 16000, 3200);
  // The other candidates catch rate mistakes: 16 kHz samples played as 32 kHz would turn the 1000
  // Hz tone into 2000 Hz.
  EXPECT_EQ(1000,
            testing_media::DominantFrequency(tone, 32000, {250, 500, 1000, 1500, 2000, 3000}));
  // Expects about 5657, give or take 1200.
  EXPECT_NEAR(8000 / std::sqrt(2.0), Rms(tone), 8000 * 0.15) << "the tone keeps its level";
}

// Needs no channel: the tone is put into the playout locally and recorded from there.
TEST_F(EngineTest, LocalDtmfToneReachesThePlayoutFile) {
  talk_base::TempFolder folder;
  const std::string speaker = folder.path() + "speaker.wav";
  ASSERT_EQ(0, hardware_->SetAudioDeviceLayer(6));
  ASSERT_EQ(0, base_->Init(false));
  ASSERT_EQ(0, base_->StartPlayoutFileRecording(speaker.c_str()));
  // Both extra interfaces are released further down, or the fixture's unforced Delete would fail.
  VoEDtmf *dtmf = VoEDtmf::GetInterface(engine_);
  VoEExternalMedia *media = VoEExternalMedia::GetInterface(engine_);
  test::PlayoutBlockCounter counter; // the mixed playout, local tones in it
  ASSERT_EQ(0, media->RegisterExternalMediaProcessing(-1, 1, counter));
  EXPECT_EQ(-1, dtmf->PlayDtmfTone(5, 500, 0)) << "nothing plays out yet";
  ASSERT_EQ(0, hardware_->StartPlayout());
  // Makes sure that playout is really running before the tone is asked for.
  ASSERT_TRUE(counter.WaitForMoreBlocks(5));
  ASSERT_EQ(0, dtmf->PlayDtmfTone(5, 500, 0));
  // 500 ms in blocks of 10 ms is 50 blocks; the other 10 leave room for the tone to start late.
  ASSERT_TRUE(counter.WaitForMoreBlocks(60)) << "the tone's 50 blocks and some silence";
  ASSERT_EQ(0, hardware_->stopPlayout());
  ASSERT_EQ(0, base_->StopPlayoutFileRecording());
  // The counter is a local, so it must be taken out of the engine before the test returns.
  ASSERT_EQ(0, media->DeRegisterExternalMediaProcessing(-1, 1));
  dtmf->Release();
  media->Release();

  testing_media::WavContent played;
  ASSERT_TRUE(testing_media::ReadWav(speaker, played));
  ASSERT_GT(played.samples.size(), 8000u);
  // 8000 samples are a quarter of a second at 32000 Hz, half of the tone's length, so a window
  // fits wholly inside it.
  const std::vector<int16_t> tone = testing_media::LoudestWindow(played.samples, 8000, 3200);
  // A key sounds one row and one column frequency together, so the two groups are searched
  // separately.
  EXPECT_EQ(770, testing_media::DominantFrequency(tone, 32000, {697, 770, 852, 941}))
      << "the row of key 5";
  EXPECT_EQ(1336, testing_media::DominantFrequency(tone, 32000, {1209, 1336, 1477, 1633}))
      << "its column";
  EXPECT_GT(Rms(tone), 5000) << "at full level (attenuation 0)";
}

} // namespace
} // namespace webrtc
