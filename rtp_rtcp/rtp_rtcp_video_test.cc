// The video manager and module between two parties over a simulated link on the fake clock:
// pacing through the queue, the encoder feedback from the peer's RTCP, the NACK guard and
// re-sends, the probe handshake and the target rate.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "base/tick_time.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "rtp_rtcp/rtp_rtcp_test_support.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/size_prober.h"
#include "testing/fake_clock.h"
#include "testing/simulated_link.h"

namespace webrtc {
namespace {

constexpr uint32_t kMinTargetBps = RtpRtcpMgrImpl::kMinTargetBps;

class RecordingFeedback : public RtpVideoFeedback {
public:
  void OnKeyFrameRequest() override { ++key_frame_requests; }
  void OnSentBytes(int32_t, int32_t bytes) override { resent_bytes += bytes; }
  void OnTargetBitrate(uint32_t bits_per_second, uint32_t) override {
    targets.push_back(bits_per_second);
    target_times.push_back(TickTime::MillisecondTimestamp());
  }
  void OnPictureLoss(uint8_t picture_id, uint64_t) override { lost_pictures.push_back(picture_id); }
  void OnReferencePictureAck(uint16_t picture_id) override { acked.push_back(picture_id); }

  int key_frame_requests = 0;
  int32_t resent_bytes = 0;
  std::vector<uint32_t> targets;
  std::vector<int64_t> target_times;
  std::vector<uint8_t> lost_pictures;
  std::vector<uint16_t> acked;
};

// The RTCP packets of one compound that a test looks for.
struct RtcpSeen {
  int nacks = 0;
  int plis = 0;
  std::vector<std::vector<uint8_t>> probes; // APP subtype 1, name 1: the data
  std::vector<uint16_t> nacked;
};

bool IsRtcp(const uint8_t *data, size_t length) {
  return length >= 2 && data[1] >= 192 && data[1] <= 223;
}

void ReadCompound(const uint8_t *data, size_t length, RtcpSeen *seen) {
  size_t at = 0;
  while (at + 4 <= length) {
    const uint8_t format = data[at] & 0x1F;
    const uint8_t type = data[at + 1];
    const size_t size = (size_t{LoadBigEndian16(data + at + 2)} + 1) * 4;
    if (at + size > length)
      return;
    if (type == 205 && format == 1) {
      ++seen->nacks;
      for (size_t item = at + 12; item + 4 <= at + size; item += 4) {
        const uint16_t first = LoadBigEndian16(data + item);
        const uint16_t mask = LoadBigEndian16(data + item + 2);
        seen->nacked.push_back(first);
        for (int bit = 0; bit < 16; ++bit)
          if (mask & (1 << bit))
            seen->nacked.push_back(static_cast<uint16_t>(first + bit + 1));
      }
    }
    if (type == 206 && format == 1)
      ++seen->plis;
    if (type == 204 && format == 1 && size >= 12 && LoadBigEndian32(data + at + 8) == 1)
      seen->probes.emplace_back(data + at + 12, data + at + size);
    at += size;
  }
}

// One party: a video manager with one module whose packets go over `out`.
struct Party {
  Party(talk_base::Thread *thread, test::SimulatedLink *out)
      : manager(false, thread), transport(out) {
    module = manager.CreateRtpRtcp(0, 300, 30, 2000);
    module->RegisterTransport(&transport);
    manager.RegisterVideoFeedback(&feedback);
  }
  void Receive(const uint8_t *data, size_t length, uint32_t arrival_ms) {
    if (IsRtcp(data, length))
      ReadCompound(data, length, &rtcp);
    const IncomingPacketResult in = DeliverPacket(module, data, length, arrival_ms);
    if (in.result == 0 && !IsRtcp(data, length))
      received.push_back(in.header.sequence_number);
  }

  RtpRtcpMgrImpl manager;
  test::LinkTransport transport;
  RtpRtcp *module = nullptr;
  RecordingFeedback feedback;
  std::vector<uint16_t> received; // RTP sequence numbers in arrival order
  RtcpSeen rtcp;                  // what the peer's RTCP carried
};

class RtpRtcpVideoTest : public ::testing::Test {
protected:
  RtpRtcpVideoTest()
      : a_to_b_(&thread_, 7), b_to_a_(&thread_, 8), a_(&thread_, &a_to_b_), b_(&thread_, &b_to_a_) {
    test::LinkConditions path;
    path.delay_ms = 10;
    a_to_b_.SetConditions(path);
    b_to_a_.SetConditions(path);
    a_to_b_.SetReceiver([this](const uint8_t *d, size_t n, uint32_t t) { b_.Receive(d, n, t); });
    b_to_a_.SetReceiver([this](const uint8_t *d, size_t n, uint32_t t) { a_.Receive(d, n, t); });
  }

