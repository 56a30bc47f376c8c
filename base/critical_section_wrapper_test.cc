#include "base/critical_section_wrapper.h"

#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// TryEnter from another thread, which must not wait for the lock.
int TryEnterElsewhere(CriticalSectionWrapper &lock) {
  return std::async(std::launch::async,
                    [&lock] {
                      const int result = lock.TryEnter();
                      if (result == 0) {
                        lock.Leave();
                      }
                      return result;
                    })
      .get();
}

TEST(CriticalSectionWrapperTest, TryEnterTakesAFreeLockAndReportsABusyOne) {
  std::unique_ptr<CriticalSectionWrapper> lock(CriticalSectionWrapper::CreateCriticalSection());
  ASSERT_NE(lock, nullptr);

  EXPECT_EQ(TryEnterElsewhere(*lock), 0) << "free lock";
  ASSERT_EQ(lock->TryEnter(), 0);
  EXPECT_EQ(TryEnterElsewhere(*lock), 1) << "held by this thread";
  // Recursive: the holder enters again and must leave as often as it entered.
  EXPECT_EQ(lock->TryEnter(), 0);
  lock->Enter();
  lock->Leave();
  lock->Leave();
  EXPECT_EQ(TryEnterElsewhere(*lock), 1) << "still held once";
  lock->Leave();
  EXPECT_EQ(TryEnterElsewhere(*lock), 0) << "released";
}

TEST(CriticalSectionWrapperTest, ScopedGuardExcludesOtherThreads) {
  std::unique_ptr<CriticalSectionWrapper> lock(CriticalSectionWrapper::CreateCriticalSection());
  int counter = 0;
  auto add = [&] {
    for (int i = 0; i < 10000; ++i) {
      CriticalSectionScoped guard(lock.get());
      ++counter;
    }
  };
  std::thread first(add);
  std::thread second(add);
  first.join();
  second.join();
  EXPECT_EQ(counter, 20000);
  {
    CriticalSectionScoped guard(lock.get());
    EXPECT_EQ(TryEnterElsewhere(*lock), 1);
  }
  EXPECT_EQ(TryEnterElsewhere(*lock), 0) << "the guard left on destruction";
}

} // namespace
} // namespace webrtc
