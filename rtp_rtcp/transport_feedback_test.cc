// The feedback coder and the sender record: the coded bits, acknowledgement through the echo,
// refused messages, re-send picks and give-ups, the window and the rate decision.
#include "rtp_rtcp/transport_feedback.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

constexpr uint32_t kNow = 500000;

std::vector<uint8_t> Build(FeedbackLog &log, uint16_t value = kNoGiveUp) {
  std::vector<uint8_t> buffer(kMaxFeedbackMessage);
  const int32_t length = FeedbackLog_Build(&log, buffer.data(), value);
  buffer.resize(length > 0 ? static_cast<size_t>(length) : (length < 0 ? 6 : 0));
  return buffer;
}

TEST(FeedbackLogTest, CodesTheFirstPacketInAWordAndStepsAsExpGolomb) {
  auto log = std::make_unique<FeedbackLog>();
  FeedbackLog_Record(log.get(), 10, 100);
  FeedbackLog_Record(log.get(), 12, 140); // 11 lost, 12 logged before it would have come
  FeedbackLog_Record(log.get(), 11, 120);
  std::vector<uint8_t> message = Build(*log, 0x1234);
  // Sorted: 10, 11, 12 at 100, 120, 140: the word, then four one-bit codes.
  ASSERT_EQ(message.size(), 13u);
  EXPECT_EQ(message[0] | message[1] << 8, 1);      // the first feedback number
  EXPECT_EQ(message[4] | message[5] << 8, 36);     // bits
  EXPECT_EQ(message[6] | message[7] << 8, 0x1234); // the value
  EXPECT_EQ(std::vector<uint8_t>(message.begin() + 8, message.end()),
            (std::vector<uint8_t>{0, 10, 0, 100, 0xF0}));

  // 10 and 12 only: a sequence step of 2 (code 1: 010), an arrival step of 40 (code 39).
  auto gap = std::make_unique<FeedbackLog>();
  FeedbackLog_Record(gap.get(), 10, 100);
  FeedbackLog_Record(gap.get(), 12, 140);
  message = Build(*gap);
  EXPECT_EQ(message[4] | message[5] << 8, 32 + 3 + 11);
  EXPECT_EQ(message[12], 0x40); // 010, then the five zeros of 39...
  EXPECT_EQ(message[13], 0xA0); // ...and its 101000
}

TEST(FeedbackLogTest, EchoOfOurFeedbackDropsWhatItCovered) {
  auto log = std::make_unique<FeedbackLog>();
  for (uint16_t i = 0; i < 5; ++i)
    FeedbackLog_Record(log.get(), i, 20 * i);
  ASSERT_FALSE(Build(*log).empty());
  FeedbackLog_Record(log.get(), 5, 100);
  // The peer's message 7 echoes our number 1: the first five are acknowledged.
  const uint8_t peer[4] = {7, 0, 1, 0};
  FeedbackLog_OnPeerFeedback(log.get(), peer, sizeof(peer));
  EXPECT_EQ(log->acknowledged, 5);
  std::vector<uint8_t> message = Build(*log);
  EXPECT_EQ(message[2] | message[3] << 8, 7) << "the peer's number is echoed";
  EXPECT_EQ(message[8] << 8 | message[9], 5) << "only packet 5 is left";
  // An echo of an unknown number changes nothing.
  const uint8_t stale[4] = {3, 0, 90, 0};
  FeedbackLog_OnPeerFeedback(log.get(), stale, sizeof(stale));
  EXPECT_EQ(log->acknowledged, 5);
  EXPECT_EQ(log->peer_number, 7);
}

TEST(FeedbackLogTest, EchoGoesAloneWhenNothingWasReceived) {
  auto log = std::make_unique<FeedbackLog>();
  std::vector<uint8_t> buffer(kMaxFeedbackMessage);
  EXPECT_EQ(FeedbackLog_Build(log.get(), buffer.data(), 0), 0) << "nothing to say";
  const uint8_t peer[8] = {4, 0, 0, 0, 36, 0, 0xFF, 0xFF};
  FeedbackLog_OnPeerFeedback(log.get(), peer, sizeof(peer));
  ASSERT_EQ(FeedbackLog_Build(log.get(), buffer.data(), 0xFFFF), 8);
  EXPECT_EQ(buffer[2] | buffer[3] << 8, 4);
  EXPECT_EQ(buffer[4] | buffer[5] << 8, 0) << "no bit stream";
  EXPECT_EQ(FeedbackLog_Build(log.get(), buffer.data(), 0xFFFF), 0) << "echoed once";
  // The peer takes a header without bits as an echo only.
  auto sender = std::make_unique<FeedbackSender>();
  FeedbackSender_Init(sender.get(), 100, 300);
  EXPECT_EQ(FeedbackSender_OnFeedback(sender.get(), buffer.data(), 8, kNow), 0);
}

