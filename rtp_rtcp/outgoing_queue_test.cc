// The outgoing queue's budget, age bonus, flush, priorities and dedupe on the fake clock, its
// passes run on the test's own thread.
#include "rtp_rtcp/outgoing_queue.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "testing/fake_clock.h"

namespace webrtc {
namespace {

class RecordingCallback : public OutgoingQueue::Callback {
public:
  bool SendQueuedPacket(uint32_t, uint16_t sequence_number, uint32_t, const uint8_t *,
                        size_t length) override {
    sent.push_back(sequence_number);
    bytes += length;
    return !refuse;
  }
  std::vector<uint16_t> sent;
  size_t bytes = 0;
  bool refuse = false;
};

class OutgoingQueueTest : public ::testing::Test {
protected:
  OutgoingQueueTest() : queue_(&callback_, 2000, &thread_) {}

  std::vector<uint8_t> Packet(uint16_t sequence, size_t length) {
    RtpPacketSpec spec;
    spec.payload_type = 120;
    spec.ssrc = 0;
    spec.sequence_number = sequence;
    spec.payload.assign(length - 12, 0x42);
    return BuildRtpPacket(spec);
  }
  bool Enqueue(uint16_t sequence, size_t length, int priority = 0) {
    const std::vector<uint8_t> packet = Packet(sequence, length);
    return queue_.Enqueue(packet.data(), packet.size(), priority);
  }
  // Moves the clock and runs the passes that came due.
  void Advance(int ms) {
    clock_.AdvanceTimeMillis(ms);
    thread_.ProcessMessages(0);
  }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  RecordingCallback callback_;
  OutgoingQueue queue_;
};

TEST_F(OutgoingQueueTest, BudgetRefillsAtTheRateAndPacketsOverdrawIt) {
  EXPECT_EQ(queue_.Budget(), 1250); // 2000 kbit/s for 5 ms
  queue_.SetSending(true);
  thread_.ProcessMessages(0); // the first pass refills from time 0: capped
  EXPECT_EQ(queue_.Budget(), 16384);
  // 13 x 1200 + 684 leave 100, and one more packet of 1200 still goes: -1100.
  for (uint16_t sequence = 0; sequence < 13; ++sequence)
    ASSERT_TRUE(Enqueue(sequence, 1200));
  ASSERT_TRUE(Enqueue(13, 684));
  ASSERT_TRUE(Enqueue(14, 1200));
  ASSERT_TRUE(Enqueue(15, 1200));
  Advance(5); // +1250, capped
  EXPECT_EQ(callback_.sent.size(), 15u);
  EXPECT_EQ(queue_.Budget(), -1100);
  Advance(5); // +1250: 150, and packet 15 goes
  EXPECT_EQ(callback_.sent.size(), 16u);
  EXPECT_EQ(queue_.Budget(), 150 - 1200);
  Advance(5);
  EXPECT_EQ(queue_.Budget(), 150 - 1200 + 1250);
  queue_.SetRate(500);
  EXPECT_EQ(queue_.RateKbps(), 2000);
}

TEST_F(OutgoingQueueTest, OldPacketsFlushAndEarnABonus) {
  queue_.SetSending(true);
  thread_.ProcessMessages(0);
  // 150 ms without a pass: every packet goes, the budget far below zero.
  for (uint16_t sequence = 0; sequence < 30; ++sequence)
    ASSERT_TRUE(Enqueue(sequence, 1500));
  clock_.AdvanceTimeMillis(150);
  thread_.ProcessMessages(0);
  EXPECT_EQ(callback_.sent.size(), 30u);
  EXPECT_EQ(queue_.Budget(), 16384 - 30 * 1500);
  // A head 60 ms old adds 60 ms of budget on top of the 60 ms refill.
  ASSERT_TRUE(Enqueue(30, 1000));
  clock_.AdvanceTimeMillis(60);
  thread_.ProcessMessages(0);
  EXPECT_EQ(callback_.sent.size(), 31u);
  EXPECT_EQ(queue_.Budget(), 16384 - 30 * 1500 + 2 * 60 * 2000 / 8 - 1000);
}

TEST_F(OutgoingQueueTest, PrioritiesGoInOrderAndEachListQueuesANumberOnce) {
  queue_.SetSending(true);
  thread_.ProcessMessages(0);
  ASSERT_TRUE(Enqueue(5, 100, 3));
  ASSERT_TRUE(Enqueue(6, 100, 2));
  ASSERT_TRUE(Enqueue(7, 100, 0));
  ASSERT_TRUE(Enqueue(7, 100, 0)); // already in that list
  ASSERT_TRUE(Enqueue(7, 100, 2)); // another list queues it too
  EXPECT_EQ(queue_.Queued(), 4u);
  Advance(5);
  EXPECT_EQ(callback_.sent, std::vector<uint16_t>({7, 6, 7, 5}));
}

TEST_F(OutgoingQueueTest, RefusedPacketStaysAtTheHead) {
  queue_.SetSending(true);
  thread_.ProcessMessages(0);
  ASSERT_TRUE(Enqueue(1, 100));
  ASSERT_TRUE(Enqueue(2, 100));
  callback_.refuse = true;
  Advance(5);
  EXPECT_EQ(callback_.sent, std::vector<uint16_t>({1}));
  EXPECT_EQ(queue_.Queued(), 2u);
  callback_.refuse = false;
  Advance(5);
  EXPECT_EQ(callback_.sent, std::vector<uint16_t>({1, 1, 2}));
}

TEST_F(OutgoingQueueTest, StoppingKeepsTheListsButNotTheHistory) {
  EXPECT_FALSE(Enqueue(1, 100)); // not sending
  queue_.SetSending(true);
  thread_.ProcessMessages(0);
  EXPECT_FALSE(Enqueue(2, 1501));
  const uint8_t not_rtp[20] = {0x40};
  EXPECT_FALSE(queue_.Enqueue(not_rtp, sizeof(not_rtp), 0));
  EXPECT_FALSE(Enqueue(3, 100, 1)); // no such priority
  ASSERT_TRUE(Enqueue(4, 100));
  ASSERT_TRUE(Enqueue(5, 100));
  queue_.SetSending(false);
  Advance(50);
  EXPECT_TRUE(callback_.sent.empty());
  EXPECT_EQ(queue_.Queued(), 2u);
  // The renewed history does not hold them: they are dropped, unsent.
  queue_.SetSending(true);
  thread_.ProcessMessages(0);
  EXPECT_EQ(queue_.Queued(), 0u);
  EXPECT_TRUE(callback_.sent.empty());
  EXPECT_EQ(queue_.Budget(), 16384);
}

} // namespace
} // namespace webrtc
