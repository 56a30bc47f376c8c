#include "recorder/simple_task_queue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace voip2 {
namespace {

struct NamedTask : simpletask_t {
  std::string name;
};

// Takes the ready tasks in turn the way the writer's thread does.
std::vector<std::string> Drain(simpletaskqueuu_t<NamedTask> &queue) {
  std::vector<std::string> names;
  while (NamedTask *task = queue.ReadyHead()) {
    names.push_back(task->name);
    queue.RecycleHead();
  }
  return names;
}

// A producer fills whatever task is free; whichever task that is, blocks come out in the order
// they were filled.
TEST(SimpleTaskQueueTest, ReadyTasksKeepTheirOrder) {
  simpletaskqueuu_t<NamedTask> queue;
  auto fill = [&queue](const std::string &name) {
    NamedTask *task = queue.FindFree();
    if (!task) {
      auto made = std::make_unique<NamedTask>();
      task = made.get();
      queue.Append(std::move(made));
    }
    task->name = name;
    queue.MarkReady(task);
  };
  fill("a");
  // The writer's thread is on "a" while the producer makes a new task for "b"; then "a" is
  // recycled to the tail, in front of which "b" was appended.
  NamedTask *head = queue.ReadyHead();
  ASSERT_NE(nullptr, head);
  EXPECT_EQ(nullptr, queue.FindFree());
  auto made = std::make_unique<NamedTask>();
  NamedTask *b = made.get();
  queue.RecycleHead();
  queue.Append(std::move(made));
  b->name = "b";
  queue.MarkReady(b);
  fill("c"); // takes the recycled task, which sits behind "b" in the list
  fill("d");
  EXPECT_EQ((std::vector<std::string>{"b", "c", "d"}), Drain(queue));
  EXPECT_EQ(3u, queue.Count());
}

// A task appended by its producer is not free for another producer until it is released.
TEST(SimpleTaskQueueTest, TaskBeingFilledIsNotHandedOutTwice) {
  simpletaskqueuu_t<NamedTask> queue;
  queue.Append(std::make_unique<NamedTask>());
  EXPECT_EQ(nullptr, queue.FindFree());
}

TEST(SimpleTaskQueueTest, ReleasedTaskIsFreeAgain) {
  simpletaskqueuu_t<NamedTask> queue;
  auto made = std::make_unique<NamedTask>();
  NamedTask *task = made.get();
  queue.Append(std::move(made));
  queue.Release(task);
  EXPECT_EQ(task, queue.FindFree());
  EXPECT_EQ(nullptr, queue.FindFree());
  EXPECT_EQ(nullptr, queue.ReadyHead());
}

} // namespace
} // namespace voip2
