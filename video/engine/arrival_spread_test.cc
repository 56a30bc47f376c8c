// The arrival spread of received pictures: when it starts, what it holds to under steady jitter
// on a simulated path, how it follows a change of the path's jitter, and a jump of the timeline.
#include "video/engine/arrival_spread.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "video/engine/test_picture_transits.h"

namespace webrtc {
namespace {

constexpr int kPicturesPerSecond = 24;

TEST(ArrivalSpreadTest, StartsFromTheEighthPictureWithItsSmallestAndLargest) {
  struct Case {
    const char *name;
    std::vector<int32_t> transits;
    bool has_estimate;
    int32_t minimum, spread;
  };
  const Case cases[] = {
      {"seven pictures", {50, 60, 70, 80, 90, 100, 110}, false, 0, 0},
      {"eight pictures", {50, 60, 70, 80, 90, 100, 110, 55}, true, 50, 60},
      // Sender and receiver on one clock: the path's own transit may well be 0 ms.
      {"transit 0", {0, 10, 20, 0, 10, 20, 0, 10}, true, 0, 20},
      {"sender clock ahead", {-30, -20, -10, -30, -20, -10, -30, -20}, true, -30, 20},
      {"the RTP timestamp wraps: a new timeline",
       {100, 110, 120, 100, 110, 120, 100, 110, 100 + 47721858, 110 + 47721858},
       false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ArrivalSpread spread;
    for (int32_t transit : c.transits)
      spread.Add(transit);
    EXPECT_EQ(c.has_estimate, spread.has_estimate());
    if (c.has_estimate) {
      EXPECT_EQ(c.minimum, spread.minimum_ms());
      EXPECT_EQ(c.spread, spread.spread_ms());
    }
  }
}

// Under the jitter of two legs of 0-100 ms each, with one picture in a hundred a further 150 ms
// late, the largest spread of a 64-picture window reads 140-330 ms by the window; the estimate
// holds to the path's own spread through two minutes, with no trend.
TEST(ArrivalSpreadTest, HoldsSteadyUnderSteadyJitter) {
  const PathJitter path = {40, 100, 1, 150};
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::vector<int32_t> transits = PictureTransits(path, 120 * kPicturesPerSecond, seed);
    ArrivalSpread spread;
    std::vector<int32_t> estimates;
    for (size_t i = 0; i < transits.size(); ++i) {
      spread.Add(transits[i]);
      if (i >= ArrivalSpread::kHistory)
        estimates.push_back(spread.spread_ms());
    }
    const auto [lowest, highest] = std::minmax_element(estimates.begin(), estimates.end());
    EXPECT_GE(*lowest, 140);
    EXPECT_LE(*highest, 200);
    EXPECT_LE(*highest - *lowest, 30);
    const size_t third = estimates.size() / 3;
    double first = 0, last = 0;
    for (size_t i = 0; i < third; ++i) {
      first += estimates[i];
      last += estimates[estimates.size() - third + i];
    }
    EXPECT_NEAR(first / third, last / third, 12) << "first and last third of the call";
  }
}

TEST(ArrivalSpreadTest, FollowsAStepOfThePathsJitter) {
  const std::vector<int32_t> calm = PictureTransits({40, 10, 0, 0}, 1000, 4);
  const std::vector<int32_t> rough = PictureTransits({40, 100, 0, 0}, 2000, 5);
  ArrivalSpread spread;
  for (int32_t transit : calm)
    spread.Add(transit);
  EXPECT_LE(spread.spread_ms(), 20) << "calm path";
  // Up: most of the way within two seconds.
  for (int i = 0; i < 2 * kPicturesPerSecond; ++i)
    spread.Add(rough[i]);
  EXPECT_GE(spread.spread_ms(), 100) << "two seconds into the jitter";
  for (int i = 2 * kPicturesPerSecond; i < 2000; ++i)
    spread.Add(rough[i]);
  EXPECT_GE(spread.spread_ms(), 150) << "the path's own spread";
  // Down: once the jittered pictures have left the history.
  for (int i = 0; i < ArrivalSpread::kHistory; ++i)
    spread.Add(calm[i]);
  EXPECT_LE(spread.spread_ms(), 20) << "a history after the jitter ended";
}

} // namespace
} // namespace webrtc
