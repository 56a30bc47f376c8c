// The arrival spread of received pictures: when it starts, what it holds to under steady jitter
// on a simulated path, how it follows a change of the path's jitter, a jump of the timeline, and
// the pictures an outage kept back.
#include "video/engine/arrival_spread.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "video/engine/test_picture_transits.h"

namespace webrtc {
namespace {

constexpr int kPicturesPerSecond = 24;

// A camera at kPicturesPerSecond; each picture arrives its transit after its capture.
class Camera {
public:
  explicit Camera(ArrivalSpread &spread) : spread_(spread) {}
  uint32_t NextCaptureMs() const { return 100000u + pictures_ * 1000u / kPicturesPerSecond; }
  void Send(int32_t transit_ms) { SendArriving(NextCaptureMs() + transit_ms); }
  void SendArriving(uint32_t arrival_ms) {
    spread_.Add(static_cast<int32_t>(arrival_ms - NextCaptureMs()), arrival_ms);
    ++pictures_;
  }

private:
  ArrivalSpread &spread_;
  uint32_t pictures_ = 0;
};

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
    Camera camera(spread);
    for (int32_t transit : c.transits)
      camera.Send(transit);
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
    Camera camera(spread);
    std::vector<int32_t> estimates;
    for (size_t i = 0; i < transits.size(); ++i) {
      camera.Send(transits[i]);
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
  Camera camera(spread);
  for (int32_t transit : calm)
    camera.Send(transit);
  EXPECT_LE(spread.spread_ms(), 20) << "calm path";
  // Up: most of the way within two seconds.
  for (int i = 0; i < 2 * kPicturesPerSecond; ++i)
    camera.Send(rough[i]);
  EXPECT_GE(spread.spread_ms(), 100) << "two seconds into the jitter";
  for (int i = 2 * kPicturesPerSecond; i < 2000; ++i)
    camera.Send(rough[i]);
  EXPECT_GE(spread.spread_ms(), 150) << "the path's own spread";
  // Down: once the jittered pictures have left the history.
  for (int i = 0; i < ArrivalSpread::kHistory; ++i)
    camera.Send(calm[i]);
  EXPECT_LE(spread.spread_ms(), 20) << "a history after the jitter ended";
}

// After an outage the pictures captured through it may all come at once, late by up to its
// length: the hold, not the path, kept them back, and counted they would hold the render base
// that late for the length of the history. A lasting step of the path's own delay is followed.
TEST(ArrivalSpreadTest, PicturesKeptBackByAnOutageStayOut) {
  struct Case {
    const char *name;
    int32_t outage_ms;      // the pictures captured through it arrive once it ends
    int32_t delay_after_ms; // the path's delay from then on, beyond its floor
    int32_t lowest, highest; // the spread 2 s and 10 s after the outage
  } cases[] = {
      {"2 s outage", 2000, 0, 0, 20},
      {"500 ms outage", 500, 0, 0, 20},
      {"no outage, the path 700 ms slower", 0, 700, 690, 720},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ArrivalSpread spread;
    Camera camera(spread);
    const std::vector<int32_t> calm = PictureTransits({40, 5, 0, 0}, 40 * kPicturesPerSecond, 6);
    size_t next = 0;
    for (int i = 0; i < 20 * kPicturesPerSecond; ++i)
      camera.Send(calm[next++]);
    ASSERT_LE(spread.spread_ms(), 20) << "before";
    // The kept-back pictures come 8 per 50 ms, the new ones behind them.
    const uint32_t ends_ms = camera.NextCaptureMs() + c.outage_ms + 40;
    uint32_t caught_up_ms = 0;
    for (int i = 0; camera.NextCaptureMs() + 40 < ends_ms; ++i) {
      caught_up_ms = ends_ms + i / 8 * 50;
      camera.SendArriving(caught_up_ms);
    }
    for (int i = 0; i < 10 * kPicturesPerSecond; ++i) {
      camera.SendArriving(
          std::max(camera.NextCaptureMs() + calm[next++] + c.delay_after_ms, caught_up_ms));
      if (i == 2 * kPicturesPerSecond || i == 10 * kPicturesPerSecond - 1) {
        EXPECT_GE(spread.spread_ms(), c.lowest) << "picture " << i << " after";
        EXPECT_LE(spread.spread_ms(), c.highest) << "picture " << i << " after";
      }
    }
  }
}

} // namespace
} // namespace webrtc
