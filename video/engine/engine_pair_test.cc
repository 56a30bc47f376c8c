// Two real video engines in one process: the test-pattern camera's pictures go through capture,
// the shared encoder, the RTP modules of both engines' managers, the receiving channel's decoder
// and its render stream, over a simulated link each way.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "video/engine/engine_pair_harness.h"

namespace webrtc {
namespace test {
namespace {

using namespace std::chrono_literals;

// Each picture whose number was read a later one of the pattern than the one before (or, with
// `repeats`, the same one again); each close to its source, the median picture closer still.
void ExpectInOrder(const std::vector<RenderedPicture> &pictures, double min_psnr,
                   double min_median_psnr, bool repeats = false) {
  int previous = -1;
  std::vector<double> psnrs;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const RenderedPicture &picture = pictures[i];
    SCOPED_TRACE("picture " + std::to_string(i));
    if (picture.number_read) {
      EXPECT_GT(picture.frame_number + (repeats ? 1 : 0), previous) << "out of order or repeated";
      previous = picture.frame_number;
    }
    EXPECT_GT(picture.psnr, min_psnr);
    psnrs.push_back(picture.psnr);
  }
  ASSERT_FALSE(psnrs.empty());
  const auto read = std::count_if(pictures.begin(), pictures.end(),
                                  [](const RenderedPicture &p) { return p.number_read; });
  EXPECT_GE(read * 4, static_cast<long>(pictures.size() * 3)) << "most numbers are readable";
  std::nth_element(psnrs.begin(), psnrs.begin() + psnrs.size() / 2, psnrs.end());
  EXPECT_GT(psnrs[psnrs.size() / 2], min_median_psnr);
}

TEST(EnginePairTest, PatternPicturesArriveInOrderOverLinksOfDifferentQuality) {
  struct Case {
    const char *name;
    LinkConditions link;
    // The encoder may halve the size on a poor path; a lost packet may leave a few coarse
    // pictures until the stream recovers.
    bool full_size;
    double min_psnr;
    double min_median_psnr;
    // Large enough that a halved picture still shows the number's blocks clearly.
    uint16_t width;
    uint16_t height;
  };
  LinkConditions clean;
  clean.delay_ms = 10;
  LinkConditions lossy;
  lossy.delay_ms = 30;
  lossy.jitter_ms = 10;
  lossy.loss = 0.03;
  const Case cases[] = {{"clean", clean, true, 35, 40, 320, 240},
                        {"lossy", lossy, false, 15, 30, 640, 480}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EnginePair pair;
    pair.forward_link().SetConditions(c.link);
    pair.backward_link().SetConditions(c.link);
    EnginePair::Options options;
    options.width = c.width;
    options.height = c.height;
    std::string error;
    ASSERT_TRUE(pair.Start(options, &error)) << error;
    ASSERT_TRUE(pair.rendered().WaitFor(30, 20s));
    pair.Stop();
    const std::vector<RenderedPicture> pictures = pair.rendered().pictures();
    if (c.full_size) {
      EXPECT_EQ(pictures.front().width, c.width);
      EXPECT_EQ(pictures.front().height, c.height);
    }
    ExpectInOrder(pictures, c.min_psnr, c.min_median_psnr);
    EXPECT_GT(pair.backward_link().Counters().delivered, 0) << "no RTCP came back";
  }
}

// A second receiving channel joins a running stream and decodes it from the key frame it asks
// for; StopSend stops the pictures of both, StartSend brings them back in order.
TEST(EnginePairTest, ASecondChannelJoinsAndSendingStopsAndRestarts) {
  EnginePair pair;
  std::string error;
  ASSERT_TRUE(pair.Start(EnginePair::Options(), &error)) << error;
  ASSERT_TRUE(pair.rendered().WaitFor(10, 20s));
  CaptureTimes unused;
  RenderedPictures second(&unused);
  second.set_scoring(false);
  ASSERT_GE(pair.AddReceivingChannel(&second), 0);
  ASSERT_TRUE(second.WaitFor(5, 20s)) << "the joining channel got no key frame";

  ASSERT_EQ(0, pair.sender().base->StopSend(pair.sender().channel));
  // Pictures already on the way may still come: let them settle.
  pair.rendered().WaitFor(pair.rendered().pictures().size() + 100, 1s);
  const size_t stopped_at = pair.rendered().pictures().size();
  EXPECT_FALSE(pair.rendered().WaitFor(stopped_at + 3, 1s)) << "pictures after StopSend";

  ASSERT_EQ(0, pair.sender().base->StartSend(pair.sender().channel));
  ASSERT_TRUE(pair.rendered().WaitFor(stopped_at + 10, 20s)) << "no pictures after StartSend";
  const size_t second_before = second.pictures().size();
  EXPECT_TRUE(second.WaitFor(second_before + 5, 20s)) << "the second channel stayed silent";
  pair.Stop();
  // A restart begins with a coarse key frame, and the picture after it comes twice.
  ExpectInOrder(pair.rendered().pictures(), 20, 40, true);
}

// A bandwidth step down: pictures keep coming in order, and the report says what the rule that
// only the APP-feedback gate drops frames while sending gives at the step.
TEST(EnginePairTest, BandwidthStepDownKeepsPicturesInOrderAndIsReported) {
  EnginePair pair;
  LinkConditions wide;
  wide.delay_ms = 20;
  wide.rate_kbps = 1000;
  wide.queue_bytes = 60000;
  pair.forward_link().SetConditions(wide);
  std::string error;
  ASSERT_TRUE(pair.Start(EnginePair::Options(), &error)) << error;
  ASSERT_TRUE(pair.rendered().WaitFor(20, 20s));
  const size_t before_step = pair.rendered().pictures().size();
  const LinkCounters wide_counters = pair.forward_link().Counters();

  LinkConditions narrow = wide;
  narrow.rate_kbps = 24;
  narrow.queue_bytes = 6000;
  pair.forward_link().SetConditions(narrow);
  // About three seconds of pictures at the narrow rate.
  ASSERT_TRUE(pair.rendered().WaitFor(before_step + 45, 30s)) << "pictures stopped at the step";
  BwEstimatorStatisticReport report;
  VideoRetransmitStatistics retransmits;
  pair.sender().base->GetRtpStatistics(pair.sender().channel, report, retransmits);
  pair.Stop();

  const std::vector<RenderedPicture> pictures = pair.rendered().pictures();
  ExpectInOrder(pictures, 15, 30);
  const LinkCounters counters = pair.forward_link().Counters();
  std::vector<int64_t> latencies;
  for (const RenderedPicture &picture : pictures)
    latencies.push_back(picture.capture_to_render_ms);
  std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
  int skipped_after_step = 0;
  for (size_t i = before_step; i < pictures.size(); ++i)
    skipped_after_step += pictures[i].frame_number - pictures[i - 1].frame_number - 1;
  std::printf(
      "bandwidth step 1000 -> 24 kbit/s: pictures before %zu, after %zu, pattern "
      "numbers skipped after the step %d; sent rate mean %d kbit/s (min %d, max %d); "
      "link queue peak %d bytes, queue drops %d (before the step %d); median capture to render "
      "%lld ms\n",
      before_step, pictures.size() - before_step, skipped_after_step, report.send_rate.mean,
      report.send_rate.minimum, report.send_rate.maximum, pair.forward_link().PeakQueuedBytes(),
      counters.dropped_queue, wide_counters.dropped_queue,
      static_cast<long long>(latencies[latencies.size() / 2]));
}

} // namespace
} // namespace test
} // namespace webrtc
