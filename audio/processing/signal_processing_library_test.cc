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
  ASSERT_TRUE(SignalProcessingLibrary::Available()) << "webrtc-audio-processing is installed";
  for (const Case &c : cases)
    EXPECT_EQ(c.expected,
              SignalProcessingLibrary::MaxAbsValueW16(c.samples.data(), c.samples.size()))
        << "case with " << c.samples.size() << " samples, expected " << c.expected;
}

} // namespace
} // namespace webrtc
