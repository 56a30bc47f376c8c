/*
 * Checks the numbering, order, repetition and removal of queued messages on a fake clock. The
 * fixture is both the observer that collects deliveries and the keeper of the timers the queue
 * asks for. A test sends, then moves time with Advance or runs just what is already due with
 * RunDueTimers. TakeDelivered empties the list as it returns it, so the next check sees only later
 * deliveries. The host's answers are direct calls to OnDeliveryResult.
 */
#include "libvoip/voip2/im_msg_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_clock.h"

namespace voip2 {
namespace {

struct Delivery {
  std::string account_id;
  VoipOutgoingMsg kind;
  std::string text;
  unsigned index;
  // The index takes part in the comparison, so a message with the right text under a wrong number
  // fails the test.
  bool operator==(const Delivery &o) const {
    return account_id == o.account_id && kind == o.kind && text == o.text && index == o.index;
  }
};

std::ostream &operator<<(std::ostream &os, const Delivery &d) {
  return os << "{" << d.account_id << "," << d.kind << "," << d.text << "," << d.index << "}";
}

// Records what reaches the host and stands in for the delayed posts to "voip.w": timers run in
// the order of their due time, then of their posting, when the test clock passes it.
class ImMsgQueueTest : public ::testing::Test, public ImMsgQueueObserver {
protected:
  void OnImMsgDeliver(const std::string &account_id, VoipOutgoingMsg kind,
                      const std::vector<uint8_t> &bytes, unsigned index) override {
    delivered_.push_back({account_id, kind, std::string(bytes.begin(), bytes.end()), index});
  }

  void Send(const std::string &session, const std::string &peer, VoipOutgoingMsg kind,
            const std::string &text, bool flush = false) {
    queue_.Send(session, "me@acc", peer, kind, std::vector<uint8_t>(text.begin(), text.end()),
                flush);
  }

  // A message of `session` each to "peer<index>" for the indexes `first` .. kLastIndex, each
  // confirmed; then what was delivered is dropped.
  void SendConfirmedThroughLastIndex(const std::string &session, unsigned first) {
    // The loop counter doubles as the index the queue is expected to give, so confirmation must be
    // enabled and `first` must be the next free index. Each message has its own peer and is
    // confirmed at once, so none waits or stays queued.
    for (unsigned i = first; i <= ImMsgQueue::kLastIndex; ++i) {
      Send(session, "peer" + std::to_string(i), kOutgoingNative, "m");
      queue_.OnDeliveryResult(i, true);
    }
    TakeDelivered();
  }

  // Moves the clock in steps of 1 ms through `ms`, running the timers that come due.
  void Advance(int64_t ms) {
    // The pass with i == 0 runs what is due before the clock moves, such as timers posted with no
    // delay. The end is included, so Advance(4000) also runs a timer due in exactly 4000 ms.
    for (int64_t i = 0; i <= ms; ++i) {
      if (i > 0)
        clock_.AdvanceTimeMillis(1);
      RunDueTimers();
    }
  }

  void RunDueTimers() {
    for (bool ran = true; ran;) {
      ran = false;
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->due <= clock_.TimeNanos() / 1000000) {
          // OnRepeatTimer may post a new timer into this same vector, which can invalidate the
          // iterator. The index is therefore copied and the entry erased before the call, and the
          // scan starts again from the beginning afterwards.
          unsigned index = it->index;
          timers_.erase(it);
          queue_.OnRepeatTimer(index);
          ran = true;
          break;
        }
      }
    }
  }

  std::vector<Delivery> TakeDelivered() {
    std::vector<Delivery> out;
    out.swap(delivered_);
    return out;
  }

  struct Timer {
    unsigned index;
    int64_t due;
  };
  talk_base::ScopedFakeClock clock_;
  std::vector<Timer> timers_;
  std::vector<Delivery> delivered_;
  ImMsgQueue queue_{this, [this](unsigned index, int delay_ms) {
                      timers_.push_back({index, clock_.TimeNanos() / 1000000 + delay_ms});
                    }};
};

