// The writer's reusable task lists: a producer fills a free task and marks it ready, the
// writer's thread takes the ready head, and a used task is cleared and moved to the tail, so
// tasks and their buffers are not freed while a recording runs. Any thread; each operation
// holds the queue's own lock.
#ifndef RECORDER_SIMPLE_TASK_QUEUE_H_
#define RECORDER_SIMPLE_TASK_QUEUE_H_

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace voip2 {

struct simpletask_t {
  virtual ~simpletask_t() = default;
  bool ready = false;
  // Taken by a producer that is filling it.
  bool claimed = false;
};

// Ready tasks always come first, in the order they were marked ready: a task filled later never
// overtakes one filled before, and every ready task is at the head when its turn comes.
template <class Task> class simpletaskqueuu_t {
public:
  // Adds a task its producer is filling.
  void Append(std::unique_ptr<Task> task) {
    std::lock_guard<std::mutex> hold(lock_);
    task->claimed = true;
    tasks_.push_back(std::move(task));
  }
  // Claims the first task that is neither ready nor being filled, or null.
  Task *FindFree() {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto &task : tasks_) {
      if (!task->ready && !task->claimed) {
        task->claimed = true;
        return task.get();
      }
    }
    return nullptr;
  }
  Task *ReadyHead() {
    std::lock_guard<std::mutex> hold(lock_);
    return !tasks_.empty() && tasks_.front()->ready ? tasks_.front().get() : nullptr;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock_);
    return tasks_.size();
  }
  // Moves the task behind the last ready one.
  void MarkReady(Task *task) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = tasks_.begin();
    while (it != tasks_.end() && it->get() != task)
      ++it;
    if (it == tasks_.end())
      return;
    task->claimed = false;
    task->ready = true;
    auto after_ready = tasks_.begin();
    while (after_ready != tasks_.end() && (*after_ready)->ready && after_ready->get() != task)
      ++after_ready;
    tasks_.splice(after_ready, tasks_, it);
  }
  // Gives a claimed task back unfilled.
  void Release(Task *task) {
    std::lock_guard<std::mutex> hold(lock_);
    task->claimed = false;
  }
  void RecycleHead() {
    std::lock_guard<std::mutex> hold(lock_);
    if (tasks_.empty())
      return;
    tasks_.front()->ready = false;
    tasks_.splice(tasks_.end(), tasks_, tasks_.begin());
  }
  void ClearReady() {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto &task : tasks_)
      task->ready = false;
  }
  std::list<std::unique_ptr<Task>> TakeAll() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::move(tasks_);
  }

private:
  std::mutex lock_;
  std::list<std::unique_ptr<Task>> tasks_;
};

} // namespace voip2

#endif // RECORDER_SIMPLE_TASK_QUEUE_H_
