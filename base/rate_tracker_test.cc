#include "base/rate_tracker.h"

#include <gtest/gtest.h>

namespace talk_base {
namespace {

class SteppedRateTracker : public RateTracker {
public:
  uint32_t now = 0xFFFFF000; // the windows also cross the 32-bit wrap

private:
  uint32_t Time() const override { return now; }
};

TEST(RateTrackerTest, RateOverWindowsOfAtLeastOneSecond) {
  struct Step {
    uint32_t advance_ms;
    uint64_t units;
    uint64_t expected_rate;
  };
  const Step steps[] = {
      {0, 0, 0},         // starts the first window
      {500, 1000, 0},    // half a second: no rate yet
      {500, 1000, 2000}, // one second, 2000 units
      {2000, 1000, 500}, // two seconds, 1000 units
      {999, 7000, 500},  // not a second yet: the previous rate
      {1, 0, 7000},      //
      {1500, 0, 0},      // nothing came
  };
  SteppedRateTracker tracker;
  uint64_t total = 0;
  int index = 0;
  for (const Step &step : steps) {
    tracker.now += step.advance_ms;
    tracker.Update(step.units);
    total += step.units;
    EXPECT_EQ(tracker.units_second(), step.expected_rate) << "step " << index;
    EXPECT_EQ(tracker.total_units(), total) << "step " << index;
    ++index;
  }
}

} // namespace
} // namespace talk_base
