#include "base/voe_ref_count.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace voe {
namespace {

TEST(VoeRefCountTest, CountsFromAnyThread) {
  RefCount count;
  EXPECT_EQ(count.GetCount(), 0);
  EXPECT_EQ(count.Increment(), 1);
  EXPECT_EQ(count.Decrement(), 0);

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&count] {
      for (int i = 0; i < 1000; ++i) {
        count.Increment();
        count.Increment();
        count.Decrement();
      }
    });
  }
  for (std::thread &thread : threads) {
    thread.join();
  }
  EXPECT_EQ(count.GetCount(), 4000);
  count.Reset();
  EXPECT_EQ(count.GetCount(), 0);
}

} // namespace
} // namespace voe
} // namespace webrtc
