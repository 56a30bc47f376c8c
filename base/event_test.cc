/*
 * A table runs the waits of both event kinds on one thread, and a second test lets another thread
 * end an unlimited wait.
 */
#include "base/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace talk_base {
namespace {

TEST(EventTest, WaitResults) {
  struct Case {
    const char *name;
    bool manual_reset;
    bool initially_set;
    bool set_before_waits;
    bool first_wait;
    bool second_wait;
  };
  const Case cases[] = {
      {"auto reset, never set", false, false, false, false, false},
      {"auto reset, set: one waiter passes", false, false, true, true, false},
      {"auto reset, initially set", false, true, false, true, false},
      {"manual reset, set: stays set", true, false, true, true, true},
      {"manual reset, initially set", true, true, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Event event(c.manual_reset, c.initially_set);
    if (c.set_before_waits)
      event.Set();
    EXPECT_EQ(event.Wait(0), c.first_wait);
    // The second wait tells the kinds apart: the first has used up an auto-reset event, while a
    // manual-reset one is still set.
    EXPECT_EQ(event.Wait(1), c.second_wait);
    event.Reset();
    EXPECT_FALSE(event.Wait(0)) << "after Reset";
  }
}

TEST(EventTest, SetFromAnotherThreadEndsAnUnlimitedWait) {
  Event event(false, false);
  // Set may run before or after the wait begins; either order must end it.
  std::thread setter([&] { event.Set(); });
  EXPECT_TRUE(event.Wait(Event::kForever));
  setter.join();
}

} // namespace
} // namespace talk_base
