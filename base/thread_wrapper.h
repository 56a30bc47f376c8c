// The media layers' worker thread: it calls one function again and again until the function
// returns false or the thread is stopped. Its priority comes from the engine's priority scale
// (base/platform_thread.h). Start, Stop and the other operations may be called from any thread,
// but not from the worker itself.
#ifndef BASE_THREAD_WRAPPER_H_
#define BASE_THREAD_WRAPPER_H_

namespace webrtc {

// Runs on the worker thread; the thread calls it again while it returns true.
typedef bool (*ThreadRunFunction)(void *object);

class ThreadWrapper {
public:
  // A new thread, not started, owned by the caller. `name` may be null; at most 63 characters of
  // it are kept, and the thread takes it as its name when it starts.
  static ThreadWrapper *CreateThread(ThreadRunFunction run, void *object, int priority,
                                     const char *name);

  virtual ~ThreadWrapper() = default;

  // The thread ends after the current call of the run function.
  virtual void SetNotAlive() = 0;
  // Returns once the new thread runs, with its system id in `id`. False without a run function,
  // while an earlier start still runs, or when the system makes no thread.
  virtual bool Start(unsigned int &id) = 0;
  // Keeps the thread on the listed processors.
  virtual bool SetAffinity(const int *processor_numbers, unsigned int amount);
  // Ends the loop and waits for the thread. False when it did not end in time: it is then left
  // running on its own (see ThreadPosix).
  virtual bool Stop() = 0;
  // Waits, without a limit, until the run function is no longer called, also for a thread a
  // failed Stop left running. Ask the thread to end first (SetNotAlive or Stop).
  virtual void WaitUntilEnded() = 0;
  // Ends the thread at once where the system can do that safely.
  virtual bool Terminate();
};

// A thread for one of the media layers' thread names (base/thread_names.h), with the priority
// the name gives and "#" and the name as its name; null for a name the table does not know.
ThreadWrapper *CreateNamedThreadWrapper(ThreadRunFunction run, void *object, const char *name);

// Names the calling thread for a debugger (and the system's thread lists); nothing else.
void SetThreadNameForDebugger(const char *name);

} // namespace webrtc

#endif // BASE_THREAD_WRAPPER_H_
