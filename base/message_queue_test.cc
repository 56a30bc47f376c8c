/*
 * Exercises a plain MessageQueue on one thread against a fake clock: delivery order, peeking,
 * clearing, quitting, disposal and destruction. The fixture's tests post to a recording handler,
 * move the clock, drain the queue with DispatchDue and compare the ids received. Payload ownership
 * is checked through a count of live instances, which must be back at zero when a fixture test
 * ends. The last test covers the typed payloads alone.
 */
#include "base/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/message_handler.h"
#include "base/msg_data.h"
#include "base/sigslot.h"
#include "base/time_utils.h"
#include "testing/fake_clock.h"

namespace talk_base {
namespace {

// A payload that counts the live instances, so that a test sees which payloads were deleted.
class CountedData : public MessageData {
public:
  explicit CountedData(int value) : value(value) { ++live; }
  ~CountedData() override { --live; }
  const int value;
  static inline std::atomic<int> live{0};
};

// Remembers the ids it got, in order, and deletes their payloads as a handler must.
class RecordingHandler : public MessageHandler {
public:
  void OnMessage(Message *message) override {
    ids.push_back(message->message_id);
    delete message->pdata;
  }
  std::vector<uint32_t> ids;
};

// Gets every message that is due now and dispatches it.
void DispatchDue(MessageQueue *queue) {
  Message message;
  // A zero wait makes Get fail once nothing is due, which ends the loop; messages with a later
  // trigger stay queued.
  while (queue->Get(&message, 0))
    queue->Dispatch(&message);
}

class MessageQueueTest : public ::testing::Test {
protected:
  void SetUp() override { CountedData::live = 0; }
  // Runs before the fixture's members are destroyed, so a counted payload still waiting in
  // `queue_` fails the test too: drain or clear what is posted.
  void TearDown() override { EXPECT_EQ(CountedData::live, 0) << "a payload leaked"; }

