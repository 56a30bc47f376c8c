/*
 * Tests Thread with real threads: sends, posts, delayed messages, quitting, self-deletion, names
 * and priorities. Handlers are lambdas wrapped in FunctionHandler, and Events mark the points the
 * threads must reach, so the tests need no sleeps. Where a send has to be queued before the next
 * step, a WakeUpCounter under the target shows that it arrived. Handlers and Events mostly live on
 * the test's stack, so a test makes sure the other threads are done with them before it returns.
 */
#include "base/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/event.h"
#include "base/message_handler.h"
#include "base/msg_data.h"
#include "base/physical_socket_server.h"
#include "base/platform_thread.h"
#include "testing/fake_clock.h"

namespace talk_base {
namespace {

// Generous: only a broken build waits this long.
constexpr int kBoundMs = 30000;

// A deadlock would leave threads that no destructor can join: stop the whole run instead.
void WaitOrAbort(Event *event, const char *what) {
  if (!event->Wait(kBoundMs)) {
    std::fprintf(stderr, "timed out waiting for %s\n", what);
    std::abort();
  }
}

class FunctionHandler : public MessageHandler {
public:
  explicit FunctionHandler(std::function<void(Message *)> function)
      : function_(std::move(function)) {}
  void OnMessage(Message *message) override { function_(message); }

private:
  std::function<void(Message *)> function_;
};

// Lets a test wait until a given number of wake-ups reached a queue (a post or a send arrived).
class WakeUpCounter : public PhysicalSocketServer {
public:
  void WakeUp() override {
    // Counted before the signal, so a waiter that the signal wakes sees the new number.
    ++wake_ups_;
    counted_.Set();
    PhysicalSocketServer::WakeUp();
  }
  bool WaitForWakeUps(int count) {
    // The count decides, not the signals: two quick wake-ups may leave one signal, and a leftover
    // signal just causes another look. The time limit applies to each wait, not to the whole loop.
    while (wake_ups_ < count) {
      if (!counted_.Wait(kBoundMs))
        return false;
    }
    return true;
  }

private:
  std::atomic<int> wake_ups_{0};
  Event counted_{false, false};
};

TEST(ThreadTest, SendRunsOnTheTargetAndReturnsItsResult) {
  std::unique_ptr<Thread> target = CreateNamedThread("voip.w");
  ASSERT_TRUE(target->Start());
  Thread *ran_on = nullptr;
  std::string name_inside;
  FunctionHandler doubler([&](Message *message) {
    // pdata has no type of its own, so this cast must name exactly the type that the sender passes
    // below.
    auto *data = static_cast<MsgDataWithResult<int, int> *>(message->pdata);
    data->result = data->v1 * 2;
    ran_on = Thread::Current();
    name_inside = CurrentThreadName();
  });

  // This thread has no Thread of its own: Send wraps it for the call.
  ASSERT_EQ(Thread::Current(), nullptr);
  // May live on the stack because Send comes back after the handler has run. The handler reads v1,
  // 21, and writes 42 into result.
  MsgDataWithResult<int, int> data(false, 21);
  target->Send(&doubler, 5, &data);
  EXPECT_EQ(data.result, 42);
  EXPECT_EQ(ran_on, target.get());
  EXPECT_EQ(name_inside, "#voip.w");
  EXPECT_EQ(Thread::Current(), nullptr);
}

TEST(ThreadTest, SendToTheCallingThreadRunsAtOnce) {
  AutoThread current;
  ASSERT_EQ(Thread::Current(), &current);
  bool ran = false;
  FunctionHandler handler([&](Message *) { ran = Thread::Current() == &current; });
  // Nothing dispatches messages for this thread, so a send that was queued and waited for would
  // never return.
  current.Send(&handler);
  EXPECT_TRUE(ran);
}

TEST(ThreadTest, ThreadsThatSendToEachOtherDoNotBlock) {
  auto a = CreateNamedThread("voip.s");
  auto b = CreateNamedThread("voip.net");
  ASSERT_TRUE(a->Start());
  ASSERT_TRUE(b->Start());
  std::atomic<int> ran_on_a{0};
  std::atomic<int> ran_on_b{0};
  FunctionHandler on_a([&](Message *) { ran_on_a += Thread::Current() == a.get(); });
  FunctionHandler on_b([&](Message *) { ran_on_b += Thread::Current() == b.get(); });

  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    // Fresh for each round. Both waits come before the end of the loop body, because the handlers
    // declared here are in use on a and b until then.
    Event a_done(false, false);
    Event b_done(false, false);
    // a sends to b, whose handler sends back to a; at the same time b sends to a.
    FunctionHandler b_calls_back([&](Message *) { a->Send(&on_a); });
    FunctionHandler start_on_a([&](Message *) {
      b->Send(&b_calls_back);
      a_done.Set();
    });
    FunctionHandler start_on_b([&](Message *) {
      a->Send(&on_a);
      b_done.Set();
    });
    a->Post(&start_on_a);
    b->Post(&start_on_b);
    WaitOrAbort(&a_done, "a's send to b");
    WaitOrAbort(&b_done, "b's send to a");
  }
  // on_a runs twice a round, once from b_calls_back and once from start_on_b: 200 times in 100
  // rounds.
  EXPECT_EQ(ran_on_a, 2 * kRounds);
  EXPECT_EQ(ran_on_b, 0);
}

TEST(ThreadTest, PostsPingPongWithoutLosingAWakeUp) {
  // Each post is the only thing that can wake the other side: a lost wake-up stalls the game.
  Thread a;
  Thread b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  constexpr int kHits = 5000;
  Event finished(false, false);
  std::atomic<int> hits{0};
  // The two handlers refer to each other, so this one is declared empty, captured by reference,
  // and filled before the first post can use it.
  std::unique_ptr<FunctionHandler> on_b;
  FunctionHandler on_a([&](Message *) {
    if (++hits == kHits)
      finished.Set();
    else
      b.Post(on_b.get());
  });
  on_b = std::make_unique<FunctionHandler>([&](Message *) { a.Post(&on_a); });
  a.Post(&on_a);
  WaitOrAbort(&finished, "the posts to go back and forth");
  // Both threads stop before the handlers go out of scope, so neither can still be inside one.
  a.Stop();
  b.Stop();
}

TEST(ThreadTest, SendRacingQuitAlwaysReturns) {
  std::atomic<int> handled{0};
  FunctionHandler handler([&](Message *) { ++handled; });
  for (int round = 0; round < 200; ++round) {
    Thread target;
    ASSERT_TRUE(target.Start());
    Event returned(false, false);
    std::thread sender([&] {
      target.Send(&handler);
      returned.Set();
    });
    // Odd rounds give the sender a chance to run first, so that the send meets Quit at different
    // moments.
    if (round % 2)
      std::this_thread::yield();
    target.Quit();
    WaitOrAbort(&returned, "a send racing Quit");
    // The sender uses target and returned, both local to the round, so it has to end before they
    // do.
    sender.join();
    target.Stop();
  }
  // Whether a send got in before Quit varies from round to round; each returned.
  EXPECT_LE(handled, 200);
}

TEST(ThreadTest, SendStillWaitingWhenTheRunEndsIsReleasedThen) {
  // Replaces the thread's message loop with a plain wait. A send to this thread stays queued,
  // since nothing here dispatches it.
  struct Gate : Runnable {
    Event open{true, false};
    void Run(Thread *) override { open.Wait(kBoundMs); }
  } gate;
  WakeUpCounter socket_server;
  Thread target(&socket_server);
  ASSERT_TRUE(target.Start(&gate));

  bool ran = false;
  FunctionHandler handler([&](Message *) { ran = true; });
  Event returned(false, false);
  std::thread sender([&] {
    target.Send(&handler);
    returned.Set();
  });
  // The gate must not open before the send is queued, or the send could find a finished thread and
  // the wait would go untested.
  ASSERT_TRUE(socket_server.WaitForWakeUps(1)) << "the send never reached the thread";
  gate.open.Set();
  // The thread object stays alive: the sender must not wait for its destruction.
  EXPECT_TRUE(returned.Wait(kBoundMs));
  sender.join();
  EXPECT_FALSE(ran);
  target.Stop();
}

TEST(ThreadTest, SendIsReleasedWhenItsHandlerGoesAway) {
  WakeUpCounter socket_server;
  Thread target(&socket_server);
  ASSERT_TRUE(target.Start());
  Event busy(false, false);
  Event go_on(false, false);
  FunctionHandler blocker([&](Message *) {
    busy.Set();
    go_on.Wait(kBoundMs);
  });
  // Keeps the target inside a handler, so that the send made below stays in the queue.
  target.Post(&blocker);
  WaitOrAbort(&busy, "the target to get busy");

  bool ran = false;
  auto doomed = std::make_unique<FunctionHandler>([&](Message *) { ran = true; });
  Event returned(false, false);
  std::thread sender([&] {
    target.Send(doomed.get());
    returned.Set();
  });
  // The post above is the first wake-up and the send the second.
  ASSERT_TRUE(socket_server.WaitForWakeUps(2)) << "the send never reached the thread";
  // The message is still queued here, because the target is held until go_on is set further down.
  // Destroying its handler has to let the sender go.
  doomed.reset();
  EXPECT_TRUE(returned.Wait(kBoundMs));
  sender.join();
  go_on.Set();
  target.Stop();
  EXPECT_FALSE(ran);
}

TEST(ThreadTest, SendToAQuittingOrStoppedThreadReturnsAtOnce) {
  Thread target;
  ASSERT_TRUE(target.Start());
  FunctionHandler handler(
      [](Message *message) { static_cast<MsgDataWithResult<int> *>(message->pdata)->result = 1; });
  target.Quit();
  MsgDataWithResult<int> data(false);
  // A marker that the handler never writes: it stores 1, so -1 afterwards proves that it did not
  // run.
  data.result = -1;
  target.Send(&handler, 0, &data);
  EXPECT_EQ(data.result, -1);
  target.Stop();
  target.Send(&handler, 0, &data);
  EXPECT_EQ(data.result, -1);

  // Started again, it takes sends again.
  target.Restart();
  ASSERT_TRUE(target.Start());
  target.Send(&handler, 0, &data);
  EXPECT_EQ(data.result, 1);
}

TEST(ThreadTest, DelayedMessageComesDueWhenTheTestClockMoves) {
  ScopedFakeClock clock;
  Thread target;
  ASSERT_TRUE(target.Start());
  Event fired(false, false);
  FunctionHandler timer([&](Message *) { fired.Set(); });
  // 240000 ms is far longer than the 30000 ms the test will wait, so the message arrives in time
  // only if the thread goes by the fake clock. That clock is set up before the thread for this
  // reason.
  target.PostDelayed(240000, &timer);
  clock.AdvanceTimeMillis(240000);
  EXPECT_TRUE(fired.Wait(kBoundMs));
  target.Stop();
}

// Says when it is destroyed.
class WatchedThread : public Thread {
public:
  explicit WatchedThread(Event *destroyed) : destroyed_(destroyed) {}
  // Signals from the derived destructor, before the Thread part is torn down. The event has to
  // outlive this object.
  ~WatchedThread() override { destroyed_->Set(); }

private:
  Event *destroyed_;
};

TEST(ThreadTest, ReleasedThreadDeletesItselfWhenItsRunEnds) {
  Event destroyed(true, false);
  Event go_on(false, false);
  FunctionHandler quit_later([&](Message *) {
    // Holds the run open until Release has been called, so that the end of the run is what deletes
    // the thread. The test does not touch the pointer after Release.
    go_on.Wait(kBoundMs);
    Thread::Current()->Quit();
  });
  auto *thread = new WatchedThread(&destroyed);
  ASSERT_TRUE(thread->Start());
  thread->Post(&quit_later);
  thread->Release();
  go_on.Set();
  EXPECT_TRUE(destroyed.Wait(kBoundMs));
}

TEST(ThreadTest, ReleaseAfterTheRunEndedDeletesAtOnce) {
  Event destroyed(true, false);
  auto *thread = new WatchedThread(&destroyed);
  ASSERT_TRUE(thread->Start());
  thread->Stop();
  thread->Release();
  // A wait of 0 does not give the deletion any time: it must have happened inside Release.
  EXPECT_TRUE(destroyed.Wait(0));
}

TEST(ThreadTest, NamesAndPriorities) {
  EXPECT_EQ(CreateNamedThread("taskexec"), nullptr);
  auto engine = CreateNamedThread("voip.w");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->name(), "#voip.w");
  EXPECT_EQ(engine->priority(), kThreadPriorityAboveNormal);
  auto decoder = CreateNamedThread("v.dec");
  EXPECT_EQ(decoder->priority(), kThreadPriorityBelowNormal);