const std::string kSession(16, 'a');
const std::string kOtherSession(16, 'b');

TEST_F(ImMsgQueueTest, WithoutConfirmationEveryMessageGoesOutOnceWithIndexZero) {
  Send(kSession, "peer", kOutgoingNative, "invite");
  Send(kSession, "peer", kOutgoingNative, "data");
  // Long enough for five repeats, at 4000 to 20000 ms, had a timer been posted.
  Advance(20000);
  EXPECT_THAT(TakeDelivered(),
              ::testing::ElementsAre(Delivery{"me@acc", kOutgoingNative, "invite", 0},
                                     Delivery{"me@acc", kOutgoingNative, "data", 0}));
  EXPECT_EQ(queue_.queued_count(), 0u);
}

TEST_F(ImMsgQueueTest, OnlyConfirmableKindsAreNumbered) {
  queue_.EnableConfirmation();
  const struct {
    VoipOutgoingMsg kind;
    unsigned index;
  } cases[] = {{VoipOutgoingMsg(0), 0},  {kOutgoingSefaInvite, 1}, {kOutgoingSefaAccept, 2},
               {VoipOutgoingMsg(10), 0}, {VoipOutgoingMsg(20), 0}, {kOutgoingNative, 3}};
  int peer = 0;
  for (const auto &c : cases) {
    // A separate peer for each message keeps it from waiting behind an earlier one that is never
    // confirmed. The expected indices run 1, 2, 3 without gaps because the other kinds go out
    // before an index is taken.
    Send(kSession, "peer" + std::to_string(peer++), c.kind, "m");
    std::vector<Delivery> got = TakeDelivered();
    ASSERT_EQ(got.size(), 1u) << "kind " << c.kind;
    EXPECT_EQ(got[0].index, c.index) << "kind " << c.kind;
  }
}

TEST_F(ImMsgQueueTest, SecondMessageWaitsUntilTheFirstIsConfirmed) {
  queue_.EnableConfirmation();
  Send(kSession, "peer", kOutgoingNative, "invite1");
  Send(kSession, "peer", kOutgoingNative, "invite2");
  EXPECT_THAT(TakeDelivered(),
              ::testing::ElementsAre(Delivery{"me@acc", kOutgoingNative, "invite1", 1}));
  queue_.OnDeliveryResult(1, false); // a negative result keeps it queued
  Advance(4000);
  EXPECT_THAT(TakeDelivered(),
              ::testing::ElementsAre(Delivery{"me@acc", kOutgoingNative, "invite1", 1}));
  queue_.OnDeliveryResult(1, true);
  // The confirmation posted a timer with no delay for index 2, so the second message goes out
  // without the clock moving.
  RunDueTimers();
  EXPECT_THAT(TakeDelivered(),
              ::testing::ElementsAre(Delivery{"me@acc", kOutgoingNative, "invite2", 2}));
  queue_.OnDeliveryResult(2, true);
  Advance(10000);
  EXPECT_TRUE(TakeDelivered().empty());
  EXPECT_EQ(queue_.queued_count(), 0u);
}

TEST_F(ImMsgQueueTest, GroupsOfOtherPeersAndSessionsDoNotWait) {
  queue_.EnableConfirmation();
  Send(kSession, "a", kOutgoingNative, "1");
  Send(kSession, "b", kOutgoingNative, "2");
  // The same peer name under another session forms a group of its own, so this message does not
  // wait behind "1".
  Send(kOtherSession, "a", kOutgoingNative, "3");
  EXPECT_EQ(TakeDelivered().size(), 3u);
}