  // Order matters: members die in reverse, so the handler clears its messages while the queue
  // exists, and the queue goes while the fake clock is still in place.
  ScopedFakeClock clock_;
  MessageQueue queue_;
  RecordingHandler handler_;
};

// Triggers relative to the start are 10, 5, 10, 5 and 0 ms for ids 2 to 6. Id 6 is due at once but
// lands behind 1, which was ready already. At 10 ms the rest follow 7 by trigger time: 3 and 5,
// then 2 and 4.
TEST_F(MessageQueueTest, PostedThenDelayedInDueOrder) {
  queue_.Post(&handler_, 1);
  queue_.PostDelayed(10, &handler_, 2);
  queue_.PostDelayed(5, &handler_, 3);
  queue_.PostDelayed(10, &handler_, 4); // same trigger time as 2: posting order
  queue_.PostAt(Time() + 5, &handler_, 5);
  queue_.PostDelayed(0, &handler_, 6);

  DispatchDue(&queue_);
  EXPECT_EQ(handler_.ids, (std::vector<uint32_t>{1, 6}));

  clock_.AdvanceTimeMillis(4);
  DispatchDue(&queue_);
  EXPECT_EQ(handler_.ids.size(), 2u) << "a delayed message came early";

  // Passed triggers go behind what was posted before.
  queue_.Post(&handler_, 7);
  clock_.AdvanceTimeMillis(6);
  DispatchDue(&queue_);
  EXPECT_EQ(handler_.ids, (std::vector<uint32_t>{1, 6, 7, 3, 5, 2, 4}));
}

TEST_F(MessageQueueTest, DelayedOrderHoldsAcrossTheTimeWrap) {
  // 100 ms before the 32-bit millisecond count wraps.
  clock_.SetTimeMillis((int64_t{1} << 32) * 3 - 100);
  // The multiple of 2^32 vanishes in the 32-bit value, leaving -100, that is 0xFFFFFF9C.
  ASSERT_EQ(Time(), 0xFFFFFF9Cu);
  queue_.PostDelayed(150, &handler_, 2); // due after the wrap, at 50
  queue_.PostDelayed(50, &handler_, 1);  // due before it, at 0xFFFFFFCE

  clock_.AdvanceTimeMillis(60);
  DispatchDue(&queue_);
  EXPECT_EQ(handler_.ids, (std::vector<uint32_t>{1}));

  // The clock reads 0xFFFFFFD8 here, so this one is due at 0xFFFFFFE2, numerically above 50 yet
  // earlier. After 100 ms more the clock reads 60 and both are due.
  queue_.PostDelayed(10, &handler_, 3);
  clock_.AdvanceTimeMillis(100);
  DispatchDue(&queue_);
  EXPECT_EQ(handler_.ids, (std::vector<uint32_t>{1, 3, 2}));
}

TEST_F(MessageQueueTest, GetDelayFollowsTheNextDueMessage) {
  EXPECT_EQ(queue_.GetDelay(), MessageQueue::kForever);
  queue_.PostDelayed(30, &handler_, 1);
  EXPECT_EQ(queue_.GetDelay(), 30);
  clock_.AdvanceTimeMillis(12);
  EXPECT_EQ(queue_.GetDelay(), 18);
  clock_.AdvanceTimeMillis(100);
  // 112 ms have passed, so the raw difference is 30 - 112 = -82, which GetDelay clamps.
  EXPECT_EQ(queue_.GetDelay(), 0) << "an overdue message is due now";
  queue_.Post(&handler_, 2);
  EXPECT_EQ(queue_.GetDelay(), 0);
  queue_.Clear(nullptr);
}

TEST_F(MessageQueueTest, TimeSensitiveStampTravelsWithoutChangingOrder) {
  const uint32_t posted_at = Time();
  queue_.Post(&handler_, 1, nullptr, true);
  queue_.Post(&handler_, 2);
  // Well past the 150 ms stamp: staleness neither drops nor reorders the message.
  clock_.AdvanceTimeMillis(500);

  Message first;
  Message second;
  ASSERT_TRUE(queue_.Get(&first, 0));
  ASSERT_TRUE(queue_.Get(&second, 0));
  EXPECT_EQ(first.message_id, 1u);
  EXPECT_EQ(first.ts_sensitive, posted_at + 150);
  EXPECT_EQ(second.message_id, 2u);
  EXPECT_EQ(second.ts_sensitive, 0u);
}

// Get waits 0 ms once, then gives up because 0 elapsed already reaches the limit of 0. Peek fails
// the same way and keeps nothing.
TEST_F(MessageQueueTest, GetWithoutWaitOnAnEmptyQueueFails) {
  Message message;
  EXPECT_FALSE(queue_.Get(&message, 0));
  EXPECT_FALSE(queue_.Peek(&message, 0));
}

TEST_F(MessageQueueTest, PeekKeepsTheMessageForTheNextGet) {
  queue_.Post(&handler_, 1);
  queue_.Post(&handler_, 2);
  Message peeked;
  Message again;
  ASSERT_TRUE(queue_.Peek(&peeked));
  // A second Peek must not take id 2 off the ready list; the drain then yields 1 once, followed by
  // 2.
  ASSERT_TRUE(queue_.Peek(&again));
  EXPECT_EQ(peeked.message_id, 1u);
  EXPECT_EQ(again.message_id, 1u);
  DispatchDue(&queue_);
  EXPECT_EQ(handler_.ids, (std::vector<uint32_t>{1, 2}));
}

// Each case starts from six messages spread over the peek slot, the ready list and the delayed
// heap, so a Clear that skipped one of these would show in the counts. For id 1 of any handler,
// the peeked message and the other handler's go, leaving 2 (ready), 2 (at 3 ms), then 3 and 4 (at
// 5 ms).
TEST_F(MessageQueueTest, ClearRemovesWhatMatches) {
  struct Case {
    const char *name;
    bool any_handler;
    uint32_t id;
    bool with_removed_list;
    int removed;
    std::vector<uint32_t> left_for_handler; // in delivery order
    bool other_handler_kept;
  };
  const Case cases[] = {
      {"every message", true, kAnyMessageId, false, 6, {}, false},
      {"every message of one handler", false, kAnyMessageId, false, 5, {}, true},
      {"one id of one handler", false, 2, false, 2, {1, 3, 4}, true},
      {"one id of any handler", true, 1, false, 2, {2, 2, 3, 4}, false},
      {"into a list", false, kAnyMessageId, true, 5, {}, true},
      {"an id nobody uses", true, 77, false, 0, {1, 2, 2, 3, 4}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHandler handler;
    RecordingHandler other;
    queue_.Post(&handler, 1, new CountedData(1));
    queue_.Post(&handler, 2, new CountedData(2));
    queue_.PostDelayed(5, &handler, 3, new CountedData(3));
    queue_.PostDelayed(5, &handler, 4, new CountedData(4));
    queue_.PostDelayed(3, &handler, 2, new CountedData(2));
    queue_.Post(&other, 1, new CountedData(1));
    Message peeked; // handler's 1, now held apart from the ready list
    ASSERT_TRUE(queue_.Peek(&peeked));

    MessageList removed;
    queue_.Clear(c.any_handler ? nullptr : &handler, c.id,
                 c.with_removed_list ? &removed : nullptr);
    if (c.with_removed_list) {
      EXPECT_EQ(static_cast<int>(removed.size()), c.removed);
      EXPECT_EQ(CountedData::live, 6) << "payloads handed back must be left alone";
      for (Message &message : removed)
        delete message.pdata;
    } else {
      EXPECT_EQ(CountedData::live, 6 - c.removed) << "removed payloads must be deleted";
    }

    clock_.AdvanceTimeMillis(10);
    DispatchDue(&queue_);
    EXPECT_EQ(handler.ids, c.left_for_handler);
    EXPECT_EQ(other.ids.size(), c.other_handler_kept ? 1u : 0u);
    EXPECT_EQ(CountedData::live, 0);
  }
}

TEST_F(MessageQueueTest, QuittingDeliversWhatIsReadyAndDeletesLatePosts) {
  queue_.Post(&handler_, 1, new CountedData(1));
  queue_.Quit();
  EXPECT_TRUE(queue_.IsQuitting());
  queue_.Post(&handler_, 2, new CountedData(2));
  queue_.PostDelayed(1, &handler_, 3, new CountedData(3));
  queue_.PostAt(Time(), &handler_, 4, new CountedData(4));
  EXPECT_EQ(CountedData::live, 1) << "posts to a quitting queue must free their payloads";

  Message message;
  ASSERT_TRUE(queue_.Get(&message));
  queue_.Dispatch(&message);
  // This Get has no time limit, so the quitting flag is what must end it.
  EXPECT_FALSE(queue_.Get(&message)) << "a quitting queue with nothing due must not wait";

  queue_.Restart();
  queue_.Post(&handler_, 5);
  DispatchDue(&queue_);
  EXPECT_EQ(handler_.ids, (std::vector<uint32_t>{1, 5}));
}

// An object whose destructor says on which occasion it ran.
struct Doomed {
  explicit Doomed(bool *deleted) : deleted(deleted) {}
  ~Doomed() { *deleted = true; }
  bool *deleted;
};

TEST_F(MessageQueueTest, DisposeDeletesOnGetAndIsNeverReturned) {
  bool deleted = false;
  queue_.Dispose(new Doomed(&deleted));
  // The cast gives Dispose its template type; a null object posts nothing.
  queue_.Dispose(static_cast<Doomed *>(nullptr));
  queue_.Post(&handler_, 1);
  EXPECT_FALSE(deleted);

  Message message;
  // One Get both runs the disposal and goes on to return id 1.
  ASSERT_TRUE(queue_.Get(&message, 0));
  EXPECT_TRUE(deleted);
  EXPECT_EQ(message.message_id, 1u);
  EXPECT_FALSE(queue_.Get(&message, 0));
}

TEST_F(MessageQueueTest, DestroyedHandlerLeavesNoMessageInAnyQueue) {
  MessageQueue second_queue;
  auto doomed = std::make_unique<RecordingHandler>();
  queue_.Post(doomed.get(), 1, new CountedData(1));
  queue_.PostDelayed(50, doomed.get(), 2, new CountedData(2));
  second_queue.Post(doomed.get(), 3, new CountedData(3));
  queue_.Post(&handler_, 4, new CountedData(4));

  // The handler's destructor reaches both queues through the manager: payloads 1 to 3 are deleted,
  // ready and delayed alike, and 4 stays for the other handler.
  doomed.reset();
  EXPECT_EQ(CountedData::live, 1);
  clock_.AdvanceTimeMillis(100);
  DispatchDue(&queue_);
  DispatchDue(&second_queue);
  EXPECT_EQ(handler_.ids, (std::vector<uint32_t>{4}));
}

class DestructionWatcher : public sigslot::has_slots {
public:
  void OnQueueDestroyed() { ++signalled; }
  int signalled = 0;
};

TEST_F(MessageQueueTest, DestructionSignalsAndFreesPendingPayloads) {
  DestructionWatcher watcher;
  bool disposed = false;
  {
    MessageQueue doomed_queue;
    doomed_queue.SignalQueueDestroyed.connect(&watcher, &DestructionWatcher::OnQueueDestroyed);
    doomed_queue.Post(&handler_, 1, new CountedData(1));
    doomed_queue.PostDelayed(1000, &handler_, 2, new CountedData(2));
    doomed_queue.Dispose(new Doomed(&disposed));
    Message peeked;
    // Moves id 1 into the peek slot and leaves the disposal ready and id 2 delayed, so the
    // destructor must free messages from all three places. The disposed object dies with its
    // payload although Get never reached it.
    ASSERT_TRUE(doomed_queue.Peek(&peeked));
  }
  EXPECT_EQ(watcher.signalled, 1);
  EXPECT_TRUE(disposed);
  EXPECT_EQ(CountedData::live, 0);
}

TEST(MsgDataTest, HoldsCopiesAndAResult) {
  std::string text = "voip.w";
  MsgDataWithResult<int, std::string, int> data(false, text, 7);
  text.clear();
  EXPECT_FALSE(data.delete_after_dispatch);
  EXPECT_EQ(data.v1, "voip.w");
  EXPECT_EQ(data.v2, 7);
  // `result` starts value-initialized, so it reads 0 until a handler writes it.
  EXPECT_EQ(data.result, 0);
  MsgData<> empty(true);
  EXPECT_TRUE(empty.delete_after_dispatch);
}

} // namespace
} // namespace talk_base
