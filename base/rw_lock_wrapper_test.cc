/*
 * Checks with real threads that readers overlap, that a writer is alone and that a waiting writer
 * precedes later readers. The ordering test waits until each thread is blocked before it takes the
 * next step, so the queue forms in a known order.
 */
#include "base/rw_lock_wrapper.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/sleeping_thread.h"

namespace webrtc {
namespace {

std::unique_ptr<RWLockWrapper> NewLock() {
  return std::unique_ptr<RWLockWrapper>(RWLockWrapper::CreateRWLock());
}

using talk_base::IdentifiedThread;

TEST(RWLockWrapperTest, ReadersShareTheLock) {
  auto lock = NewLock();
  ASSERT_NE(lock, nullptr);
  lock->AcquireLockShared();
  std::atomic<bool> second_reader_in{false};
  std::thread reader([&] {
    lock->AcquireLockShared();
    second_reader_in = true;
    lock->ReleaseLockShared();
  });
  reader.join(); // would hang if readers excluded each other
  EXPECT_TRUE(second_reader_in);
  lock->ReleaseLockShared();
}

TEST(RWLockWrapperTest, WritersExcludeEveryone) {
  auto lock = NewLock();
  int value = 0;
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        WriteLockScoped guard(*lock);
        ++value; // odd only inside a writer
        ++value;
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        ReadLockScoped guard(*lock);
        // Each writer adds 2 under the lock, so an odd value means that this reader ran between
        // the two increments.
        if (value % 2 != 0) {
          torn = true;
        }
      }
    });
  }
  for (auto &thread : threads) {
    thread.join();
  }
  EXPECT_FALSE(torn);
  // Four writers, 2000 rounds, 2 per round: 16000. Overlapping writers could lose increments and
  // end lower.
  EXPECT_EQ(value, 4 * 2000 * 2);
}

TEST(RWLockWrapperTest, AWaitingWriterGoesBeforeNewReaders) {
  auto lock = NewLock();
  std::mutex order_mutex;
  std::vector<const char *> order;
  auto note = [&](const char *who) {
    std::lock_guard<std::mutex> guard(order_mutex);
    order.push_back(who);
  };

  // Held so that the writer has to wait; with the lock free it could finish before the late reader
  // even starts.
  lock->AcquireLockShared();
  {
    IdentifiedThread writer([&] {
      WriteLockScoped guard(*lock);
      note("writer");
    });
    ASSERT_TRUE(writer.WaitUntilBlocked());
    IdentifiedThread late_reader([&] {
      lock->AcquireLockShared();
      note("reader");
      lock->ReleaseLockShared();
    });
    ASSERT_TRUE(late_reader.WaitUntilBlocked()) << "a new reader must wait behind the writer";
    // The last shared holder leaves, which lets the writer in and, after it, the reader.
    lock->ReleaseLockShared();
  }
  ASSERT_EQ(order.size(), 2u);
  EXPECT_STREQ(order[0], "writer");
  EXPECT_STREQ(order[1], "reader");
}

} // namespace
} // namespace webrtc
