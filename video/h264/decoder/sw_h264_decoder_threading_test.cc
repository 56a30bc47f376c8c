// Decoders start on two threads while a third decodes: every start writes the process-wide
// kernel selection and intra routines, and the decoding thread's output must not change.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "video/h264/decoder/sw_h264_decoder.h"
#include "video/h264/decoder/test_streams.h"

namespace {

TEST(SwH264DecoderThreadingTest, StartsOnOtherThreadsLeaveADecodeUnchanged) {
  if (!HaveStreamTools())
    GTEST_SKIP() << "x264 or ffmpeg missing (Debian packages x264, ffmpeg)";
  const std::vector<uint8_t> stream =
      EncodeWithX264(MakeSourceVideo(176, 144, 10), 176, 144, "--qp 26 --ref 2");
  ASSERT_FALSE(stream.empty());
  const DecodedStream expected = DecodeWithOurs(stream);
  std::atomic<bool> decoding{true};
  auto starter = [&decoding] {
    int starts = 0;
    while (decoding.load() || starts < 20) {
      SwH264DecoderInstance *decoder = nullptr;
      ASSERT_EQ(SwH264DecoderInit(&decoder, 0, 0), 0);
      SwH264DecoderRelease(decoder);
      ++starts;
    }
  };
  std::thread first(starter);
  std::thread second(starter);
  std::vector<DecodedStream> results;
  std::thread decoder([&] {
    for (int i = 0; i < 3; ++i)
      results.push_back(DecodeWithOurs(stream));
    decoding.store(false);
  });
  decoder.join();
  first.join();
  second.join();
  for (const DecodedStream &result : results) {
    EXPECT_EQ(result.pictures, expected.pictures);
    EXPECT_EQ(result.frames, expected.frames);
  }
}

} // namespace
