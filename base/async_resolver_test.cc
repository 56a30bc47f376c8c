/*
 * Looks up one name that resolves and one that cannot, each with a new resolver, and pumps this
 * thread's messages until the answer arrives. The watcher copies the answer during the signal, so
 * the checks can run after the resolver is released.
 */
#include "base/async_resolver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "base/socket_error.h"
#include "testing/wait_until.h"

namespace talk_base {
namespace {

// Generous: a lookup that fails slowly still ends well inside it.
constexpr int kBoundMs = 60000;

class ResolveWatcher : public sigslot::has_slots {
public:
  void OnDone(SignalThread *thread) {
    auto *resolver = static_cast<AsyncResolver *>(thread);
    address = resolver->address();
    error = resolver->error();
    had_result = resolver->result() != nullptr;
    done = true;
  }
  SocketAddress address;
  int error = -1;
  bool had_result = false;
  bool done = false;
};

TEST(AsyncResolverTest, ResolvesOnAWorkerAndReportsHere) {
  struct Case {
    const char *host;
    bool resolves;
  };
  const Case cases[] = {
      {"localhost", true},
      {"no-such-host.invalid", false},
  };
  AutoThread main;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host);
    ResolveWatcher watcher;
    auto *resolver = new AsyncResolver();
    resolver->SignalWorkDone.connect(&watcher, &ResolveWatcher::OnDone);
    resolver->set_address(SocketAddress(c.host, 5060));
    resolver->Start();
    const auto answered = [&] { return watcher.done; };
    // A failed assertion would leave the loop and destroy the watcher while the lookup may still
    // be running, so the process is ended instead.
    if (!WaitUntil(&main, answered, kBoundMs)) {
      std::fprintf(stderr, "no answer for %s\n", c.host);
      std::abort();
    }
    // The destructor is protected, so the resolver is given up through Release and not with
    // delete.
    resolver->Release();

    EXPECT_EQ(watcher.address.port(), 5060);
    if (c.resolves) {
      EXPECT_EQ(watcher.error, 0);
      EXPECT_TRUE(watcher.had_result);
      EXPECT_EQ(watcher.address.ip(), 0x7F000001u);
      EXPECT_TRUE(watcher.address.hostname().empty());
    } else {
      EXPECT_NE(watcher.error, 0);
      EXPECT_FALSE(watcher.had_result);
      EXPECT_TRUE(watcher.address.IsUnresolved()) << "a failed lookup leaves the name";
      EXPECT_EQ(watcher.address.hostname(), c.host);
    }
  }
}

} // namespace
} // namespace talk_base
