#include "base/thread.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "base/event.h"
#include "base/message_handler.h"
#include "base/platform_thread.h"
#include "base/thread_names.h"
#include "base/time_utils.h"

namespace talk_base {
namespace {

thread_local Thread *g_current_thread = nullptr;

constexpr size_t kMaxNameSuffixLength = 15;

int PriorityOnScale(int priority) {
  return IsThreadPriority(priority) ? priority : kThreadPriorityNormal;
}

} // namespace

Thread::Thread(SocketServer *socket_server) : MessageQueue(socket_server) {
  SetName("#unnamed", this);
}

Thread::~Thread() {
  AnnounceDestruction();
  Stop();
}

Thread *Thread::Current() { return g_current_thread; }

bool Thread::SetName(const std::string &name, const void *object) {
  if (started_)
    return false;
  name_ = name;
  if (object) {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), " 0x%" PRIxPTR, reinterpret_cast<uintptr_t>(object));
    name_.append(suffix, std::min(std::strlen(suffix), kMaxNameSuffixLength));
  }
  return true;
}

bool Thread::SetPriority(int priority) {
  priority = PriorityOnScale(priority);
  if (started_ && !ApplyThreadPriority(thread_id_, priority))
    return false;
  priority_ = priority;
  return true;
}

bool Thread::Start(Runnable *runnable) {
  if (started_)
    return false;
  SetLoopEnded(false);
  {
    std::lock_guard<std::mutex> lock(run_end_mutex_);
    run_ended_ = false;
  }
  // The new thread sets its own priority before it runs anything, then lets Start return: the
  // same as creating it suspended and resuming it once the priority is applied.
  Event running(false, false);
  started_ = true;
  try {
    thread_ = std::thread([this, runnable, &running] {
      g_current_thread = this;
      SetCurrentThreadName(name_);
      thread_id_ = CurrentThreadId();
      // A priority the process may not set never fails the start.
      if (priority_ != kThreadPriorityNormal)
        ApplyThreadPriority(thread_id_, priority_);
      running.Set();
      StartRoutine(runnable);
    });
  } catch (const std::system_error &) {
    started_ = false;
    SetLoopEnded(true);
    return false;
  }
  running.Wait(Event::kForever);
  return true;
}

void Thread::StartRoutine(Runnable *runnable) {
  std::srand(Time());
  if (runnable)
    runnable->Run(this);
  else
    Run();
  // A send that got in just before the loop ended would otherwise wait for the destructor.
  SetLoopEnded(true);
  {
    std::lock_guard<std::mutex> lock(run_end_mutex_);
    run_ended_ = true;
    if (!delete_self_)
      return;
  }
  thread_.detach();
  started_ = false;
  delete this;
}

void Thread::Release() {
  {
    std::lock_guard<std::mutex> lock(run_end_mutex_);
    if (!run_ended_) {
      delete_self_ = true;
      return;
    }
  }
  delete this;
}

void Thread::Stop() {
  Quit();
  if (!started_ || g_current_thread == this)
    return;
  thread_.join();
  started_ = false;
}

void Thread::Run() {
  Message message;
  while (Get(&message))
    Dispatch(&message);
}

void Thread::Send(MessageHandler *handler, uint32_t id, MessageData *data) {
  if (IsQuitting())
    return;
  Message message;
  message.phandler = handler;
  message.message_id = id;
  message.pdata = data;

  Thread *current = g_current_thread;
  if (current == this) {
    handler->OnMessage(&message);
    return;
  }
  std::unique_ptr<AutoThread> temporary;
  if (!current) {
    temporary = std::make_unique<AutoThread>();
    current = temporary.get();
  }

  bool ready = false;
  if (!AddPendingSend(PendingSend{current, message, &ready}))
    return;
  bool waited = false;
  while (IsSendPending(&ready)) {
    // This thread may be sending back to us from inside the handler.
    current->RunPendingSends(this);
    current->socketserver()->Wait(kForever, false);
    waited = true;
  }
  // The loop may have taken a wake-up that was meant for the caller's own queue.
  if (waited)
    current->socketserver()->WakeUp();
}

void Thread::ReceiveSends() { RunPendingSends(nullptr); }

bool Thread::ProcessMessages(int wait_ms) {
  const uint32_t end = TimeAfter(wait_ms);
  int wait = wait_ms;
  for (;;) {
    Message message;
    if (!Get(&message, wait))
      return !IsQuitting();
    Dispatch(&message);
    if (wait_ms != kForever) {
      wait = TimeDiff(end, Time());
      if (wait < 0)
        return true;
    }
  }
}

bool Thread::SleepMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return true;
}

void Thread::BindToCurrentThread() { g_current_thread = this; }

void Thread::UnbindFromCurrentThread() { g_current_thread = nullptr; }

AutoThread::AutoThread() {
  if (!Current())
    BindToCurrentThread();
}

AutoThread::~AutoThread() {
  AnnounceDestruction();
  if (Current() == this)
    UnbindFromCurrentThread();
}

std::unique_ptr<Thread> CreateNamedThread(const std::string &name) {
  const std::optional<int> priority = QueueThreadPriorityForName(name);
  if (!priority)
    return nullptr;
  auto thread = std::make_unique<Thread>();
  thread->SetName(StoredThreadName(name), nullptr);
  thread->SetPriority(*priority);
  return thread;
}

} // namespace talk_base
