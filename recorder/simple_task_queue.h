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
};

template <class Task> class simpletaskqueuu_t {
public:
  void Append(std::unique_ptr<Task> task) {
    std::lock_guard<std::mutex> hold(lock_);
    tasks_.push_back(std::move(task));
  }
  // The first task that is not ready, or null.
  Task *FindFree() {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto &task : tasks_) {
      if (!task->ready)
        return task.get();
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
  void MarkReady(Task *task) {
    std::lock_guard<std::mutex> hold(lock_);
    task->ready = true;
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
