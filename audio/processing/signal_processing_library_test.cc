/*
 * Calls the loaded library's routines on known input to confirm the prototypes and sizes the
 * wrapper declares. The resampling tests feed a constant level until the filters settle, then
 * check the level and the guard values placed behind the buffers. Each test first asserts that the
 * library is available, since the stage pointers would otherwise be null.
 */
#include "audio/processing/signal_processing_library.h"

#include <gtest/gtest.h>

#include <vector>

namespace webrtc {
namespace {

TEST(SignalProcessingLibraryTest, MaxAbsValueOfKnownInput) {
  struct Case {
    std::vector<int16_t> samples;
    int16_t expected;
  };
  const Case cases[] = {
      {{}, 0}, {{1, -7, 3}, 7}, {{-32768, 5}, 32767}, {{32767, -32767}, 32767}, {{0, 0, 0, -1}, 1}};
  // Without the library the plain scan would answer instead, and the cases would say nothing about
  // the library's routine.
  ASSERT_TRUE(SignalProcessingLibrary::Available()) << "webrtc-audio-processing is installed";
  for (const Case &c : cases)
    EXPECT_EQ(c.expected,
              SignalProcessingLibrary::MaxAbsValueW16(c.samples.data(), c.samples.size()))
        << "case with " << c.samples.size() << " samples, expected " << c.expected;
}

TEST(SignalProcessingLibraryTest, RoutinesAreFoundByNameAndUnknownNamesAreNull) {
  ASSERT_TRUE(SignalProcessingLibrary::Available()) << "webrtc-audio-processing is installed";
  EXPECT_NE(nullptr, SignalProcessingLibrary::Routine("WebRtcVad_Create"));
  EXPECT_EQ(nullptr, SignalProcessingLibrary::Routine("NoSuchRoutine"));
}

// A bit pattern that neither a zeroed state nor the settled level would be mistaken for; finding
// it unchanged means the word was not overwritten with something else.
constexpr int32_t kSentinel = 0x5A5A5A5A;

// A steady input settles at its own level; the stated state and scratch sizes hold everything
// the routine touches (the words past them keep their sentinel).
TEST(SignalProcessingLibraryTest, FixedBlockStagesKeepDcAndStayInsideTheirSizes) {
  struct Case {
    FixedBlockStage stage;
    const char *name;
  };
  const Case cases[] = {
      {FixedBlockStage::k16To48, "16 to 48"}, {FixedBlockStage::k48To16, "48 to 16"},
      {FixedBlockStage::k8To22, "8 to 22"},   {FixedBlockStage::k16To22, "16 to 22"},
      {FixedBlockStage::k22To16, "22 to 16"}, {FixedBlockStage::k22To8, "22 to 8"},
  };
  ASSERT_TRUE(SignalProcessingLibrary::Available()) << "webrtc-audio-processing is installed";
  constexpr int kMargin = 64;
  for (const Case &c : cases) {
    const FixedBlockStageInfo &info = SignalProcessingLibrary::StageInfo(c.stage);
    std::vector<int32_t> state(info.state_words + kMargin, kSentinel);
    std::vector<int32_t> scratch(info.scratch_words + kMargin, kSentinel);
    // The state starts out full of sentinels, so the zeros checked next can only come from the
    // reset routine, and the words behind them show whether it cleared too many.
    SignalProcessingLibrary::ResetResample(c.stage)(state.data());
    for (int i = 0; i < info.state_words; ++i)
      EXPECT_EQ(0, state[i]) << c.name << " state word " << i;
    const std::vector<int16_t> in(info.input_samples, 8000);
    std::vector<int16_t> out(info.output_samples + kMargin, 0x5A5A);
    // Each block overwrites the same output, so only the tenth is judged, after the state has
    // carried the constant level through nine blocks.
    for (int block = 0; block < 10; ++block)
      SignalProcessingLibrary::Resample(c.stage)(in.data(), out.data(), state.data(),
                                                 scratch.data());
    // Rounding in the filters is allowed for with 1 percent of the level, 80 in 8000.
    for (int i = 0; i < info.output_samples; ++i)
      EXPECT_NEAR(8000, out[i], 80) << c.name << " output " << i;
    EXPECT_EQ(0x5A5A, out[info.output_samples]) << c.name << " writes past its block";
    for (int i = info.state_words; i < info.state_words + kMargin; ++i)
      EXPECT_EQ(kSentinel, state[i]) << c.name << " state word " << i;
    for (int i = info.scratch_words; i < info.scratch_words + kMargin; ++i)
      EXPECT_EQ(kSentinel, scratch[i]) << c.name << " scratch word " << i;
  }
}

// The same 160 samples give 320 going up and 80 going down.
TEST(SignalProcessingLibraryTest, HalfBandFiltersKeepDcAndTheirEightWordState) {
  struct Case {
    HalfBandFunction filter;
    const char *name;
    int out_samples;
  };
  ASSERT_TRUE(SignalProcessingLibrary::Available()) << "webrtc-audio-processing is installed";
  const Case cases[] = {{SignalProcessingLibrary::UpsampleBy2(), "up", 320},
                        {SignalProcessingLibrary::DownsampleBy2(), "down", 80}};
  for (const Case &c : cases) {
    std::vector<int32_t> state(kHalfBandStateWords + 8, 0);
    // Only the guard half gets sentinels: the first eight words must be zero, as these filters
    // have no reset routine here.
    std::fill(state.begin() + kHalfBandStateWords, state.end(), kSentinel);
    const std::vector<int16_t> in(160, -6000);
    std::vector<int16_t> out(c.out_samples + 8, 0x5A5A);
    for (int block = 0; block < 5; ++block)
      c.filter(in.data(), in.size(), out.data(), state.data());
    // Checked after five blocks, again within 1 percent: 60 in 6000.
    for (int i = 0; i < c.out_samples; ++i)
      EXPECT_NEAR(-6000, out[i], 60) << c.name << " output " << i;
    EXPECT_EQ(0x5A5A, out[c.out_samples]) << c.name << " writes past its output";
    for (size_t i = kHalfBandStateWords; i < state.size(); ++i)
      EXPECT_EQ(kSentinel, state[i]) << c.name << " state word " << i;
  }
}

} // namespace
} // namespace webrtc
