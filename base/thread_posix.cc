/*
 * Runs a function over and over on a detachable pthread until it returns false or the thread is
 * told to stop. Start hands the new thread a reference to the shared State and waits until it has
 * reported its id. Stop clears alive, waits a limited time for dead, then joins or detaches. The
 * mutex and condition variable in State carry this exchange, so it still works for a thread whose
 * ThreadPosix is gone.
 */
#include "base/thread_posix.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/platform_thread.h"
#include "base/tick_time.h"

namespace webrtc {

ThreadWrapper *ThreadWrapper::CreateThread(ThreadRunFunction run, void *object, int priority,
                                           const char *name) {
  return new ThreadPosix(run, object, priority, name);
}

// Everything the running thread touches; it holds its own reference.
struct ThreadPosix::State {
  ThreadRunFunction run = nullptr;
  void *object = nullptr;
  int priority = talk_base::kThreadPriorityNormal;
  std::string name;

  // Guards alive, dead and thread_id. The fields above are filled in by the constructor, before a
  // thread exists, and only read afterwards, so they need no lock.
  std::mutex mutex;
  std::condition_variable changed;
  bool alive = false;
  // True until the thread runs, and again once its loop has ended.
  bool dead = true;
  pid_t thread_id = 0;
};

namespace {

constexpr size_t kStackSize = 0x100000;

} // namespace

ThreadPosix::ThreadPosix(ThreadRunFunction run, void *object, int priority, const char *name)
    : state_(std::make_shared<State>()) {
  state_->run = run;
  state_->object = object;
  state_->priority = priority;
  if (name != nullptr) {
    // Reads at most kMaxNameLength characters, so a longer name is cut to 63.
    state_->name.assign(name, strnlen(name, kMaxNameLength));
  }
}

ThreadPosix::~ThreadPosix() { ReleaseHandle(); }

void ThreadPosix::ReleaseHandle() {
  if (!has_handle_) {
    return;
  }
  bool dead;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    dead = state_->dead;
  }
  // A dead thread is only returning from its entry; a live one goes on alone.
  if (dead) {
    pthread_join(handle_, nullptr);
  } else {
    pthread_detach(handle_);
  }
  has_handle_ = false;
}

void *ThreadPosix::Entry(void *argument) {
  // Takes over the heap copy Start made. It is released when this function returns, which keeps
  // State valid up to the last notify.
  std::unique_ptr<std::shared_ptr<State>> owned(static_cast<std::shared_ptr<State> *>(argument));
  State &state = **owned;
  srand(static_cast<unsigned int>(TickTime::MillisecondTimestamp()));
  if (!state.name.empty()) {
    SetThreadNameForDebugger(state.name.c_str());
  }
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.alive = true;
    state.dead = false;
    state.thread_id = talk_base::CurrentThreadId();
  }
  state.changed.notify_all();
  // The flag is tested after the call, so the function runs at least once even if Stop comes right
  // after Start. The lock is not held during the call, so SetNotAlive and Stop can get in while it
  // runs.
  for (;;) {
    const bool go_on = state.run(state.object);
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!go_on) {
      state.alive = false;
    }
    if (!state.alive) {
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.dead = true;
  }
  state.changed.notify_all();
  return nullptr;
}

void ThreadPosix::SetNotAlive() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->alive = false;
}

bool ThreadPosix::Start(unsigned int &id) {
  if (state_->run == nullptr) {
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Refuses a second start while the loop runs. A thread that has ended may still have a handle;
    // ReleaseHandle below joins it before handle_ is overwritten.
    if (has_handle_ && !state_->dead) {
      return false;
    }
  }
  ReleaseHandle();

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return false;
  }
  pthread_attr_setstacksize(&attributes, kStackSize);
  auto *argument = new std::shared_ptr<State>(state_);
  {
    // Cleared so that the wait below waits for this start's thread, not an earlier one.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->thread_id = 0;
  }
  const int created = pthread_create(&handle_, &attributes, &ThreadPosix::Entry, argument);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    // No thread was created to take over the copy, so it is still owned here.
    delete argument;
    return false;
  }
  has_handle_ = true;

  pid_t thread_id;
  {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->thread_id != 0; });
    thread_id = state_->thread_id;
  }
  id = static_cast<unsigned int>(thread_id);
  // Applied from the starting thread, which needs the system id and so has to wait for it above.
  // The run function may already be running by then.
  talk_base::ApplyThreadPriority(thread_id, state_->priority);
  return true;
}

bool ThreadPosix::SetAffinity(const int *processor_numbers, unsigned int amount) {
  if (processor_numbers == nullptr || amount == 0 || !has_handle_) {
    return false;
  }
  cpu_set_t mask;
  CPU_ZERO(&mask);
  for (unsigned int i = 0; i < amount; ++i) {
    const int number = processor_numbers[i];
    if (number < 0 || number >= CPU_SETSIZE) {
      // One bad number rejects the whole list: the mask reaches the system after the loop, so the
      // affinity is unchanged.
      return false;
    }
    CPU_SET(number, &mask);
  }
  return pthread_setaffinity_np(handle_, sizeof(mask), &mask) == 0;
}

bool ThreadPosix::Stop() {
  bool ended;
  {
    // The block ends before ReleaseHandle, which locks the same mutex again; std::mutex cannot be
    // locked twice by one thread.
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->alive = false;
    if (!has_handle_) {
      return true;
    }
    ended = state_->changed.wait_for(lock, std::chrono::milliseconds(stop_timeout_ms_),
                                     [this] { return state_->dead; });
  }
  // Joins a thread that ended, leaves one that did not to run on detached.
  ReleaseHandle();
  return ended;
}

void ThreadPosix::WaitUntilEnded() {
  // The shared state outlives a detached thread, so this also waits for one Stop left behind.
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->changed.wait(lock, [this] { return state_->dead; });
}

bool ThreadPosix::Terminate() { return !has_handle_; }

} // namespace webrtc
