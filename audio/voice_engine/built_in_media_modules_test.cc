#include "audio/voice_engine/built_in_media_modules.h"

#include <gtest/gtest.h>

#include "audio/coding/audio_codec_table.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace voe {
namespace {

// The shipped factory's resampler and coding module are the real ones.
TEST(BuiltInMediaModulesTest, ResamplerAndCodingModuleWork) {
  BuiltInMediaModules &modules = BuiltInMediaModules::Process();
  std::unique_ptr<Resampler> resampler = modules.CreateResampler();
  ASSERT_TRUE(resampler);
  EXPECT_EQ(0, resampler->Reset(16000, 48000, kResamplerSynchronous));

  std::unique_ptr<AudioCodingModule> coding = modules.CreateAudioCodingModule();
  ASSERT_TRUE(coding);
  ASSERT_EQ(0, coding->SetSendCodec(CodecRow(7)->codec));
  AudioFrame frame;
  frame.sample_rate_hz_ = 48000;
  frame.num_channels_ = 1;
  frame.samples_per_channel_ = 480;
  EncodedAudioFrame encoded;
  EXPECT_EQ(0, coding->EncodeAudioBlock(frame, 0, encoded));
  EXPECT_EQ(160, coding->EncodeAudioBlock(frame, 480, encoded));
  EXPECT_EQ(0, encoded.payload_type);
  EXPECT_EQ(160u, encoded.payload_length);
}

} // namespace
} // namespace voe
} // namespace webrtc
