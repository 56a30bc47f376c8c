#include "base/condition_variable_wrapper.h"

#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/critical_section_wrapper.h"

namespace webrtc {
namespace {

// Long enough that a working wake never reaches it.
constexpr unsigned long kBoundMs = 5000;

struct Shared {
  std::unique_ptr<CriticalSectionWrapper> lock{CriticalSectionWrapper::CreateCriticalSection()};
  std::unique_ptr<ConditionVariableWrapper> changed{
      ConditionVariableWrapper::CreateConditionVariable()};
};

TEST(ConditionVariableWrapperTest, SleepTimesOutWithoutAWake) {
  Shared shared;
  CriticalSectionScoped guard(shared.lock.get());
  EXPECT_FALSE(shared.changed->SleepCS(*shared.lock, 20));
  // The lock is held again after the sleep.
  EXPECT_EQ(shared.lock->TryEnter(), 0);
  shared.lock->Leave();
}

TEST(ConditionVariableWrapperTest, ProducerAndConsumersHandOverEveryItem) {
  Shared shared;
  std::deque<int> items;
  bool done = false;
  long long sum = 0;
  std::vector<std::thread> consumers;
  for (int c = 0; c < 3; ++c) {
    consumers.emplace_back([&] {
      CriticalSectionScoped guard(shared.lock.get());
      for (;;) {
        while (items.empty() && !done) {
          ASSERT_TRUE(shared.changed->SleepCS(*shared.lock, kBoundMs)) << "lost wake";
        }
        if (items.empty()) {
          return;
        }
        sum += items.front();
        items.pop_front();
      }
    });
  }
  for (int i = 1; i <= 1000; ++i) {
    CriticalSectionScoped guard(shared.lock.get());
    items.push_back(i);
    shared.changed->Wake();
  }
  {
    CriticalSectionScoped guard(shared.lock.get());
    done = true;
    shared.changed->WakeAll();
  }
  for (auto &consumer : consumers) {
    consumer.join();
  }
  EXPECT_EQ(sum, 1000 * 1001 / 2);
}

TEST(ConditionVariableWrapperTest, WakeAllReleasesEveryWaiter) {
  Shared shared;
  int waiting = 0;
  int released = 0;
  bool go = false;
  std::vector<std::thread> waiters;
  for (int w = 0; w < 4; ++w) {
    waiters.emplace_back([&] {
      CriticalSectionScoped guard(shared.lock.get());
      ++waiting;
      shared.changed->WakeAll(); // tells the test one more waits
      while (!go) {
        shared.changed->SleepCS(*shared.lock);
      }
      ++released;
    });
  }
  {
    CriticalSectionScoped guard(shared.lock.get());
    while (waiting < 4) {
      ASSERT_TRUE(shared.changed->SleepCS(*shared.lock, kBoundMs));
    }
    go = true;
    shared.changed->WakeAll();
  }
  for (auto &waiter : waiters) {
    waiter.join();
  }
  EXPECT_EQ(released, 4);
}

} // namespace
} // namespace webrtc
