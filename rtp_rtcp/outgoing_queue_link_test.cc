// The pacer as the link sees it, on the fake clock: a video manager's frames leave through the
// outgoing queue at its byte budget while the oldest packet is young, a backlog still there at
// 100 ms goes out at once, and a queue's three priority lists drain in their order.
#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "base/tick_time.h"
#include "rtp_rtcp/outgoing_queue.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/fake_clock.h"
#include "testing/simulated_link.h"

namespace webrtc {
namespace {

constexpr int kLinkDelayMs = 10;
constexpr int64_t kMaxBudget = 16384;
constexpr int64_t kLargestPacket = 1500;
constexpr int64_t kBonusAgeMs = 50;
constexpr int64_t kFlushAgeMs = 100;
constexpr int64_t kPassMs = 5;

// An RTP packet as the link delivered it.
struct Released {
  int64_t at_ms; // left the queue
  int64_t queued_ms;
  int64_t bytes;
  uint16_t sequence_number;
};

class PacerLinkTest : public ::testing::Test {
protected:
  PacerLinkTest() : link_(&thread_, 3) {
    test::LinkConditions path;
    path.delay_ms = kLinkDelayMs;
    link_.SetConditions(path);
  }
  void Run(int ms) {
    for (int i = 0; i < ms; ++i) {
      clock_.AdvanceTimeMillis(1);
      thread_.ProcessMessages(0);
    }
  }
  static int64_t Now() { return TickTime::MillisecondTimestamp(); }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  test::SimulatedLink link_;
};

bool IsRtcp(const uint8_t *data, size_t length) {
  return length >= 2 && data[1] >= 192 && data[1] <= 223;
}

// What the queue held at each millisecond from `first` on.
struct Holding {
  std::vector<int64_t> head_age; // 0 when nothing waits
  std::vector<bool> backlogged;  // something was left after that millisecond's pass
};

Holding HoldingOf(const std::vector<Released> &packets, int64_t first, int64_t last) {
  Holding holding;
  for (int64_t t = first; t <= last; ++t) {
    int64_t oldest = t;
    bool left = false;
    for (const Released &p : packets) {
      if (p.queued_ms <= t && p.at_ms >= t)
        oldest = std::min(oldest, p.queued_ms);
      left = left || (p.queued_ms <= t && p.at_ms > t);
    }
    holding.head_age.push_back(t - oldest);
    holding.backlogged.push_back(left);
  }
  return holding;
}

TEST_F(PacerLinkTest, VideoLeavesAtTheBudgetAndABacklogFlushesAt100Ms) {
  struct Script {
    const char *name;
    int frame_bytes;
    int interval_ms;
    int frames;
  } scripts[] = {
      {"frames below the queue's rate", 5000, 40, 10},
      {"frames above the queue's rate", 15000, 33, 10},
      {"a key frame that 100 ms of budget cannot carry", 390000, 0, 1},
  };
  for (const Script &script : scripts) {
    RtpRtcpMgrImpl manager(false, &thread_);
    test::LinkTransport transport(&link_);
    RtpRtcp *module = manager.CreateRtpRtcp(0, 300, 30, 2000);
    module->RegisterTransport(&transport);
    module->SetSendingStatus(true);
    // Nothing comes back, so no report moves the queue's rate from its start.
    const int64_t rate_kbps = RtpRtcpMgrImpl::kQueueStartKbps;
    std::map<uint32_t, int64_t> queued_at; // by RTP timestamp
    std::vector<Released> packets;
    int frame_ends = 0;
    link_.SetReceiver([&](const uint8_t *data, size_t length, uint32_t arrival_ms) {
      WebRtcRTPHeader header;
      if (IsRtcp(data, length) || !ParseRtpHeader(data, length, &header))
        return;
      packets.push_back({int64_t{arrival_ms} - kLinkDelayMs, queued_at[header.timestamp],
                         static_cast<int64_t>(length), header.sequence_number});
      frame_ends += header.marker_bit;
    });
    // An idle second fills the budget to its cap.
    Run(1000);
    const std::vector<uint8_t> frame(static_cast<size_t>(script.frame_bytes), 0x5A);
    EncodedFrameInfo info;
    info.frame_type = kVideoFrameKey;
    for (int f = 0; f < script.frames; ++f) {
      const uint32_t timestamp = 3000u * static_cast<uint32_t>(f + 1);
      queued_at[timestamp] = Now();
      manager.SendOutgoingVideo(RtpWriterVideo::kVp8PayloadType, timestamp, frame.data(),
                                static_cast<uint32_t>(frame.size()), nullptr, info);
      thread_.ProcessMessages(0);
      Run(std::max(script.interval_ms, 1));
    }
    Run(300);
    manager.Shutdown();
    link_.SetReceiver(nullptr);

    ASSERT_GT(packets.size(), 1u) << script.name;
    EXPECT_EQ(frame_ends, script.frames) << script.name << ": every frame arrived whole";
    for (size_t i = 0; i < packets.size(); ++i) {
      const Released &p = packets[i];
      if (i > 0) {
        EXPECT_EQ(p.sequence_number, static_cast<uint16_t>(packets[i - 1].sequence_number + 1))
            << script.name << ": one list, first in first out";
      }
      EXPECT_LE(p.at_ms - p.queued_ms, kFlushAgeMs + kPassMs)
          << script.name << ": packet " << p.sequence_number << " outstayed the flush";
    }

    // Every stretch of up to 100 ms in which the head never waited beyond the bonus age: at most
    // a full budget, the refills and one packet's overshoot; while backlogged, at least the
    // refills of its whole passes less one packet.
    int checked = 0;
    const int64_t first = packets.front().queued_ms, last = packets.back().at_ms;
    const Holding holding = HoldingOf(packets, first, last);
    for (int64_t start = first; start <= last; ++start) {
      int64_t end = start;
      bool backlogged = true;
      while (end < start + 100 && end <= last && holding.head_age[end - first] <= kBonusAgeMs) {
        backlogged = backlogged && holding.backlogged[end - first];
        ++end;
      }
      if (end == start)
        continue;
      int64_t sent = 0;
      for (const Released &p : packets)
        sent += p.at_ms >= start && p.at_ms < end ? p.bytes : 0;
      EXPECT_LE(sent, kMaxBudget + rate_kbps * (end - start) / 8 + kLargestPacket)
          << script.name << ": " << start << ".." << end << " ms";
      if (backlogged) {
        EXPECT_GE(sent, rate_kbps * (end - start - kPassMs) / 8 - kLargestPacket)
            << script.name << ": " << start << ".." << end << " ms";
      }
      ++checked;
    }
    EXPECT_GT(checked, 0) << script.name;
  }
}

// Released packets go straight onto the link.
class LinkCallback : public OutgoingQueue::Callback {
public:
  explicit LinkCallback(test::SimulatedLink *link) : link_(link) {}
  bool SendQueuedPacket(uint32_t, uint16_t, uint32_t, const uint8_t *packet,
                        size_t length) override {
    link_->Send(packet, length);
    ++released;
    return true;
  }
  size_t released = 0;

private:
  test::SimulatedLink *const link_;
};

TEST_F(PacerLinkTest, PriorityListsLeaveInTheirOrder) {
  LinkCallback callback(&link_);
  OutgoingQueue queue(&callback, RtpRtcpMgrImpl::kQueueStartKbps, &thread_);
  std::vector<uint16_t> order;
  link_.SetReceiver(
      [&](const uint8_t *data, size_t, uint32_t) { order.push_back(LoadBigEndian16(data + 2)); });
  auto enqueue = [&queue](uint16_t sequence_number, int priority) {
    RtpPacketSpec spec;
    spec.sequence_number = sequence_number;
    spec.payload.assign(1188, 0x33);
    const std::vector<uint8_t> packet = BuildRtpPacket(spec);
    return queue.Enqueue(packet.data(), packet.size(), priority);
  };
  queue.SetSending(true);
  // Lists 3, 2 and 0 filled in turns; 2 is offered one number twice, which it keeps once.
  for (uint16_t i = 0; i < 8; ++i) {
    ASSERT_TRUE(enqueue(300 + i, 3));
    ASSERT_TRUE(enqueue(200 + i, 2));
    ASSERT_TRUE(enqueue(i, 0));
  }
  ASSERT_TRUE(enqueue(203, 2));
  Run(1);
  // A priority-0 packet arriving while lists 2 and 3 wait overtakes what is left of them.
  const size_t before_late = callback.released;
  ASSERT_LT(before_late, 16u) << "the budget should still hold lists 2 and 3 back";
  ASSERT_TRUE(enqueue(50, 0));
  Run(400);

  std::vector<uint16_t> expected;
  for (uint16_t i = 0; i < 8; ++i)
    expected.push_back(i);
  for (uint16_t i = 0; i < 8; ++i)
    expected.push_back(200 + i);
  for (uint16_t i = 0; i < 8; ++i)
    expected.push_back(300 + i);
  // The late packet leaves with the first pass after it came, ahead of lists 2 and 3.
  const auto late_at = std::find(order.begin(), order.end(), 50);
  ASSERT_NE(late_at, order.end());
  EXPECT_GE(static_cast<size_t>(late_at - order.begin()), before_late);
  EXPECT_LE(static_cast<size_t>(late_at - order.begin()), before_late + 1);
  order.erase(late_at);
  EXPECT_EQ(order, expected);
  queue.SetSending(false);
}

} // namespace
} // namespace webrtc
