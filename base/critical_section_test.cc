#include "base/critical_section.h"

#include <future>

#include <gtest/gtest.h>

namespace talk_base {
namespace {

bool TryEnterElsewhere(CriticalSection &lock) {
  return std::async(std::launch::async,
                    [&lock] {
                      const bool taken = lock.TryEnter();
                      if (taken) {
                        lock.Leave();
                      }
                      return taken;
                    })
      .get();
}

TEST(CriticalSectionTest, ScopeHoldsTheLockRecursively) {
  CriticalSection lock;
  {
    CritScope outer(&lock);
    {
      CritScope inner(&lock);
      EXPECT_FALSE(TryEnterElsewhere(lock));
    }
    EXPECT_FALSE(TryEnterElsewhere(lock)) << "still held by the outer scope";
  }
  EXPECT_TRUE(TryEnterElsewhere(lock)) << "left";
}

} // namespace
} // namespace talk_base