  Thread unnamed;
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix;
  // an address follows it.
  EXPECT_EQ(unnamed.name().rfind("#unnamed 0x", 0), 0u) << unnamed.name();
  // The call reports success for 7, yet the priority stays normal.
  EXPECT_TRUE(unnamed.SetPriority(7));
  EXPECT_EQ(unnamed.priority(), kThreadPriorityNormal);

  ASSERT_TRUE(decoder->Start());
  // Linux limits a thread name to 15 characters and a terminator; "#v.dec" fits uncut.
  char system_name[16] = {};
  FunctionHandler read_name(
      [&](Message *) { pthread_getname_np(pthread_self(), system_name, sizeof(system_name)); });
  decoder->Send(&read_name);
  EXPECT_STREQ(system_name, "#v.dec");
  // A started thread keeps its name.
  EXPECT_FALSE(decoder->SetName("other", nullptr));
  EXPECT_EQ(decoder->name(), "#v.dec");
  EXPECT_FALSE(decoder->Start()) << "already started";
  EXPECT_TRUE(decoder->SetPriority(kThreadPriorityIdle)) << "lowering is always allowed";
  EXPECT_EQ(decoder->priority(), kThreadPriorityIdle);
}

TEST(ThreadTest, ProcessMessagesDispatchesWhatIsDue) {
  // Held still: with a wait of 0 a millisecond passing between dispatches ends the run early.
  ScopedFakeClock clock;
  AutoThread current;
  int handled = 0;
  FunctionHandler handler([&](Message *) { ++handled; });
  for (int i = 0; i < 3; ++i)
    current.Post(&handler);
  EXPECT_TRUE(current.ProcessMessages(0));
  EXPECT_EQ(handled, 3);
  current.Post(&handler);
  current.Quit();
  // False reports the Quit, but the message posted before it is still handled: three from the
  // first run and this one make 4.
  EXPECT_FALSE(current.ProcessMessages(0));
  EXPECT_EQ(handled, 4) << "what was due before Quit is still delivered";
}

} // namespace
} // namespace talk_base
