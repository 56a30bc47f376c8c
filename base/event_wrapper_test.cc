/*
 * Drives the event through the EventWrapper interface: set, reset and timed waits, a wake-up from
 * another thread, destruction during a wait, and both kinds of timer. Timer waits that should
 * succeed are bounded by kBoundMs, so a lost tick shows as a timeout and not as a hang. Waits
 * meant to time out last 50 ms at most.
 */
#include "base/event_wrapper.h"

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "base/platform_thread.h"
#include "testing/sleeping_thread.h"

namespace webrtc {
namespace {

// Long enough that a working event never reaches it; it only bounds a broken one.
constexpr uint32_t kBoundMs = 5000;

std::unique_ptr<EventWrapper> NewEvent() {
  return std::unique_ptr<EventWrapper>(EventWrapper::Create());
}

TEST(EventWrapperTest, WaitResults) {
  struct Case {
    const char *name;
    bool set_before_wait;
    uint32_t wait_ms;
    EventTypeWrapper expected;
  };
  const Case cases[] = {
      {"set before the wait", true, kBoundMs, kEventSignaled},
      {"set before a zero wait", true, 0, kEventSignaled},
      {"unset, zero wait", false, 0, kEventTimeout},
      {"unset, short wait", false, 20, kEventTimeout},
  };
  for (const Case &c : cases) {
    auto event = NewEvent();
    if (c.set_before_wait) {
      ASSERT_TRUE(event->Set());
    }
    EXPECT_EQ(event->Wait(c.wait_ms), c.expected) << c.name;
  }
}

TEST(EventWrapperTest, AutoResetsAfterOneWaiterAndResetClears) {
  auto event = NewEvent();
  ASSERT_TRUE(event->Set());
  ASSERT_TRUE(event->Set());
  EXPECT_EQ(event->Wait(0), kEventSignaled);
  EXPECT_EQ(event->Wait(0), kEventTimeout) << "two sets release one wait";

  ASSERT_TRUE(event->Set());
  ASSERT_TRUE(event->Reset());
  EXPECT_EQ(event->Wait(0), kEventTimeout) << "reset";
}

TEST(EventWrapperTest, SetFromAnotherThreadWakesTheWaiter) {
  auto event = NewEvent();
  std::thread setter([&] { event->Set(); });
  EXPECT_EQ(event->Wait(kEventInfinite), kEventSignaled);
  setter.join();
}

TEST(EventWrapperTest, DestroyingTheEventEndsItsWaitsWithAnError) {
  auto *event = EventWrapper::Create();
  // Zero means the waiter has not started; it stores its id just before it waits.
  std::atomic<pid_t> waiter_id{0};
  auto result = std::async(std::launch::async, [&] {
    waiter_id = talk_base::CurrentThreadId();
    return event->Wait(kEventInfinite);
  });
  while (waiter_id == 0) {
    std::this_thread::yield();
  }
  // The id is published before the wait begins, so seeing it is not enough: deleting the event
  // then could let the thread call Wait on a destroyed object.
  ASSERT_TRUE(talk_base::WaitUntilThreadSleeps(waiter_id, std::chrono::seconds(5)));
  // The destructor returns only after the waiter has left Wait.
  delete event;
  EXPECT_EQ(result.get(), kEventError);
}

TEST(EventWrapperTest, PeriodicTimerWakesAWaiterEveryPeriodUntilStopped) {
  auto event = NewEvent();
  ASSERT_TRUE(event->StartTimer(true, 10));
  for (int tick = 0; tick < 5; ++tick) {
    // A tick that falls between two waits is lost; the wait then takes a later one, 10 ms apart
    // and far inside the bound.
    EXPECT_EQ(event->Wait(kBoundMs), kEventSignaled) << "tick " << tick;
  }
  ASSERT_TRUE(event->StopTimer());
  // StopTimer has joined the timer thread, so no tick can come in these 50 ms, which would hold
  // about five at the old period.
  EXPECT_EQ(event->Wait(50), kEventTimeout) << "stopped timer";
}

TEST(EventWrapperTest, OneShotTimerSetsTheEventOnce) {
  auto event = NewEvent();
  ASSERT_TRUE(event->StartTimer(false, 5));
  // The tick is kept for a waiter that comes late.
  EXPECT_EQ(event->Wait(kBoundMs), kEventSignaled);
  EXPECT_EQ(event->Wait(50), kEventTimeout);
}

TEST(EventWrapperTest, RestartingReplacesTheRunningTimer) {
  auto event = NewEvent();
  // Its first tick is due after 60 s, so a signal within the 5 s bound below must come from the
  // second timer.
  ASSERT_TRUE(event->StartTimer(true, 60000));
  ASSERT_TRUE(event->StartTimer(false, 1));
  EXPECT_EQ(event->Wait(kBoundMs), kEventSignaled);
  EXPECT_FALSE(event->StartTimer(true, 0)) << "a zero period makes no timer";
}

} // namespace
} // namespace webrtc