  void Run(int ms) {
    thread_.ProcessMessages(0);
    for (int i = 0; i < ms; ++i) {
      clock_.AdvanceTimeMillis(1);
      thread_.ProcessMessages(0);
    }
  }
  // A frame of `packets` full packets from A (or of `bytes`).
  void SendFrame(int packets, uint16_t picture_id, bool key, size_t bytes = 0) {
    std::vector<uint8_t> data(bytes > 0 ? bytes : static_cast<size_t>(packets) * 1300,
                              key || !marked_delta_frames_ ? 0x5A : 0x5B);
    EncodedFrameInfo info;
    info.picture_id = picture_id;
    info.frame_type = key ? kVideoFrameKey : kVideoFrameDelta;
    a_.manager.SendOutgoingVideo(RtpWriterVideo::kVp8PayloadType, timestamp_ += 3000, data.data(),
                                 static_cast<uint32_t>(data.size()), nullptr, info);
  }
  void Feedback(const VideoStreamState &state) {
    b_.module->SendFeedback(&state, RtpWriterVideo::kVp8PayloadType,
                            static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
  }

  // The bytes of a frame read as a VP8 key frame at the receiver (bit 0 of the first byte
  // clear) unless delta frames are marked as such.
  bool marked_delta_frames_ = false;
  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  test::SimulatedLink a_to_b_;
  test::SimulatedLink b_to_a_;
  Party a_;
  Party b_;
  uint32_t timestamp_ = 0;
};

TEST_F(RtpRtcpVideoTest, FramesAreIgnoredUntilSendingThenPacedThroughTheQueue) {
  SendFrame(3, 1, true);
  Run(50);
  EXPECT_EQ(a_to_b_.Counters().sent, 0);

  a_.module->SetSendingStatus(true);
  SendFrame(60, 2, true);
  thread_.ProcessMessages(0);
  // Normal mode releases every packet to the queue: the first pass sends only its budget.
  EXPECT_LT(a_to_b_.Counters().sent, 10);
  Run(1000);
  // 78000 bytes in packets of at most 1372 bytes.
  ASSERT_EQ(b_.received.size(), 58u);
  for (uint16_t i = 0; i < 58; ++i)
    EXPECT_EQ(b_.received[i], i) << "the manager numbers from 0, in order";
}

TEST_F(RtpRtcpVideoTest, FeedbackWindowOfThreeQueuesTheFirstFourRecordsOnly) {
  a_.module->SetMode(1);
  a_.module->SetSendingStatus(true);
  std::vector<uint16_t> order;
  a_to_b_.SetFilter([&](const uint8_t *data, size_t length) {
    if (!IsRtcp(data, length))
      order.push_back(LoadBigEndian16(data + 2));
    return false;
  });
  SendFrame(60, 1, true); // 58 records
  thread_.ProcessMessages(0);
  Run(200);
  ASSERT_EQ(order.size(), 58u);
  // Records 4.. went out at once, while packetising; 0..3 follow from the queue.
  EXPECT_EQ(order[0], 4);
  const auto first_queued = std::find(order.begin(), order.end(), 0);
  ASSERT_NE(first_queued, order.end());
  EXPECT_EQ(std::vector<uint16_t>(first_queued, first_queued + 4),
            (std::vector<uint16_t>{0, 1, 2, 3}));
  EXPECT_EQ(first_queued - order.begin(), static_cast<long>(order.size()) - 4);
}

// Receiver reports each on about 20 packets: 10 % loss (20 x 25 + 128 < 765) and 16 % (fewer
// lost than a quarter of them) count as no loss; heavy loss lowers the target.
TEST_F(RtpRtcpVideoTest, FewLossesInOneReportCountAsNone) {
  struct Case {
    uint8_t fraction_lost;
    bool lowered;
  } cases[] = {{25, false}, {40, false}, {200, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fraction_lost));
    RtpRtcpMgrImpl manager(false, &thread_);
    RecordingFeedback feedback;
    manager.RegisterVideoFeedback(&feedback);
    test::SimulatedLink out(&thread_, 11);
    test::LinkTransport transport(&out);
    uint32_t ssrc = 0;
    uint16_t highest = 0;
    out.SetFilter([&](const uint8_t *data, size_t length) {
      if (!IsRtcp(data, length)) {
        ssrc = LoadBigEndian32(data + 8);
        highest = LoadBigEndian16(data + 2);
      }
      return true;
    });
    RtpRtcp *module = manager.CreateRtpRtcp(0, 300, 30, 2000);
    module->RegisterTransport(&transport);
    module->SetSendingStatus(true);
    std::vector<uint8_t> frame(20 * 1300, 0x31);
    EncodedFrameInfo info;
    info.frame_type = kVideoFrameKey;
    for (int round = 0; round < 6; ++round) {
      // About 20 packets, then a receiver report on them.
      manager.SendOutgoingVideo(RtpWriterVideo::kVp8PayloadType, 3000u * round, frame.data(),
                                static_cast<uint32_t>(frame.size()), nullptr, info);
      Run(1000);
      ASSERT_GE(highest, 18);
      std::vector<uint8_t> report = {0x81, 201, 0, 7, 0x0B, 0x0B, 0x0B, 0x0B};
      for (int shift = 24; shift >= 0; shift -= 8)
        report.push_back(static_cast<uint8_t>(ssrc >> shift));
      report.insert(report.end(),
                    {c.fraction_lost, 0, 0, static_cast<uint8_t>(2 * round + 2), 0, 0});
      report.push_back(static_cast<uint8_t>(highest >> 8));
      report.push_back(static_cast<uint8_t>(highest));
      report.resize(report.size() + 12, 0); // jitter, LSR, DLSR
      ASSERT_EQ(DeliverPacket(module, report.data(), report.size(),
                              static_cast<uint32_t>(TickTime::MillisecondTimestamp()))
                    .result,
                0);
    }
    ASSERT_FALSE(feedback.targets.empty());
    if (c.lowered)
      EXPECT_LT(feedback.targets.back(), 300000u);
    else
      EXPECT_GE(feedback.targets.back(), 300000u);
  }
}

TEST_F(RtpRtcpVideoTest, PeerRtcpReachesTheEncoderFeedback) {
  a_.module->SetSendingStatus(true);
  SendFrame(2, 1, true);
  Run(100);
  ASSERT_EQ(b_.received.size(), 2u);

  struct Case {
    const char *name;
    bool key_request;
    bool slice_loss;
    int key_requests;
    size_t picture_losses;
  } cases[] = {
      {"picture loss indication", true, false, 1, 0},
      {"slice loss indication", false, true, 1, 1},
      {"both: the key request wins", true, true, 2, 1},
  };
  for (const Case &c : cases) {
    VideoStreamState state;
    state.send_key_frame_request = c.key_request;
    state.send_slice_loss = c.slice_loss;
    Feedback(state);
    Run(50);
    EXPECT_EQ(a_.feedback.key_frame_requests, c.key_requests) << c.name;
    EXPECT_EQ(a_.feedback.lost_pictures.size(), c.picture_losses) << c.name;
  }

  // A NACK more than 256 long becomes a key-frame request.
  VideoStreamState storm;
  storm.missing_count = 257;
  for (int i = 0; i < 257; ++i)
    storm.missing[i] = static_cast<uint16_t>(1000 + i);
  Feedback(storm);
  Run(50);
  EXPECT_EQ(a_.feedback.key_frame_requests, 3);
  EXPECT_EQ(b_.rtcp.nacks + a_.rtcp.nacks, 0);
}

TEST_F(RtpRtcpVideoTest, LostPacketsAreNackedOnceAndResent) {
  a_.module->SetSendingStatus(true);
  std::set<uint16_t> first_sends;
  a_to_b_.SetFilter([&](const uint8_t *data, size_t length) {
    if (IsRtcp(data, length))
      return false;
    const uint16_t sequence = LoadBigEndian16(data + 2);
    const bool first = first_sends.insert(sequence).second;
    return first && (sequence == 3 || sequence == 4);
  });
  SendFrame(8, 1, true);
  Run(200);
  ASSERT_EQ(b_.received.size(), 6u);

  VideoStreamState state;
  state.missing_count = 2;
  state.missing[0] = 3;
  state.missing[1] = 4;
  Feedback(state);
  Feedback(state); // the same list again at once: held back
  Run(100);
  EXPECT_EQ(a_.rtcp.nacks, 1);
  EXPECT_EQ(a_.rtcp.nacked, (std::vector<uint16_t>{3, 4}));
  EXPECT_EQ(b_.received.size(), 8u);
  EXPECT_GT(a_.feedback.resent_bytes, 2 * 1300);

  struct Case {
    const char *name;
    uint16_t last;
    int wait_ms;
    int nacks;
  } cases[] = {
      {"another last number goes out", 5, 0, 2},
      {"the same list within the guard", 5, 200, 2},
      {"the same list after 3 T + 500 ms (T = 100 without a round trip)", 5, 600, 3},
  };
  for (const Case &c : cases) {
    Run(c.wait_ms);
    state.missing[1] = c.last;
    Feedback(state);
    Run(30);
    EXPECT_EQ(a_.rtcp.nacks, c.nacks) << c.name;
  }
}

// Normal mode over a lossy path: the receiver NACKs what it misses every 20 ms (as its jitter
// buffer would) and every lost packet comes again until it arrives.
TEST_F(RtpRtcpVideoTest, RandomLossIsRepairedByNacks) {
  a_.module->SetSendingStatus(true);
  b_.module->SetSendingStatus(true);
  std::set<uint16_t> sent;
  a_to_b_.SetFilter([&](const uint8_t *data, size_t length) {
    if (!IsRtcp(data, length))
      sent.insert(LoadBigEndian16(data + 2));
    return false;
  });
  test::LinkConditions lossy;
  lossy.delay_ms = 15;
  lossy.jitter_ms = 5;
  lossy.loss = 0.04;
  a_to_b_.SetConditions(lossy);
  b_to_a_.SetConditions(lossy);
  auto nack_missing = [&] {
    const std::set<uint16_t> received(b_.received.begin(), b_.received.end());
    VideoStreamState state;
    if (received.empty())
      return;
    for (uint16_t s = 0; s < *received.rbegin() && state.missing_count < 256; ++s) {
      if (!received.count(s))
        state.missing[state.missing_count++] = s;
    }
    if (state.missing_count > 0)
      Feedback(state);
  };
  for (int frame = 0; frame < 30 * 8; ++frame) {
    SendFrame(3, static_cast<uint16_t>(frame), frame == 0);
    for (int step = 0; step < 33; step += 11) {
      Run(11);
      nack_missing();
    }
  }
  a_to_b_.SetConditions(test::LinkConditions());
  b_to_a_.SetConditions(test::LinkConditions());
  for (int i = 0; i < 100; ++i) {
    Run(20);
    nack_missing();
  }
  ASSERT_GT(a_to_b_.Counters().lost, 10);
  EXPECT_EQ(std::set<uint16_t>(b_.received.begin(), b_.received.end()), sent);
  EXPECT_GT(a_.feedback.resent_bytes, 0);
  BwEstimatorStatisticReport report;
  VideoRetransmitStatistics retransmits;
  a_.module->GetStatistics(report, retransmits);
  EXPECT_EQ(static_cast<int64_t>(retransmits.bytes), a_.feedback.resent_bytes)
      << "the record has the bytes the encoder was told of";
}

TEST_F(RtpRtcpVideoTest, ProbeIsAnsweredLittleEndianAndStopsOnceAnswered) {
  a_.module->SetSendingStatus(true);
  b_.module->SetSendingStatus(true);
  SendFrame(1, 1, true);
  Run(3000);
  // A asked (1), B asked too and answered A's question (0xABCD), both in little-endian.
  const std::vector<uint8_t> question = {1, 0, 0, 0};
  const std::vector<uint8_t> answer = {0xCD, 0xAB, 0, 0};
  ASSERT_FALSE(b_.rtcp.probes.empty());
  EXPECT_EQ(b_.rtcp.probes.front(), question);
  EXPECT_NE(std::find(a_.rtcp.probes.begin(), a_.rtcp.probes.end(), answer), a_.rtcp.probes.end());
  const size_t asked = std::count(b_.rtcp.probes.begin(), b_.rtcp.probes.end(), question);
  Run(5000);
  EXPECT_EQ(std::count(b_.rtcp.probes.begin(), b_.rtcp.probes.end(), question), asked)
      << "an answered probe is not asked again";
}

TEST_F(RtpRtcpVideoTest, TargetIsTheSmallestEstimateWithAFloor) {
  a_.module->SetSendingStatus(true);
  struct Case {
    uint32_t start_kbps;
    uint32_t target;
    int32_t queue_kbps;
  } cases[] = {{200, 200000, 1400}, {20, 30000, 1060}, {1000, 1000000, 3000}};
  for (const Case &c : cases) {
    a_.manager.SetSendParams(c.start_kbps, 10, 2000);
    a_.manager.OnNetworkUpdate(static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
    ASSERT_FALSE(a_.feedback.targets.empty());
    EXPECT_EQ(a_.feedback.targets.back(), c.target) << c.start_kbps;
    EXPECT_EQ(a_.manager.QueueRateKbps(), c.queue_kbps) << c.start_kbps;
  }
}

TEST_F(RtpRtcpVideoTest, PictureAckedByTheOthersIsReportedWhenTheLastPeerGoes) {
  // A second module at A whose peer never acknowledges.
  test::SimulatedLink nowhere(&thread_, 9);
  test::LinkTransport silent(&nowhere);
  RtpRtcp *second = a_.manager.CreateRtpRtcp(1, 300, 30, 2000);
  second->RegisterTransport(&silent);
  second->SetSendingStatus(true);
  a_.module->SetSendingStatus(true);
  SendFrame(1, 7, true);
  SendFrame(1, 8, false);
  Run(100);
  VideoStreamState state;
  state.picture_id_to_ack = 8;
  Feedback(state);
  Run(100);
  EXPECT_TRUE(a_.feedback.acked.empty()) << "module 1 has not acknowledged";
  a_.manager.DestroyRtpRtcp(1);
  EXPECT_EQ(a_.feedback.acked, (std::vector<uint16_t>{8}));
}

TEST_F(RtpRtcpVideoTest, StatisticsAreReadOnceThenStartAgain) {
  a_.module->SetSendingStatus(true);
  for (int i = 0; i < 40; ++i) {
    SendFrame(2, static_cast<uint16_t>(i), i == 0);
    Run(100);
  }
  BwEstimatorStatisticReport sent, received;
  VideoRetransmitStatistics retransmits;
  a_.module->GetStatistics(sent, retransmits);
  b_.module->GetStatistics(received, retransmits);
  // 20 packets of about 1330 bytes a second: some 210 kbit/s each way.
  EXPECT_GT(sent.send_rate.mean, 150);
  EXPECT_LT(sent.send_rate.maximum, 300);
  EXPECT_GT(received.receive_rate.mean, 150);
  EXPECT_GT(received.confident_ms + received.unconfident_ms, 3000);
  EXPECT_EQ(received.send_rate.mean, 0) << "B sent nothing";

  a_.module->GetStatistics(sent, retransmits);
  b_.module->GetStatistics(received, retransmits);
  EXPECT_EQ(sent.send_rate.mean, 0);
  EXPECT_EQ(received.receive_rate.maximum, 0);
  EXPECT_EQ(received.confident_ms + received.unconfident_ms, 0);
  EXPECT_EQ(retransmits.requested, 0u);
}

// Normal mode: receiver reports drive the target. Loss lowers it within a few reports; once
// the loss is gone it climbs again by at most 5 % (+1 kbit/s below 10 kbit/s) a step, steps at
// least a second apart and the first one no earlier than 5 s after the last decrease.
TEST_F(RtpRtcpVideoTest, ReportsLowerTheTargetOnLossAndLetItClimbSlowly) {
  a_.module->SetSendingStatus(true);
  b_.module->SetSendingStatus(true);
  test::LinkConditions clean;
  clean.delay_ms = 20;
  // Report blocks losing fewer than a quarter of the packets since the last one count as no loss.
  test::LinkConditions lossy = clean;
  lossy.loss = 0.35;
  const int64_t start = TickTime::MillisecondTimestamp();
  for (int frame = 0; frame < 30 * 50; ++frame) {
    const int second = frame / 30;
    if (frame % 30 == 0)
      a_to_b_.SetConditions(second >= 5 && second < 15 ? lossy : clean);
    SendFrame(2, static_cast<uint16_t>(frame), frame % 300 == 0);
    Run(33);
  }
  const std::vector<uint32_t> &targets = a_.feedback.targets;
  const std::vector<int64_t> &times = a_.feedback.target_times;
  ASSERT_GT(targets.size(), 20u);
  auto at = [&](int64_t ms) {
    uint32_t value = targets.front();
    for (size_t i = 0; i < targets.size() && times[i] - start <= ms; ++i)
      value = targets[i];
    return value;
  };
  EXPECT_LT(at(10000), at(5000)) << "the loss lowered the target within 5 s";
  int64_t last_decrease = 0, last_increase = 0;
  int increases = 0;
  for (size_t i = 1; i < targets.size(); ++i) {
    if (targets[i] < targets[i - 1])
      last_decrease = times[i];
    if (targets[i] <= targets[i - 1] || targets[i] < kMinTargetBps)
      continue;
    ++increases;
    EXPECT_LE(targets[i], std::max<uint32_t>(targets[i - 1] + targets[i - 1] / 20 + 1000,
                                             targets[i - 1] + 1000))
        << "at " << times[i] - start << " ms";
    EXPECT_GE(times[i] - last_decrease, 5000) << "at " << times[i] - start << " ms";
    if (last_increase != 0) {
      EXPECT_GE(times[i] - last_increase, 1000) << "at " << times[i] - start << " ms";
    }
    last_increase = times[i];
  }
  EXPECT_GT(increases, 0) << "it climbs again once the loss is gone";
  EXPECT_GT(at(50000), at(15000));
}

// Normal mode, the encoder following the target: when the bottleneck steps down and its short
// queue starts dropping, the reports' loss brings the target down to near the new rate.
TEST_F(RtpRtcpVideoTest, ReportsBringTheTargetDownAtABandwidthStep) {
  a_.module->SetSendingStatus(true);
  b_.module->SetSendingStatus(true);
  test::LinkConditions link;
  link.delay_ms = 20;
  link.rate_kbps = 2000;
  link.queue_bytes = 15000;
  a_to_b_.SetConditions(link);
  uint32_t target = 300000;
  uint32_t before_step = 0;
  for (int frame = 0; frame < 30 * 40; ++frame) {
    if (frame == 30 * 10) {
      before_step = target;
      link.rate_kbps = 150;
      a_to_b_.SetConditions(link);
    }
    SendFrame(0, static_cast<uint16_t>(frame), frame % 300 == 0, target / 8 / 30);
    Run(33);
    if (!a_.feedback.targets.empty())
      target = a_.feedback.targets.back();
  }
  EXPECT_GE(before_step, 300000u) << "no loss before the step";
  EXPECT_LT(target, 150000u * 3 / 2) << "down to near the new rate";
  EXPECT_GE(target, kMinTargetBps);
}

// A path that drops datagrams above a size: the probes find the largest ladder size whose probe
// datagram (size + 9 bytes, padded, + 12 + 28) it carries, and the module's packet size follows
// at the next 5 s step; without a limit the probing stops at 1330.
TEST_F(RtpRtcpVideoTest, PacketSizeFollowsThePathsLimit) {
  struct Case {
    int limit; // largest IP datagram the path carries; 0: none
    int low;   // the settled size lies in low..high
    int high;
  } cases[] = {{1000, 880, 952}, {800, 680, 752}, {0, 1330, 1330}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit);
    test::LinkConditions path;
    path.delay_ms = 10;
    path.max_ip_datagram = c.limit;
    a_to_b_.SetConditions(path);
    a_.module->SetSendingStatus(false);
    a_.module->SetSendingStatus(true); // probing starts again at 1400
    b_.module->SetSendingStatus(true);
    int dropped_before_end = 0;
    for (int frame = 0; frame < 30 * 40; ++frame) {
      if (frame == 30 * 30)
        dropped_before_end = a_to_b_.Counters().dropped_size;
      SendFrame(4, static_cast<uint16_t>(frame), frame % 300 == 0);
      Run(33);
    }
    const int size = static_cast<RtpRtcpImpl *>(a_.module)->MaxPacketSize();
    EXPECT_GE(size, c.low);
    EXPECT_LE(size, c.high);
    EXPECT_EQ(a_to_b_.Counters().dropped_size, dropped_before_end) << "nothing too large any more";
  }
}

// A peer that acknowledges sizes we never probed, up to the largest message a prober takes
// (flags 0x4000, length 8, one size): the module keeps probing its own ladder, every probe fits
// the probe buffer and one APP packet, and no unprobed size becomes the packet size.
TEST_F(RtpRtcpVideoTest, AcknowledgedSizeThatWasNeverProbedIsNotBelieved) {
  std::vector<size_t> probe_lengths;
  a_to_b_.SetFilter([&](const uint8_t *data, size_t length) {
    if (IsRtcp(data, length) && data[1] == 204 && (data[0] & 0x1F) == 2)
      probe_lengths.push_back(length);
    return false;
  });
  a_.module->SetSendingStatus(true);
  for (uint16_t size : {1342, 1372, 1300}) {
    SCOPED_TRACE(size);
    // An APP packet (subtype 2, name 2, length 4 words) around the acknowledgement.
    std::vector<uint8_t> ack = {0x82, 204, 0, 4, 0xB0, 0xB0, 0xB0, 0xB0, 0, 0, 0, 2};
    ack.insert(ack.end(), {0, 0, 0x40, 0, 0, 8});
    ack.insert(ack.end(), {static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
    a_.Receive(ack.data(), ack.size(), static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
    Run(6000);
    EXPECT_EQ(static_cast<RtpRtcpImpl *>(a_.module)->MaxPacketSize(),
              RtpRtcpImpl::kDefaultMaxPacketSize);
  }
  ASSERT_FALSE(probe_lengths.empty());
  for (size_t length : probe_lengths)
    EXPECT_LE(length, 12 + kMaxSizeProbeMessage);
}

// Feedback mode on both sides; A's "encoder" makes 30 frames a second at the last target and
// skips a frame while the manager holds new packets back.
class RtpRtcpFeedbackModeTest : public RtpRtcpVideoTest {
protected:
  struct Outcome {
    uint32_t smallest_target = UINT32_MAX;
    uint32_t largest_target = 0;
    int32_t smallest_window = INT32_MAX;
    int32_t largest_window = 0;
    uint32_t last_target = 0;
    uint32_t target_at_half = 0;
  };

  Outcome Call(int seconds, const std::function<void(int second)> &script) {
    a_.module->SetMode(1);
    b_.module->SetMode(1);
    a_.module->SetSendingStatus(true);
    b_.module->SetSendingStatus(true);
    Outcome outcome;
    uint32_t target = 300000;
    for (int frame = 0; frame < seconds * 30; ++frame) {
      if (frame % 30 == 0)
        script(frame / 30);
      if (frame == seconds * 15)
        outcome.target_at_half = target;
      int mode = 0;
      if (!a_.manager.GetFeedbackState(&mode) || frame == 0) {
        SendFrame(0, static_cast<uint16_t>(frame), frame % 300 == 0, target / 8 / 30);
      }
      Run(33);
      if (!a_.feedback.targets.empty())
        target = a_.feedback.targets.back();
      outcome.smallest_target = std::min(outcome.smallest_target, target);
      outcome.largest_target = std::max(outcome.largest_target, target);
    }
    outcome.last_target = target;
    return outcome;
  }
  std::set<uint16_t> Unique(const std::vector<uint16_t> &numbers) {
    return std::set<uint16_t>(numbers.begin(), numbers.end());
  }
  int64_t start_ms_ = 0;
};

TEST_F(RtpRtcpFeedbackModeTest, LossIsRepairedByResendsAndCounted) {
  std::set<uint16_t> sent;
  uint32_t resent_bytes = 0;
  a_to_b_.SetFilter([&](const uint8_t *data, size_t length) {
    if (!IsRtcp(data, length) && !sent.insert(LoadBigEndian16(data + 2)).second)
      resent_bytes += static_cast<uint32_t>(length);
    return false;
  });
  test::LinkConditions lossy;
  lossy.delay_ms = 20;
  lossy.loss = 0.05;
  Outcome outcome = Call(10, [&](int second) {
    if (second == 0)
      a_to_b_.SetConditions(lossy);
    if (second == 8)
      a_to_b_.SetConditions(test::LinkConditions()); // the last resends get through
  });
  Run(3000);
  const test::LinkCounters link = a_to_b_.Counters();
  ASSERT_GT(link.lost, 10);
  EXPECT_EQ(Unique(b_.received), sent) << "every lost packet came again";
  BwEstimatorStatisticReport report;
  VideoRetransmitStatistics retransmits;
  a_.module->GetStatistics(report, retransmits);
  EXPECT_GE(retransmits.requested, retransmits.answered);
  EXPECT_GE(static_cast<int>(retransmits.answered), link.lost - link.lost / 10)
      << "the resends that got through cover the drops";
  EXPECT_EQ(retransmits.bytes, resent_bytes) << "the re-sent packets the link carried";
  EXPECT_GE(outcome.smallest_target, 25000u);
  EXPECT_LE(outcome.largest_target, 4000000u);
}

// The peer's feedback after two lost packets is held back and handed to A at once, with A's
// transport kept or gone: A asks itself for every packet not yet acknowledged. A re-send that
// could not go out (-1) was counted as answered.
struct ResendCountCase {
  const char *name;
  bool transport_gone;
  bool answered;
};

class RtpRtcpResendCountTest : public RtpRtcpFeedbackModeTest,
                               public ::testing::WithParamInterface<ResendCountCase> {};

TEST_P(RtpRtcpResendCountTest, OnlyResendsThatWentOutAreCountedAsAnswered) {
  const ResendCountCase &c = GetParam();
  std::set<uint16_t> dropped;
  a_to_b_.SetFilter([&](const uint8_t *data, size_t length) {
    const uint16_t sequence = LoadBigEndian16(data + 2);
    return !IsRtcp(data, length) && (sequence == 3 || sequence == 4) &&
           dropped.insert(sequence).second;
  });
  std::vector<std::vector<uint8_t>> held;
  b_to_a_.SetFilter([&](const uint8_t *data, size_t length) {
    if (dropped.size() < 2)
      return false;
    held.emplace_back(data, data + length);
    return true;
  });
  Call(1, [](int) {});
  ASSERT_EQ(dropped.size(), 2u) << c.name;
  ASSERT_FALSE(held.empty()) << c.name << ": the peer reported";
  BwEstimatorStatisticReport report;
  VideoRetransmitStatistics retransmits;
  a_.module->GetStatistics(report, retransmits);
  if (c.transport_gone)
    a_.module->RegisterTransport(nullptr);
  for (const std::vector<uint8_t> &packet : held)
    a_.Receive(packet.data(), packet.size(),
               static_cast<uint32_t>(TickTime::MillisecondTimestamp()));
  a_.module->GetStatistics(report, retransmits);
  EXPECT_GE(retransmits.requested, 2u) << c.name;
  EXPECT_EQ(retransmits.answered, c.answered ? retransmits.requested : 0u) << c.name;
  EXPECT_EQ(retransmits.bytes > 0, c.answered) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtpRtcpResendCountTest,
                         ::testing::Values(ResendCountCase{"sent again", false, true},
                                           ResendCountCase{"no transport to send on", true,
                                                           false}));

// Random loss from 3 s on, past the key frame's fast reports: the receiver reports a gap at once
// and the sender re-sends a lost re-send as soon as a later packet is acknowledged, so nearly
// every lost packet is back within a frame interval and a round trip or two, in time for its
// frame to be shown (the receiving side holds pictures some 200 ms after a loss).
struct RecoveryCase {
  double loss;
  // Of the lost packets, at least these shares (%) are back within 150 and within 300 ms.
  int64_t within_150_ms;
  int64_t within_300_ms;
};

class LossRecoveryTest : public RtpRtcpFeedbackModeTest,
                         public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(LossRecoveryTest, LostPacketsAreBackWithinAFewRoundTrips) {
  const RecoveryCase &c = GetParam();
  marked_delta_frames_ = true;
  std::map<uint16_t, int64_t> first_sent;
  std::map<uint16_t, int64_t> first_received;
  a_to_b_.SetFilter([&](const uint8_t *data, size_t length) {
    if (!IsRtcp(data, length))
      first_sent.emplace(LoadBigEndian16(data + 2), TickTime::MillisecondTimestamp());
    return false;
  });
  a_to_b_.SetReceiver([&](const uint8_t *data, size_t length, uint32_t arrival_ms) {
    if (!IsRtcp(data, length))
      first_received.emplace(LoadBigEndian16(data + 2), arrival_ms);
    b_.Receive(data, length, arrival_ms);
  });
  test::LinkConditions path;
  path.delay_ms = 20;
  a_to_b_.SetConditions(path);
  b_to_a_.SetConditions(path);
  test::LinkConditions lossy = path;
  lossy.loss = c.loss;
  Call(24, [&](int second) {
    if (second == 3)
      a_to_b_.SetConditions(lossy);
    if (second == 23)
      a_to_b_.SetConditions(path);
  });
  Run(2000);
  std::vector<int64_t> recovery_ms;
  for (const auto &[sequence, sent_ms] : first_sent) {
    const auto received = first_received.find(sequence);
    ASSERT_NE(received, first_received.end()) << "packet " << sequence << " never came";
    const int64_t took = static_cast<int64_t>(received->second) - sent_ms;
    if (took > path.delay_ms + 5)
      recovery_ms.push_back(took);
  }
  ASSERT_GT(recovery_ms.size(), 20u);
  std::sort(recovery_ms.begin(), recovery_ms.end());
  std::string listed;
  for (int64_t ms : recovery_ms)
    listed += " " + std::to_string(ms);
  const int64_t lost = static_cast<int64_t>(recovery_ms.size());
  for (const auto &[bound_ms, share] :
       {std::pair<int64_t, int64_t>{150, c.within_150_ms}, {300, c.within_300_ms}}) {
    const auto back = std::count_if(recovery_ms.begin(), recovery_ms.end(),
                                    [bound_ms = bound_ms](int64_t ms) { return ms <= bound_ms; });
    EXPECT_GE(back * 100, share * lost)
        << back << " of " << lost << " within " << bound_ms << " ms:" << listed;
  }
}

// Past the key frame's fast reports the receiver reports every 100 ms, but a gap in the numbers
// it hears goes out as soon as the frame's packets have come.
TEST_F(RtpRtcpFeedbackModeTest, GapIsReportedOnceTheFramesPacketsHaveCome) {
  std::set<uint16_t> dropped;
  a_to_b_.SetFilter([&](const uint8_t *data, size_t length) {
    if (IsRtcp(data, length) || TickTime::MillisecondTimestamp() - start_ms_ < 3000)
      return false;
    const uint16_t sequence = LoadBigEndian16(data + 2);
    return sequence % 40 == 0 && dropped.insert(sequence).second;
  });
  std::vector<int64_t> gap_heard_ms; // arrival of the first packet past each dropped one
  a_to_b_.SetReceiver([&](const uint8_t *data, size_t length, uint32_t arrival_ms) {
    if (!IsRtcp(data, length) && dropped.count(LoadBigEndian16(data + 2) - 1) &&
        gap_heard_ms.size() < dropped.size())
      gap_heard_ms.push_back(arrival_ms);
    b_.Receive(data, length, arrival_ms);
  });
  marked_delta_frames_ = true;
  std::vector<int64_t> reports_ms;
  b_to_a_.SetFilter([&](const uint8_t *data, size_t length) {
    if (IsRtcp(data, length) && data[1] == 204 && (data[0] & 0x1F) == 3)
      reports_ms.push_back(TickTime::MillisecondTimestamp());
    return false;
  });
  test::LinkConditions path;
  path.delay_ms = 20;
  a_to_b_.SetConditions(path);
  b_to_a_.SetConditions(path);
  start_ms_ = TickTime::MillisecondTimestamp();
  Call(9, [](int) {});
  ASSERT_GE(gap_heard_ms.size(), 5u);
  for (int64_t heard : gap_heard_ms) {
    const auto report = std::lower_bound(reports_ms.begin(), reports_ms.end(), heard);
    ASSERT_NE(report, reports_ms.end());
    EXPECT_LE(*report - heard, 15) << "the gap heard at " << heard - start_ms_ << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(RandomLoss, LossRecoveryTest,
                         ::testing::Values(RecoveryCase{0.05, 90, 98}, RecoveryCase{0.10, 85, 95},
                                           RecoveryCase{0.20, 70, 90}));

TEST_F(RtpRtcpFeedbackModeTest, TargetFallsAtASteppedBottleneckAndTheQueueStaysBounded) {
  // The encoder fills the target; the window and the send gate hold it back. A steady queue is
  // no trend, so after a step the target may stay above the link while the gate keeps the
  // sending at the link's rate.
  struct Script {
    const char *name;
    int first_kbps;
    int second_kbps;
  } scripts[] = {{"600 then 250 kbit/s", 600, 250}, {"1000 then 400 kbit/s", 1000, 400}};
  for (const Script &script : scripts) {
    SCOPED_TRACE(script.name);
    test::LinkConditions link;
    link.delay_ms = 15;
    link.queue_bytes = 300000;
    Outcome outcome = Call(40, [&](int second) {
      if (second == 0 || second == 20) {
        link.rate_kbps = second == 0 ? script.first_kbps : script.second_kbps;
        a_to_b_.SetConditions(link);
      }
    });
    EXPECT_GE(outcome.smallest_target, 25000u);
    EXPECT_LE(outcome.largest_target, 4000000u);
    EXPECT_LT(outcome.last_target, outcome.target_at_half) << "the target fell after the step";
    EXPECT_LT(a_to_b_.PeakQueuedBytes(), script.first_kbps * 1000 / 8) << "never a second queued";
    EXPECT_LT(a_to_b_.QueuedBytes(), script.second_kbps * 1000 / 8);
  }
}

} // namespace
} // namespace webrtc
