// Kernel-style events: which event a wait answers, resets, time-outs, a wait woken from another
// thread, and that setting one event leaves the threads waiting on others asleep.
#include "platform/core_audio/kernel_event.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

// A fresh unset event of each kind, closed when the scope ends. A copy would close the same
// handles twice, so the struct is used in place.
struct EventPair {
  HANDLE automatic = CreateEvent(false);
  HANDLE manual = CreateEvent(true);
  ~EventPair() {
    CloseHandle(automatic);
    CloseHandle(manual);
  }
};

TEST(KernelEventTest, AWaitAnswersTheFirstSetEventAndResetsOnlyAnAutomaticOne) {
  const struct {
    const char *name;
    bool set_automatic;
    bool set_manual;
    uint32_t answer;
    bool automatic_after;
    bool manual_after;
  } kCases[] = {
      {"none set", false, false, WAIT_TIMEOUT, false, false},
      {"automatic set", true, false, WAIT_OBJECT_0, false, false},
      {"manual set", false, true, WAIT_OBJECT_0 + 1, false, true},
      {"both set: the first in list order", true, true, WAIT_OBJECT_0, false, true},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    EventPair events;
    if (c.set_automatic)
      SetEvent(events.automatic);
    if (c.set_manual)
      SetEvent(events.manual);
    const HANDLE both[] = {events.automatic, events.manual};
    EXPECT_EQ(c.answer, WaitForMultipleObjects(2, both, 0));
    // A wait with a time-out of 0 works as a probe of the state left behind. Probing the automatic
    // event also clears it, so each event is probed once.
    EXPECT_EQ(c.automatic_after ? WAIT_OBJECT_0 : WAIT_TIMEOUT,
              WaitForSingleObject(events.automatic, 0));
    EXPECT_EQ(c.manual_after ? WAIT_OBJECT_0 : WAIT_TIMEOUT, WaitForSingleObject(events.manual, 0));
  }
}

TEST(KernelEventTest, BadWaitsFail) {
  EventPair events;
  // The null sits in the second slot, so the test fails if only the first handle is checked.
  const HANDLE with_null[] = {events.automatic, nullptr};
  EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, with_null, 0));
  EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(0, with_null, 0));
  EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(1, nullptr, 0));
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_FALSE(ResetEvent(nullptr));
}

// Counts how often the calling thread gave up the processor by blocking. A waiter that is woken
// and goes back to sleep adds to it, which makes needless wake-ups visible.
long VoluntarySwitchesOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST(KernelEventTest, SettingAnEventWakesOnlyTheThreadsWaitingOnIt) {
  EventPair waited;
  HANDLE other = CreateEvent(false);
  uint32_t answer = WAIT_FAILED;
  long switches = 0;
  std::thread waiter([&] {
    const HANDLE events[] = {waited.automatic, waited.manual};
    // Read inside the waiter, because RUSAGE_THREAD covers only the thread that asks.
    const long before = VoluntarySwitchesOfThisThread();
    answer = WaitForMultipleObjects(2, events, INFINITE);
    switches = VoluntarySwitchesOfThisThread() - before;
  });
  // An event nobody waits on, set again and again while the waiter sleeps.
  constexpr int kOtherSets = 100;
  for (int i = 0; i < kOtherSets; ++i) {
    SetEvent(other);
    // The pause lets a wrongly woken waiter run and block again before the next set, so that
    // wake-ups are counted one by one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The manual event stays set, so the wait ends even if the waiter has not reached it yet.
  SetEvent(waited.manual);
  // The join makes the waiter's writes to answer and switches visible here, and ends its use of
  // the events before they are closed.
  waiter.join();
  CloseHandle(other);
  EXPECT_EQ(WAIT_OBJECT_0 + 1, answer);
  // The limit is 100 / 4 = 25: a waiter woken by each set would reach about 100, one left asleep
  // only a few.
  EXPECT_LT(switches, kOtherSets / 4) << "woken by an event it did not wait on";
}

} // namespace
