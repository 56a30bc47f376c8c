#include "render/geometry/focus_pulse.h"

#include <gtest/gtest.h>

#include "testing/fake_clock.h"

namespace webrtc {
namespace {

TEST(FocusPulseTest, RunsThroughTheTableAndRestarts) {
  talk_base::ScopedFakeClock clock(0xFFFFFFFFll - 30);
  const std::vector<float> table = {1.0f, 1.1f, 1.2f, 1.3f};
  FocusPulse pulse;
  struct Step {
    int64_t advance_ms;
    float scale;
  } steps[] = {{0, 1.0f}, {19, 1.0f}, {1, 1.1f}, {40, 1.3f}, {20, 1.0f}, {50, 1.2f}};
  int64_t at = 0;
  for (const Step &step : steps) {
    clock.AdvanceTimeMillis(step.advance_ms);
    at += step.advance_ms;
    EXPECT_EQ(pulse.Scale(table), step.scale) << at << " ms";
  }
  pulse.Restart();
  clock.AdvanceTimeMillis(33);
  EXPECT_EQ(pulse.Scale(table), 1.0f) << "shown again";
  EXPECT_EQ(pulse.Scale({}), 1.0f);
}

} // namespace
} // namespace webrtc
