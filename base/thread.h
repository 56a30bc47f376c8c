// A named operating-system thread that owns a message queue: work reaches it as posted, delayed
// or sent messages, and its priority comes from its name. The object is owned and driven (Start,
// Stop, SetName) by one controlling thread; posts, sends and Clear come from any thread.
#ifndef BASE_THREAD_H_
#define BASE_THREAD_H_

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/message_queue.h"

namespace talk_base {

class Thread;

// Work that a thread runs in place of its message loop.
class Runnable {
public:
  virtual ~Runnable() = default;
  virtual void Run(Thread *thread) = 0;
};

class Thread : public MessageQueue {
public:
  // Not started; named "#unnamed" with the object's address.
  explicit Thread(SocketServer *socket_server = nullptr);
  // Stops and joins the thread first. A subclass that overrides Run must call Stop in its own
  // destructor, before its part of the object is gone.
  ~Thread() override;

  // The calling thread's Thread, or null on a thread that has none.
  static Thread *Current();

  const std::string &name() const { return name_; }
  // False once started. With `object` the suffix " 0x" and its address in hexadecimal is
  // appended (at most 15 characters).
  bool SetName(const std::string &name, const void *object);

  int priority() const { return priority_; }
  // A value outside the priority scale means normal. Applied at once on a started thread; if the
  // system refuses it the stored priority stays and the result is false.
  bool SetPriority(int priority);

  // False when already started or when the system refuses a thread. Runs `runnable` (not owned)
  // if given, else the message loop.
  bool Start(Runnable *runnable = nullptr);
  // The object deletes itself when its run ends (at once if it already has).
  void Release();
  // Quit, then wait for the thread to end. Not on the thread itself.
  virtual void Stop();
  // The message loop: dispatches until the queue quits.
  virtual void Run();
  // Runs `handler` on this thread and returns once it has run; at once when called on this
  // thread. While blocked the caller still runs the sends this thread makes back to it. Returns
  // without running the handler when the queue quits, the handler goes away or the thread ends.
  virtual void Send(MessageHandler *handler, uint32_t id = 0, MessageData *data = nullptr);

  void ReceiveSends() override;

  // Gets and dispatches for `wait_ms` (kForever: until quitting). False only when it ended
  // because the queue quits.
  bool ProcessMessages(int wait_ms);

  bool started() const { return started_; }

  static bool SleepMs(int milliseconds);

protected:
  // Marks the calling operating-system thread as this object's (AutoThread).
  void BindToCurrentThread();
  void UnbindFromCurrentThread();

private:
  void StartRoutine(Runnable *runnable);

  std::string name_;
  int priority_ = 0;
  std::atomic<bool> started_{false};
  std::thread thread_;
  // The system's id of the running thread, for priority changes after start.
  std::atomic<pid_t> thread_id_{0};

  // Hand-over between Release and the end of the run, whichever comes last deletes.
  std::mutex run_end_mutex_;
  bool delete_self_ = false;
  bool run_ended_ = false;
};

// Makes the calling operating-system thread a Thread for the object's lifetime (when it has none
// yet), with a socket server of its own.
class AutoThread : public Thread {
public:
  AutoThread();
  ~AutoThread() override;
};

// A thread set up from the name table: stored name "#" + name, priority from the name, not
// started. Null for a name that gets no thread ("taskexec").
std::unique_ptr<Thread> CreateNamedThread(const std::string &name);

} // namespace talk_base

#endif // BASE_THREAD_H_