TEST_F(ImMsgQueueTest, RepeatedEvery4000MsAndDroppedAfter180001Ms) {
  queue_.EnableConfirmation();
  Send(kSession, "peer", kOutgoingNative, "invite");
  Send(kSession, "peer", kOutgoingNative, "behind");
  TakeDelivered();
  Advance(3999);
  EXPECT_TRUE(TakeDelivered().empty());
  Advance(1);
  EXPECT_EQ(TakeDelivered().size(), 1u);
  // Timers at 8000 ... 180000 still repeat (44 more); the one at 184000 finds 184000 >= 180001
  // and drops the whole group, the waiting message too.
  Advance(180000 - 4000);
  std::vector<Delivery> repeats = TakeDelivered();
  EXPECT_EQ(repeats.size(), 44u);
  for (const Delivery &d : repeats)
    EXPECT_EQ(d, (Delivery{"me@acc", kOutgoingNative, "invite", 1}));
  Advance(4000);
  EXPECT_TRUE(TakeDelivered().empty());
  EXPECT_EQ(queue_.queued_count(), 0u);
  // Giving up posts no further timer, and the message behind never had one because it never became
  // the head.
  EXPECT_TRUE(timers_.empty());
}

TEST_F(ImMsgQueueTest, IndexWrapsFrom4095To1) {
  queue_.EnableConfirmation();
  SendConfirmedThroughLastIndex(kSession, 1);
  Send(kSession, "peer", kOutgoingNative, "m");
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].index, 1u);
}

TEST_F(ImMsgQueueTest, IndexStillWaitingIsNotGivenTwice) {
  queue_.EnableConfirmation();
  Send(kSession, "slow", kOutgoingNative, "kept"); // index 1 never confirmed
  SendConfirmedThroughLastIndex(kSession, 2);
  // The next index has wrapped to 1, which "kept" still holds, so the queue skips it and gives 2.
  Send(kSession, "next", kOutgoingNative, "m");
  ASSERT_EQ(delivered_.size(), 1u);
  EXPECT_EQ(delivered_[0].index, 2u);
  queue_.OnDeliveryResult(2, true);
  EXPECT_EQ(queue_.queued_count(), 1u);
}

TEST_F(ImMsgQueueTest, FlushDropsTheWaitingMessagesAndIsNotKept) {
  queue_.EnableConfirmation();
  Send(kSession, "peer", kOutgoingNative, "invite");
  Send(kSession, "peer", kOutgoingNative, "waiting");
  // Index 2 went to the waiting message, which is dropped undelivered, so the flushed one carries
  // 3. The timer of index 1 is still posted and finds no record when the clock advances below.
  Send(kSession, "peer", kOutgoingNative, "decline", /*flush=*/true);
  EXPECT_THAT(TakeDelivered(),
              ::testing::ElementsAre(Delivery{"me@acc", kOutgoingNative, "invite", 1},
                                     Delivery{"me@acc", kOutgoingNative, "decline", 3}));
  EXPECT_EQ(queue_.queued_count(), 0u);
  queue_.OnDeliveryResult(3, true); // ignored
  Advance(8000);
  EXPECT_TRUE(TakeDelivered().empty());
}

TEST_F(ImMsgQueueTest, UnknownAndZeroResultsAreIgnored) {
  queue_.EnableConfirmation();
  Send(kSession, "peer", kOutgoingNative, "invite");
  TakeDelivered();
  // Neither index belongs to a record: the message stays queued and its timer still repeats it at
  // 4000 ms.
  queue_.OnDeliveryResult(0, true);
  queue_.OnDeliveryResult(77, true);
  EXPECT_EQ(queue_.queued_count(), 1u);
  Advance(4000);
  EXPECT_EQ(TakeDelivered().size(), 1u);
}

TEST_F(ImMsgQueueTest, OrderKeptAcrossAChainOfConfirmations) {
  queue_.EnableConfirmation();
  for (int i = 0; i < 5; ++i)
    Send(kSession, "peer", kOutgoingNative, "m" + std::to_string(i));
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) {
    // In step 0 nothing is due, as Send delivered "m0" itself. In later steps this runs the timer
    // that the previous confirmation posted, and exactly one message must come out.
    RunDueTimers();
    std::vector<Delivery> got = TakeDelivered();
    ASSERT_EQ(got.size(), 1u) << "step " << i;
    order.push_back(got[0].text);
    queue_.OnDeliveryResult(got[0].index, true);
  }
  EXPECT_THAT(order, ::testing::ElementsAre("m0", "m1", "m2", "m3", "m4"));
}

} // namespace
} // namespace voip2