TEST(FeedbackLogTest, TooManyWidelySpreadPacketsOverflow) {
  auto log = std::make_unique<FeedbackLog>();
  for (int i = 0; i < 1000; ++i)
    FeedbackLog_Record(log.get(), static_cast<uint16_t>(i * 7), i * 500);
  std::vector<uint8_t> buffer(kMaxFeedbackMessage);
  EXPECT_EQ(FeedbackLog_Build(log.get(), buffer.data(), 0), -1);
  EXPECT_EQ(buffer[4] | buffer[5] << 8, kFeedbackOverflowBits);
}

class FeedbackSenderTest : public ::testing::Test {
protected:
  FeedbackSenderTest() : sender_(std::make_unique<FeedbackSender>()) {
    FeedbackSender_Init(sender_.get(), 100, 300);
  }
  // Packets first..last sent 10 ms apart from kNow.
  void Send(uint16_t first, uint16_t last) {
    for (uint16_t s = first; s <= last; ++s)
      FeedbackSender_OnSent(sender_.get(), s, 1000, kNow + 10u * (s - first));
  }
  // The peer's feedback on `received` (sequence numbers), each arriving 20 ms after the last.
  int32_t Feedback(const std::vector<uint16_t> &received, uint16_t give_up, uint32_t now) {
    auto log = std::make_unique<FeedbackLog>();
    for (size_t i = 0; i < received.size(); ++i)
      FeedbackLog_Record(log.get(), received[i], static_cast<int32_t>(1000 + 20 * i));
    std::vector<uint8_t> message = Build(*log, give_up);
    return FeedbackSender_OnFeedback(sender_.get(), message.data(), message.size(), now);
  }
  std::unique_ptr<FeedbackSender> sender_;
};

TEST_F(FeedbackSenderTest, AcknowledgesGivesUpAndPicksResends) {
  Send(0, 9);
  EXPECT_EQ(Feedback({0, 1, 2, 4, 6, 7, 8, 9}, 3, kNow + 150), 8);
  EXPECT_EQ(Feedback({0, 1, 2, 4, 6, 7, 8, 9}, 3, kNow + 160), 0) << "nothing new";
  EXPECT_EQ(sender_->packets_acknowledged, 8);
  uint16_t picks[256];
  // 3 is at or before the give-up number; 5 was overtaken by acknowledged later packets.
  ASSERT_EQ(FeedbackSender_PickResends(sender_.get(), picks, 256, kNow + 160), 1);
  EXPECT_EQ(picks[0], 5);
  EXPECT_EQ(sender_->packets_given_up, 1);
  EXPECT_TRUE(sender_->waiting);
  FeedbackSender_OnResendResult(sender_.get(), 5, kNow + 160, 1);
  EXPECT_EQ(sender_->bytes_resent, 1000);
  // Re-sent once: not picked again until its patience runs out.
  EXPECT_EQ(FeedbackSender_PickResends(sender_.get(), picks, 256, kNow + 170), 0);
  EXPECT_EQ(FeedbackSender_PickResends(sender_.get(), picks, 256, kNow + 500), 1);
  FeedbackSender_OnResendResult(sender_.get(), 5, kNow + 500, -1);
  EXPECT_EQ(sender_->packets_given_up, 2);
  EXPECT_EQ(FeedbackSender_PickResends(sender_.get(), picks, 256, kNow + 5000), 0);
}

