/*
 * Compares the calling thread with the owner; on a mismatch it prints both to stderr and aborts. A
 * given Thread is matched against Thread::Current(). Without one, the first checking thread leaves
 * its system id in owner_id_, so a thread with no Thread object can own too.
 */
#include "base/thread_checker.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/thread.h"

namespace talk_base {

#ifndef NDEBUG

namespace {

std::string Describe(Thread *thread, std::thread::id id) {
  std::ostringstream text;
  if (thread)
    text << "\"" << thread->name() << "\"";
  else
    text << "thread " << id;
  return text.str();
}

} // namespace

ThreadChecker::ThreadChecker(const char *object, Thread *owner)
    : object_(object), owner_(owner), owner_id_(std::thread::id()) {}

void ThreadChecker::Check(const char *method) const {
  const std::thread::id self = std::this_thread::get_id();
  Thread *current = Thread::Current();
  if (Thread *owner = owner_.load()) {
    if (current == owner)
      return;
    std::fprintf(stderr, "%s::%s called on %s, owned by %s\n", object_, method,
                 Describe(current, self).c_str(), Describe(owner, std::thread::id()).c_str());
    std::abort();
  }
  // The empty id means unbound. When the exchange fails, this holds the id already bound: self
  // passes, another id is reported as owner.
  std::thread::id unbound;
  if (owner_id_.compare_exchange_strong(unbound, self) || unbound == self)
    return;
  std::fprintf(stderr, "%s::%s called on %s, owned by %s\n", object_, method,
               Describe(current, self).c_str(), Describe(nullptr, unbound).c_str());
  std::abort();
}

void ThreadChecker::Rebind(Thread *owner) {
  owner_.store(owner);
  owner_id_.store(std::thread::id());
}

#else

ThreadChecker::ThreadChecker(const char *, Thread *) {}

#endif

} // namespace talk_base
