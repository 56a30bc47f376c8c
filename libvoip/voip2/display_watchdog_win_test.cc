/*
 * Takes one watchdog through on, repeated on, off and repeated off, checking the resulting thread
 * state and the number of system calls.
 */
#include "libvoip/voip2/display_watchdog_win.h"

#include <gtest/gtest.h>

#include "platform/power/power.h"

namespace voip2 {
namespace {

TEST(DisplayWatchdogWinTest, AsksTheSystemOnlyOnChange) {
  DisplayWatchdogWin watchdog;
  const int calls = power_stand_in::CallCount();
  // A new watchdog counts as inactive, so switching it off makes no call.
  watchdog.SetActive(false);
  EXPECT_EQ(calls, power_stand_in::CallCount());
  const struct {
    bool active;
    EXECUTION_STATE state;
    int new_calls;
  } steps[] = {
      {true, ES_CONTINUOUS | ES_DISPLAY_REQUIRED, 1},
      {true, ES_CONTINUOUS | ES_DISPLAY_REQUIRED, 0},
      {false, ES_CONTINUOUS, 1},
      {false, ES_CONTINUOUS, 0},
  };
  for (const auto &step : steps) {
    // Only the difference counts, since earlier steps have already raised the counter.
    const int before = power_stand_in::CallCount();
    watchdog.SetActive(step.active);
    EXPECT_EQ(step.state, power_stand_in::CurrentThreadState()) << step.active;
    EXPECT_EQ(step.new_calls, power_stand_in::CallCount() - before) << step.active;
  }
}

} // namespace
} // namespace voip2