// A re-send that is lost as well is picked again as soon as the feedback shows a packet sent
// well after it arrived, not only once its patience (300 ms and more) has run out.
TEST_F(FeedbackSenderTest, LostResendIsPickedAgainWhenALaterPacketArrives) {
  struct Case {
    const char *name;
    std::vector<uint16_t> arrived_after_resend; // besides 0..9 without 5
    bool picked;
  } cases[] = {
      {"a packet sent 30 ms after the re-send arrived", {10, 11}, true},
      {"only a packet sent 10 ms after the re-send arrived", {10}, false},
      {"the re-send arrived", {5, 10, 11}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sender_ = std::make_unique<FeedbackSender>();
    FeedbackSender_Init(sender_.get(), 100, 300);
    Send(0, 9);
    Feedback({0, 1, 2, 3, 4, 6, 7, 8, 9}, kNoGiveUp, kNow + 150);
    uint16_t picks[256];
    ASSERT_EQ(FeedbackSender_PickResends(sender_.get(), picks, 256, kNow + 150), 1);
    ASSERT_EQ(picks[0], 5);
    FeedbackSender_OnResendResult(sender_.get(), 5, kNow + 150, 1);
    FeedbackSender_OnSent(sender_.get(), 10, 1000, kNow + 160);
    FeedbackSender_OnSent(sender_.get(), 11, 1000, kNow + 180);
    std::vector<uint16_t> arrived = {0, 1, 2, 3, 4, 6, 7, 8, 9};
    arrived.insert(arrived.end(), c.arrived_after_resend.begin(), c.arrived_after_resend.end());
    Feedback(arrived, kNoGiveUp, kNow + 230);
    const int32_t count = FeedbackSender_PickResends(sender_.get(), picks, 256, kNow + 230);
    EXPECT_EQ(count, c.picked ? 1 : 0);
    if (c.picked && count == 1) {
      EXPECT_EQ(picks[0], 5);
    }
  }
}

// Through an outage no feedback comes, and the feedback after it acknowledges none of the packets
// the outage swallowed. Those first sent more than a second before are past any use to the
// receiver: given up, never re-sent ahead of the new packets; a lost tail is still re-sent.
TEST_F(FeedbackSenderTest, ResendsOnlyWhatTheReceiverCanStillUse) {
  struct Case {
    const char *name;
    uint16_t unacknowledged; // sent 10 ms apart from kNow + 100, after 0..9
    std::vector<uint32_t> feedback_at_ms; // from kNow, acknowledging 0..9 only
    int32_t resent; // -1: any number (within a second of their first send)
    int32_t given_up;
  } cases[] = {
      {"2 s outage, then feedback every 100 ms", 200,
       {2100, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000, 3100}, -1, 200},
      {"a lost tail, feedback 600 ms on", 5, {700}, 5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sender_ = std::make_unique<FeedbackSender>();
    FeedbackSender_Init(sender_.get(), 100, 300);
    Send(0, 9);
    const std::vector<uint16_t> arrived = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Feedback(arrived, kNoGiveUp, kNow + 100);
    for (uint16_t s = 10; s < 10 + c.unacknowledged; ++s)
      FeedbackSender_OnSent(sender_.get(), s, 1000, kNow + 10u * s);
    int32_t resent = 0;
    for (uint32_t at : c.feedback_at_ms) {
      const uint32_t now = kNow + at;
      Feedback(arrived, kNoGiveUp, now);
      uint16_t picks[256];
      const int32_t count = FeedbackSender_PickResends(sender_.get(), picks, 256, now);
      for (int32_t i = 0; i < count; ++i) {
        EXPECT_LE(now - sender_->entries[picks[i] % kFeedbackRing].first_send_ms, 1000u)
            << "packet " << picks[i] << " at " << at;
        FeedbackSender_OnResendResult(sender_.get(), picks[i], now, 1);
      }
      resent += count;
    }
    if (c.resent >= 0) {
      EXPECT_EQ(resent, c.resent);
    }
    EXPECT_EQ(sender_->packets_given_up, c.given_up);
  }
}

TEST_F(FeedbackSenderTest, RefusesImpossibleMessagesWithoutTouchingTheRecord) {
  Send(0, 3);
  struct Case {
    const char *name;
    std::vector<uint8_t> message;
    int32_t result;
  } cases[] = {
      {"shorter than the header", {1, 0, 0, 0, 40}, -1},
      {"overflow", {1, 0, 0, 0, 0xFF, 0x1F}, -1},
      {"fewer bits than the first word", {1, 0, 0, 0, 31, 0, 2, 0, 0, 0, 0, 0}, -1},
      {"no bits", {1, 0, 0, 0, 0, 0, 2, 0}, 0},
      {"beyond the overflow mark", {1, 0, 0, 0, 0x00, 0x20, 2, 0}, 0},
      {"more bits than data", {1, 0, 0, 0, 0xF0, 0x1F, 2, 0, 0, 0, 0, 0}, -1},
      {"header without the give-up number", {1, 0, 0, 0, 32, 0}, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FeedbackSender_OnFeedback(sender_.get(), c.message.data(), c.message.size(), kNow),
              c.result)
        << c.name;
    EXPECT_FALSE(sender_->feedback_seen) << c.name;
    EXPECT_EQ(sender_->packets_acknowledged, 0) << c.name;
  }
  // Codes that run past the end stop the reading there.
  const std::vector<uint8_t> cut = {1, 0, 0, 0, 40, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x00};
  EXPECT_EQ(FeedbackSender_OnFeedback(sender_.get(), cut.data(), cut.size(), kNow + 100), 1);
}

TEST_F(FeedbackSenderTest, WindowAndDecisions) {
  Send(0, 2);
  // Three in flight at the smallest window: the target falls by 12.
  FeedbackSender_AdjustWindow(sender_.get());
  EXPECT_EQ(sender_->window, 3);
  EXPECT_EQ(sender_->target_kbps, 288);
  Feedback({0, 1, 2}, kNoGiveUp, kNow + 100);
  FeedbackSender_AdjustWindow(sender_.get());
  EXPECT_EQ(sender_->window, 4);

  // No trend with a short round trip: +2 per decision, at most one per 100 ms.
  sender_->lower = sender_->upper = sender_->lower_base = sender_->upper_base = 30;
  sender_->average = 30;
  sender_->deviation = sender_->absolute_deviation = 0;
  sender_->target_kbps = 300;
  FeedbackSenderReport report;
  FeedbackSender_Report(sender_.get(), kNow + 1000, &report);
  FeedbackSender_Report(sender_.get(), kNow + 1050, &report);
  EXPECT_EQ(report.target_kbps, 302);
  EXPECT_EQ(report.interval_ms, 100);
  FeedbackSender_Report(sender_.get(), kNow + 1100, &report);
  EXPECT_EQ(report.target_kbps, 304);
  // The target stays within 25..4000 whatever the history.
  sender_->target_kbps = 3999;
  for (uint32_t t = 1200; t < 5000; t += 100)
    FeedbackSender_Report(sender_.get(), kNow + t, &report);
  EXPECT_EQ(report.target_kbps, 4000);
}

// A clean path of 5 ms each way carrying a packet every 10 ms: the round trip read stays near
// the path's 10 ms however long the receiver gathers arrivals before it sends its feedback
// (every 50 ms after a key frame, every 100 ms later on), and once started the rate is never
// cut.
TEST(FeedbackRoundTripTest, LeavesOutTheTimeTheReceiverHeldItsFeedback) {
  constexpr uint32_t kPathMs = 5, kPacketEveryMs = 10, kCallMs = 12000;
  struct Case {
    const char *name;
    uint32_t first_every_ms, later_every_ms; // feedback in the first 2 s, later
  } cases[] = {
      {"every 20 ms", 20, 20},
      {"every 50 ms for 2 s after the key frame, then every 100 ms", 50, 100},
      {"every 100 ms", 100, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto sender = std::make_unique<FeedbackSender>();
    auto log = std::make_unique<FeedbackLog>();
    FeedbackSender_Init(sender.get(), 100, 300);
    uint16_t sequence = 0, our_number = 0;
    float most_upper = 0;
    int32_t settled_target = 0, least_target = 0;
    for (uint32_t t = 0; t <= kCallMs; ++t) {
      const uint32_t now = kNow + t;
      if (t % kPacketEveryMs == 0)
        FeedbackSender_OnSent(sender.get(), sequence, 1000, now);
      if (t % kPacketEveryMs == kPathMs)
        FeedbackLog_Record(log.get(), sequence++, static_cast<int32_t>(now));
      // Built at t, read by the sender at t + kPathMs; the sender's own feedback echoes it.
      const uint32_t feedback_every_ms = t < 2000 ? c.first_every_ms : c.later_every_ms;
      if (t % feedback_every_ms == kPathMs && t > kPathMs) {
        std::vector<uint8_t> message = Build(*log);
        ASSERT_GT(message.size(), kFeedbackHeaderBytes);
        ASSERT_GE(
            FeedbackSender_OnFeedback(sender.get(), message.data(), message.size(), now + kPathMs),
            0);
        ++our_number;
        const uint8_t echo[4] = {static_cast<uint8_t>(our_number), 0, message[0], message[1]};
        FeedbackLog_OnPeerFeedback(log.get(), echo, sizeof(echo));
      }
      if (t % 100 == 0) {
        FeedbackSenderReport report;
        FeedbackSender_Report(sender.get(), now, &report);
      }
      // From 3 s on, once the start is over.
      if (t == 3000)
        settled_target = least_target = sender->target_kbps;
      if (t >= 3000) {
        most_upper = std::max(most_upper, sender->upper);
        least_target = std::min(least_target, sender->target_kbps);
      }
    }
    EXPECT_LT(most_upper, 2.0f * kPathMs + kPacketEveryMs + 5) << "the upper round trip";
    EXPECT_LT(sender->lower, 2.0f * kPathMs + kPacketEveryMs);
    EXPECT_EQ(least_target, settled_target) << "the rate was cut";
    EXPECT_GT(sender->target_kbps, settled_target) << "the rate grows on a clean path";
  }
}

TEST_F(FeedbackSenderTest, GateOpensForFewPacketsInFlight) {
  Send(0, 6);
  EXPECT_TRUE(FeedbackSender_MaySend(sender_.get())) << "fewer than 8 in flight";
  sender_->target_kbps = 25;
  Send(7, 40);
  EXPECT_FALSE(FeedbackSender_MaySend(sender_.get())) << "34 KB in flight at 25 kbit/s";
  Feedback(std::vector<uint16_t>{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                 24, 25, 26, 27, 28, 29, 30, 31, 32, 33},
           kNoGiveUp, kNow + 400);
  EXPECT_TRUE(FeedbackSender_MaySend(sender_.get()));
}

} // namespace
} // namespace webrtc
