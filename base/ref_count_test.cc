/*
 * Follows a counted object through its owners: counted by hand, held by scoped_refptr and shared
 * between threads. The destroyed counter shows both that the object lived long enough and that it
 * died once.
 */
#include "base/ref_count.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/scoped_refptr.h"

namespace talk_base {
namespace {

// Reports its destruction through a counter that outlives it; RefCountedObject supplies the AddRef
// and Release left abstract here.
class Shared : public RefCountInterface {
public:
  explicit Shared(int *destroyed) : destroyed_(destroyed) {}

protected:
  ~Shared() override { ++*destroyed_; }

private:
  int *destroyed_;
};

TEST(RefCountTest, CountsAndDeletesAtZero) {
  int destroyed = 0;
  auto *object = new RefCountedObject<Shared>(&destroyed);
  EXPECT_EQ(object->AddRef(), 1);
  EXPECT_EQ(object->AddRef(), 2);
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCountTest, ScopedReferencesKeepTheObjectAlive) {
  int destroyed = 0;
  {
    scoped_refptr<Shared> first = new RefCountedObject<Shared>(&destroyed);
    scoped_refptr<Shared> second = first;
    // The count stays at 2: the move takes over second's reference without AddRef or Release.
    scoped_refptr<Shared> moved = std::move(second);
    EXPECT_EQ(second.get(), nullptr);
    first = first; // the only other holder is `moved`: must not free in between
    first = moved.get();
    moved = nullptr;
    EXPECT_EQ(destroyed, 0);
    scoped_refptr<Shared> taken;
    taken = std::move(first);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);

  Shared *raw = new RefCountedObject<Shared>(&destroyed);
  {
    scoped_refptr<Shared> holder(raw);
    // Gives up the pointer without lowering the count, so holder's destructor does nothing and the
    // one reference passes to raw.
    raw = holder.release();
  }
  EXPECT_EQ(destroyed, 1) << "a released reference is the caller's";
  EXPECT_EQ(raw->Release(), 0);
  EXPECT_EQ(destroyed, 2);
}

TEST(RefCountTest, OwnersOnManyThreadsDeleteOnce) {
  int destroyed = 0;
  scoped_refptr<Shared> shared = new RefCountedObject<Shared>(&destroyed);
  std::vector<std::thread> owners;
  for (int i = 0; i < 8; ++i) {
    owners.emplace_back([copy = shared]() mutable {
      for (int round = 0; round < 10000; ++round) {
        scoped_refptr<Shared> local = copy;
        local = nullptr;
      }
    });
  }
  // Dropped before the joins, so that the last reference may go on any of the owner threads.
  shared = nullptr;
  for (std::thread &owner : owners)
    owner.join();
  EXPECT_EQ(destroyed, 1);
}

} // namespace
} // namespace talk_base
