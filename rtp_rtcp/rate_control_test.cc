// The report-driven rate controller on the fake clock.
#include "rtp_rtcp/rate_control.h"

#include <vector>

#include <gtest/gtest.h>

#include "testing/fake_clock.h"

namespace webrtc {
namespace {

class RateControlTest : public ::testing::Test {
protected:
  RateControlTest() : control_(RateControl_Create(1)) {}
  ~RateControlTest() override { RateControl_Free(control_); }

  // One report `advance_ms` after the last, 100 packets further on.
  uint32_t Report(int advance_ms, uint8_t fraction, uint16_t rtt_ms = 100) {
    clock_.AdvanceTimeMillis(advance_ms);
    sequence_ += 100;
    uint32_t rate = 0;
    EXPECT_EQ(RateControl_OnReceiverReport(control_, sequence_, 0, 0, 0, rtt_ms, &fraction, &rate),
              0);
    return rate;
  }

  talk_base::ScopedFakeClock clock_;
  RateControl *control_;
  uint32_t sequence_ = 1000;
};

TEST_F(RateControlTest, NoRateNoDecision) {
  uint8_t fraction = 0;
  uint32_t rate = 7;
  EXPECT_EQ(RateControl_OnReceiverReport(control_, 100, 0, 0, 0, 100, &fraction, &rate), -1);
  EXPECT_EQ(rate, 7u);
}

TEST_F(RateControlTest, TenPercentLossLowersByAboutTenPercentThenAgainAfter500Ms) {
  RateControl_SetRates(control_, 1000, 100, 2000);
  // Loss average 25 (the first report counts every packet so far), smoothed 25 x 16 = 400, which
  // (14 x 400 + 8) / 16 + 2 x 25 keeps. Within 500 ms of the start no decrease yet.
  EXPECT_EQ(Report(100, 25), 1000000u);
  const uint32_t first = 1000000u * (256 - 400 / 16) / 256;
  EXPECT_EQ(Report(500, 25), first);
  EXPECT_EQ(Report(200, 25), first);
  EXPECT_EQ(Report(301, 25), uint64_t{first} * (256 - 400 / 16) / 256);
}

TEST_F(RateControlTest, GrowsByFivePercentOncePerSecondFromFiveSecondsOn) {
  RateControl_SetRates(control_, 500, 100, 2000);
  std::vector<uint32_t> rates;
  for (int i = 0; i < 7; ++i)
    rates.push_back(Report(1100, 0));
  // 1100 .. 4400: within 5 s of the start; 5500 and on: +5 % per report.
  EXPECT_EQ(rates, std::vector<uint32_t>({500000, 500000, 500000, 500000, 525000, 551250, 578813}));
  // The maximum caps it.
  RateControl_SetRates(control_, 1990, 100, 0);
  EXPECT_EQ(Report(1100, 0), 2000000u);
}

TEST_F(RateControlTest, SmallRatesGainAThousandMore) {
  RateControl_SetRates(control_, 8, 1, 100);
  EXPECT_EQ(Report(5001, 0), 9400u);
  // Without a maximum nothing but the minimum comes out.
  RateControl *unlimited = RateControl_Create(2);
  RateControl_SetRates(unlimited, 300, 30, 0);
  uint8_t fraction = 0;
  uint32_t rate = 0;
  ASSERT_EQ(RateControl_OnReceiverReport(unlimited, 100, 0, 0, 0, 100, &fraction, &rate), 0);
  EXPECT_EQ(rate, 30000u);
  RateControl_Free(unlimited);
}

TEST_F(RateControlTest, NoIncreaseBeforeTheHoldAfterALossDecrease) {
  RateControl_SetRates(control_, 1000, 100, 2000);
  Report(600, 25); // a decrease: the history holds 1000000, the hold is 10 s
  const int64_t decreased_at = clock_.TimeNanos() / 1000000;
  uint32_t previous = Report(100, 0);
  int64_t increased_at = 0;
  for (int i = 0; i < 40 && increased_at == 0; ++i) {
    const uint32_t rate = Report(1100, 0);
    if (rate > previous)
      increased_at = clock_.TimeNanos() / 1000000;
    previous = rate;
  }
  ASSERT_NE(increased_at, 0);
  EXPECT_GT(increased_at - decreased_at, 10000);
}

TEST_F(RateControlTest, ARunOfHighRoundTripTimesLowersTheRate) {
  RateControl_SetRates(control_, 1000, 100, 2000);
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(Report(100, 0, 100), 1000000u) << i;
  // Four outliers change nothing; the fifth restarts the tracker and lowers the rate by 20 %.
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(Report(20, 0, 1500), 1000000u) << i;
  EXPECT_EQ(Report(20, 0, 1500), 800000u);
  // The tracker now sits at 1500: the same samples are no outliers any more.
  EXPECT_EQ(Report(20, 0, 1500), 800000u);
  RateControl_Reset(control_);
  EXPECT_EQ(Report(20, 0, 1500), 800000u);
}

} // namespace
} // namespace webrtc
