// Runs a socket server's wait, or a thread's own message loop, or only sleeps while other threads
// work, until a condition holds, bounded by real time so that a fault fails the test instead of
// hanging it. Test thread only.
#ifndef TESTING_WAIT_UNTIL_H_
#define TESTING_WAIT_UNTIL_H_

#include <chrono>
#include <functional>
#include <thread>

#include "base/socket_server.h"
#include "base/thread.h"

namespace talk_base {

constexpr int kGenerousWaitMs = 5000;

inline bool WaitUntil(SocketServer *server, const std::function<bool()> &condition,
                      int timeout_ms = kGenerousWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    server->Wait(10, true);
  }
  return true;
}

// The same on the calling thread's `thread`: its due messages are dispatched before each look at
// the condition.
inline bool WaitUntil(Thread *thread, const std::function<bool()> &condition,
                      int timeout_ms = kGenerousWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    thread->ProcessMessages(0);
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    thread->socketserver()->Wait(1, true);
  }
}

// The same while the engine's own threads do the work: the calling thread only sleeps between
// looks.
inline bool WaitUntil(const std::function<bool()> &condition, int timeout_ms = kGenerousWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

} // namespace talk_base

#endif // TESTING_WAIT_UNTIL_H_
