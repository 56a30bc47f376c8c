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

// Each picture whose number was read a later one of the pattern than the one before; each close
// to its source, the median picture closer still.
void ExpectInOrder(const std::vector<RenderedPicture> &pictures, double min_psnr,
                   double min_median_psnr) {
  int previous = -1;
  std::vector<double> psnrs;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const RenderedPicture &picture = pictures[i];
    SCOPED_TRACE("picture " + std::to_string(i));
    if (picture.number_read) {
      EXPECT_GT(picture.frame_number, previous) << "out of order or repeated";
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
  };
  LinkConditions clean;
  clean.delay_ms = 10;
  LinkConditions lossy;
  lossy.delay_ms = 30;
  lossy.jitter_ms = 10;
  lossy.loss = 0.03;
  const Case cases[] = {{"clean", clean, true, 35, 40}, {"lossy", lossy, false, 15, 30}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EnginePair pair;
    pair.forward_link().SetConditions(c.link);
    pair.backward_link().SetConditions(c.link);
    std::string error;
    ASSERT_TRUE(pair.Start(EnginePair::Options(), &error)) << error;
    ASSERT_TRUE(pair.rendered().WaitFor(30, 20s));
    pair.Stop();
    const std::vector<RenderedPicture> pictures = pair.rendered().pictures();
    if (c.full_size) {
      EXPECT_EQ(pictures.front().width, 320u);
      EXPECT_EQ(pictures.front().height, 240u);
    }
    ExpectInOrder(pictures, c.min_psnr, c.min_median_psnr);
    EXPECT_GT(pair.backward_link().Counters().delivered, 0) << "no RTCP came back";
  }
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
