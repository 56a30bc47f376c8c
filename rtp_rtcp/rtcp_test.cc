// The RTCP sender against the real RTCP receiver (and hand-made compounds for what the sender
// never writes), on the fake clock.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "base/real_time_clock.h"
#include "base/tick_time.h"
#include "rtp_rtcp/rtcp_receiver.h"
#include "rtp_rtcp/rtcp_sender.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_sender.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/fake_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrcA = 0xA0A0A0A0;
constexpr uint32_t kSsrcB = 0xB0B0B0B0;

class RtcpRecorder : public Transport {
public:
  int SendPacket(int, const void *, int) override { return -1; }
  int SendRTCPPacket(int, const void *data, int length) override {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    packets.emplace_back(bytes, bytes + length);
    return length;
  }
  std::vector<std::vector<uint8_t>> packets;
};

// Big-endian words and bytes of a hand-made compound.
struct Compound {
  Compound &U8(uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  Compound &U16(uint16_t value) { return U8(value >> 8).U8(value & 0xFF); }
  Compound &U32(uint32_t value) { return U16(value >> 16).U16(value & 0xFFFF); }
  // A packet header whose length field fits `words` words after it.
  Compound &Header(uint8_t count, uint8_t type, uint16_t words) {
    return U8(0x80 | count).U8(type).U16(words);
  }
  std::vector<uint8_t> bytes;
};

// One side of a call: an RTP sender and receiver with their RTCP sender and receiver.
struct Side {
  Side(Clock *clock, uint32_t ssrc, uint32_t remote, bool audio)
      : rtp_sender(1, audio, clock), rtp_receiver(audio, clock),
        sender(1, audio, clock, &rtp_sender, &rtp_receiver), receiver(clock, &sender) {
    sender.RegisterTransport(&transport);
    sender.SetSSRC(ssrc);
    sender.SetRemoteSSRC(remote);
    receiver.SetSSRC(ssrc);
    receiver.SetRemoteSSRC(remote);
  }
  RTPSender rtp_sender;
  RTPReceiver rtp_receiver;
  RtcpRecorder transport;
  RTCPSender sender;
  RTCPReceiver receiver;
};

class RtcpTest : public ::testing::Test {
protected:
  RtcpTest() : a_(&clock_, kSsrcA, kSsrcB, false), b_(&clock_, kSsrcB, kSsrcA, false) {}

  uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

  // Sends `flags` from `from` and delivers the compound to `to`.
  RtcpPacketInformation Exchange(Side &from, Side &to, uint32_t flags, uint16_t nack_count = 0,
                                 const uint16_t *nack_list = nullptr, uint16_t rtt = 0,
                                 int64_t picture_id = -1) {
    from.transport.packets.clear();
    from.sender.SendRTCP(flags, nack_count, nack_list, rtt, picture_id, 100);
    RtcpPacketInformation information;
    if (from.transport.packets.empty())
      return information;
    const std::vector<uint8_t> &packet = from.transport.packets.back();
    EXPECT_EQ(to.receiver.IncomingRTCPPacket(packet.data(), packet.size(), &information, NowMs()),
              0);
    return information;
  }

  RtcpPacketInformation Deliver(Side &to, const std::vector<uint8_t> &packet, int32_t result = 0) {
    RtcpPacketInformation information;
    EXPECT_EQ(to.receiver.IncomingRTCPPacket(packet.data(), packet.size(), &information, NowMs()),
              result);
    return information;
  }

  // Feeds `side`'s RTP receiver a few video packets so that it has report figures.
  void ReceiveSomeRtp(Side &side, uint32_t ssrc) {
    side.rtp_receiver.AddReceivePayload("VP8", 120, 90000, 1, 0);
    for (uint16_t sequence = 1; sequence <= 5; ++sequence) {
      RtpPacketSpec spec;
      spec.payload_type = 120;
      spec.ssrc = ssrc;
      spec.sequence_number = sequence;
      spec.timestamp = sequence * 3000u;
      spec.payload = {0x10, 0x01};
      const std::vector<uint8_t> packet = BuildRtpPacket(spec);
      WebRtcRTPHeader header;
      ParseRtpHeader(packet.data(), packet.size(), &header);
      bool changed = false;
      const uint8_t *payload = nullptr;
      size_t payload_length = 0;
      side.rtp_receiver.ReceivePacket(&header, packet.data(), static_cast<uint16_t>(packet.size()),
                                      0, NowMs(), &changed, &changed, &payload, &payload_length);
    }
  }

  talk_base::ScopedFakeClock fake_clock_;
  RealTimeClock clock_{1700000000ll * 1000000};
  Side a_;
  Side b_;
};

TEST_F(RtcpTest, ReportIntervals) {
  const uint32_t start = NowMs();
  Side audio(&clock_, 1, 2, true);
  EXPECT_EQ(audio.sender.NextReportMs(), start + 600);
  Side video(&clock_, 1, 2, false);
  EXPECT_EQ(video.sender.NextReportMs(), start + 500);
  video.sender.SetSSRC(3); // a change of a set SSRC
  EXPECT_EQ(video.sender.NextReportMs(), start + 100);
  EXPECT_FALSE(video.sender.TimeToSendReport(start + 100));
  EXPECT_TRUE(video.sender.TimeToSendReport(start + 101));

  audio.sender.SetSending(true);
  audio.sender.SendRTCP(kRtcpReport);
  EXPECT_EQ(audio.sender.NextReportMs(), start + 1200);
  video.sender.SetSending(true);
  video.sender.SendRTCP(kRtcpReport);
  EXPECT_EQ(video.sender.NextReportMs(), start + 1000); // nothing sent: 0 kbit/s

  // 500 kbit/s: 12500 bytes in 200 ms.
  video.rtp_sender.Process(start);
  std::vector<uint8_t> packet(1250, 0);
  packet[0] = 0x80;
  for (int i = 0; i < 10; ++i)
    video.rtp_sender.SendToNetwork(packet.data(), packet.size());
  video.rtp_sender.Process(start + 200);
  ASSERT_EQ(video.rtp_sender.SendBitRate(), 500000u);
  video.sender.SendRTCP(kRtcpReport);
  EXPECT_EQ(video.sender.NextReportMs(), start + 720);

  // A receiver-only module that received nothing has nothing to say.
  Side silent(&clock_, 1, 2, false);
  EXPECT_EQ(silent.sender.SendRTCP(kRtcpReport), -1);
  EXPECT_TRUE(silent.transport.packets.empty());
}

TEST_F(RtcpTest, NackListsTravelAsPidAndBlp) {
  std::vector<uint16_t> three_hundred(300);
  for (int i = 0; i < 300; ++i)
    three_hundred[i] = static_cast<uint16_t>(1000 + i);
  struct Case {
    const char *name;
    std::vector<uint16_t> list;
    std::vector<std::pair<uint16_t, uint16_t>> items;
    size_t received;
  } cases[] = {
      {"gaps", {100, 101, 105, 117, 118}, {{100, 0x0011}, {117, 0x0001}}, 5},
      {"across the wrap", {65530, 2}, {{65530, 0x0080}}, 2},
      {"one", {7}, {{7, 0}}, 1},
      {"sixteen after the PID", {10, 26, 27}, {{10, 0x8000}, {27, 0}}, 3},
      {"300 in a row, 256 kept", three_hundred, {}, 256},
  };
  for (const Case &c : cases) {
    const RtcpPacketInformation information =
        Exchange(a_, b_, kRtcpNack, static_cast<uint16_t>(c.list.size()), c.list.data());
    const std::vector<uint8_t> &packet = a_.transport.packets.back();
    // After the receiver report without block.
    const size_t nack_start = 8;
    EXPECT_EQ(LoadBigEndian16(&packet[nack_start + 2]), (packet.size() - 8) / 4 - 1) << c.name;
    ASSERT_EQ(packet[nack_start + 1], 205) << c.name;
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(LoadBigEndian16(&packet[nack_start + 12 + 4 * i]), c.items[i].first) << c.name;
      EXPECT_EQ(LoadBigEndian16(&packet[nack_start + 14 + 4 * i]), c.items[i].second) << c.name;
    }
    ASSERT_TRUE(information.flags & kRtcpInfoNack) << c.name;
    ASSERT_EQ(information.nack_count, c.received) << c.name;
    EXPECT_TRUE(std::equal(c.list.begin(), c.list.begin() + c.received, information.nack_list))
        << c.name;
  }
}

TEST_F(RtcpTest, NackItemExpandsItsBitmask) {
  Compound rr;
  rr.Header(0, 201, 1).U32(kSsrcA);
  rr.Header(1, 205, 3).U32(kSsrcA).U32(kSsrcB).U16(1000).U16(0x8001);
  const RtcpPacketInformation information = Deliver(b_, rr.bytes);
  ASSERT_EQ(information.nack_count, 3);
  EXPECT_EQ(std::vector<uint16_t>(information.nack_list, information.nack_list + 3),
            std::vector<uint16_t>({1000, 1001, 1016}));
}

TEST_F(RtcpTest, FirSpacingOnBothSides) {
  // Sender side with rtt 20: the first FIR takes sequence 1.
  struct Step {
    int advance_ms;
    bool sent;
    uint8_t sequence;
    bool accepted;
  } steps[] = {
      {0, true, 1, true},
      {10, false, 0, false}, // 10 < 20 + 3
      {40, true, 1, false},  // 50 after the first: same number, so not accepted again
      {60, true, 2, true},   // 60 >= 2 * 20 + 17
  };
  for (const Step &step : steps) {
    fake_clock_.AdvanceTimeMillis(step.advance_ms);
    const RtcpPacketInformation information = Exchange(a_, b_, kRtcpFir, 0, nullptr, 20);
    const bool sent = !a_.transport.packets.empty();
    EXPECT_EQ(sent, step.sent) << step.advance_ms;
    if (sent) {
      const std::vector<uint8_t> &packet = a_.transport.packets.back();
      ASSERT_EQ(packet.size(), 28u);
      EXPECT_EQ(packet[9], 206);
      EXPECT_EQ(LoadBigEndian32(&packet[packet.size() - 12]), 9u);
      EXPECT_EQ(LoadBigEndian32(&packet[packet.size() - 8]), kSsrcB);
      EXPECT_EQ(packet[packet.size() - 4], step.sequence) << step.advance_ms;
    }
    EXPECT_EQ((information.flags & kRtcpInfoFir) != 0, step.accepted) << step.advance_ms;
  }
  // A new number only 10 ms after the last accepted one is refused.
  Compound fir;
  fir.Header(0, 201, 1).U32(kSsrcA);
  fir.Header(4, 206, 4).U32(kSsrcA).U32(0).U32(kSsrcB).U8(3).U8(0).U16(0);
  fake_clock_.AdvanceTimeMillis(10);
  EXPECT_FALSE(Deliver(b_, fir.bytes).flags & kRtcpInfoFir);
  fake_clock_.AdvanceTimeMillis(8);
  EXPECT_TRUE(Deliver(b_, fir.bytes).flags & kRtcpInfoFir);
}

TEST_F(RtcpTest, RpsiCarriesThePictureIdInSevenBitGroups) {
  struct Case {
    int64_t picture_id;
    std::vector<uint8_t> groups;
    uint8_t length_field;
  } cases[] = {
      {5, {0x05}, 3},
      {300, {0x82, 0x2C}, 3},
      {1 << 20, {0xC0, 0x80, 0x00}, 4},
      {int64_t{1} << 45, {0x80 | 1 << 3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 5},
  };
  for (const Case &c : cases) {
    const RtcpPacketInformation information =
        Exchange(a_, b_, kRtcpRpsi, 0, nullptr, 0, c.picture_id);
    const std::vector<uint8_t> &packet = a_.transport.packets.back();
    // Report without block (8 bytes), then the RPSI.
    ASSERT_EQ(packet[8 + 1], 206);
    EXPECT_EQ(packet[8] & 0x1F, 3);
    EXPECT_EQ(LoadBigEndian16(&packet[10]), c.length_field) << c.picture_id;
    const size_t pad = (4 - (c.groups.size() + 2) % 4) % 4;
    EXPECT_EQ(packet[20], 8 * pad) << c.picture_id;
    EXPECT_EQ(packet[21], 100);
    EXPECT_EQ(std::vector<uint8_t>(packet.begin() + 22, packet.begin() + 22 + c.groups.size()),
              c.groups)
        << c.picture_id;
    ASSERT_TRUE(information.flags & kRtcpInfoRpsi) << c.picture_id;
    EXPECT_EQ(information.rpsi_picture_id, static_cast<uint64_t>(c.picture_id)) << c.picture_id;
  }
  EXPECT_EQ(a_.sender.SendRTCP(kRtcpRpsi, 0, nullptr, 0, -1), -1);
}

TEST_F(RtcpTest, PliSliByeAndAppArrive) {
  ASSERT_EQ(a_.sender.QueueApp(3, 0x33333333, reinterpret_cast<const uint8_t *>("hello"), 5), 0);
  EXPECT_TRUE(a_.sender.TimeToSendReport(0));
  const RtcpPacketInformation information =
      Exchange(a_, b_, kRtcpPli | kRtcpSli | kRtcpBye, 0, nullptr, 0, 0x47);
  EXPECT_TRUE(information.flags & kRtcpInfoPli);
  EXPECT_TRUE(information.flags & kRtcpInfoSli);
  EXPECT_EQ(information.sli_picture_id, 0x07);
  ASSERT_TRUE(information.flags & kRtcpInfoApp);
  EXPECT_EQ(information.app_subtype, 3);
  EXPECT_EQ(information.app_name, 0x33333333u);
  // Padded with 0x01 to a word.
  EXPECT_EQ(information.app_data, std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o', 1, 1, 1}));
  EXPECT_FALSE(b_.receiver.KnowsSender(kSsrcA)); // said BYE

  // Stand-alone APP: the padded data must stay below 1388 bytes.
  std::vector<uint8_t> data(1388, 7);
  EXPECT_EQ(a_.sender.SendApp(2, 2, data.data(), 1385), -1);
  EXPECT_EQ(a_.sender.SendApp(2, 2, data.data(), 1384), 0);
  RtcpPacketInformation app = Deliver(b_, a_.transport.packets.back());
  EXPECT_EQ(app.app_data.size(), 1384u);
  EXPECT_EQ(a_.sender.QueueApp(2, 2, data.data(), 1389), -2);
  EXPECT_EQ(a_.sender.QueueApp(2, 2, data.data(), 1388), 0);
  // That is too big for a compound beside the report: dropped, nothing sent.
  EXPECT_EQ(a_.sender.SendRTCP(kRtcpReport), -1);
  EXPECT_FALSE(a_.sender.TimeToSendReport(0));
}

TEST_F(RtcpTest, RoundTripTimeFromTheSenderReportHistory) {
  a_.sender.SetSending(true);
  ReceiveSomeRtp(b_, kSsrcA);
  // A's SR reaches B at once; B reports 100 ms later; that reaches A 50 ms after.
  RtcpPacketInformation at_b = Exchange(a_, b_, kRtcpReport);
  EXPECT_TRUE(at_b.flags & kRtcpInfoSenderReport);
  NTPTimers timers;
  ASSERT_EQ(b_.receiver.GetSenderInfo(&timers), 0);
  fake_clock_.AdvanceTimeMillis(100);
  b_.transport.packets.clear();
  ASSERT_EQ(b_.sender.SendRTCP(kRtcpReport), 0);
  const std::vector<uint8_t> rr = b_.transport.packets.back();
  ASSERT_EQ(rr[1], 201);
  ASSERT_EQ(rr[0] & 0x1F, 1);
  const uint32_t dlsr = LoadBigEndian32(&rr[8 + 20]);
  EXPECT_NEAR(dlsr, 6553.6, 2);
  EXPECT_EQ(LoadBigEndian32(&rr[8 + 16]),
            NtpCompact(timers.sender_seconds, timers.sender_fraction));
  fake_clock_.AdvanceTimeMillis(50);
  const RtcpPacketInformation at_a = Deliver(a_, rr);
  EXPECT_TRUE(at_a.flags & kRtcpInfoReceiverReport);
  ASSERT_TRUE(at_a.report_block);
  EXPECT_NEAR(at_a.rtt_ms, 50, 1);
  EXPECT_EQ(at_a.extended_highest_sequence, 5u);
  uint16_t last = 0, average = 0, minimum = 0, maximum = 0;
  ASSERT_EQ(a_.receiver.GetRtt(&last, &average, &minimum, &maximum), 0);
  EXPECT_EQ(last, at_a.rtt_ms);
  EXPECT_EQ(minimum, last);
  // A report block quoting no sender report gives no round-trip time.
  Compound unknown;
  unknown.Header(1, 201, 7).U32(kSsrcB).U32(kSsrcA).U32(0).U32(5).U32(0).U32(0x12345678).U32(0);
  EXPECT_EQ(Deliver(a_, unknown.bytes).rtt_ms, 0);
}

TEST_F(RtcpTest, SenderReportsRtpTimeRunsOnThePayloadsRtpClock) {
  struct Case {
    const char *name;
    int8_t payload_type;
    uint32_t sampling_rate;
    uint32_t rtp_units_per_second;
  } cases[] = {
      {"PCMU", 0, 8000, 8000},
      {"G722", 9, 16000, 8000},
      {"opus-uwb", 69, 32000, 48000},
      {"opus", 121, 16000, 16000}, // our own row, stamped at its sampling rate
  };
  for (const Case &c : cases) {
    Side audio(&clock_, 1, 2, true);
    ASSERT_EQ(audio.rtp_sender.RegisterPayload(c.name, c.payload_type, c.sampling_rate), 0)
        << c.name;
    ASSERT_EQ(audio.rtp_sender.SetSendPayloadType(c.payload_type), 0) << c.name;
    audio.sender.SetSending(true);
    uint32_t rtp_time[2];
    for (uint32_t &time : rtp_time) {
      ASSERT_EQ(audio.sender.SendRTCP(kRtcpReport), 0) << c.name;
      const std::vector<uint8_t> &sr = audio.transport.packets.back();
      ASSERT_EQ(sr[1], 200) << c.name;
      time = LoadBigEndian32(&sr[16]);
      fake_clock_.AdvanceTimeMillis(1000);
    }
    EXPECT_NEAR(rtp_time[1] - rtp_time[0], c.rtp_units_per_second, 1) << c.name;
  }
}

TEST_F(RtcpTest, KnownSendersExpireAndByeNamesOnlyTheFirst) {
  Compound rr;
  rr.Header(0, 201, 1).U32(kSsrcA);
  Compound pli;
  pli.Header(1, 206, 2).U32(kSsrcA).U32(kSsrcB);
  Deliver(b_, rr.bytes);
  EXPECT_TRUE(Deliver(b_, pli.bytes).flags & kRtcpInfoPli);
  fake_clock_.AdvanceTimeMillis(6001);
  Deliver(b_, Compound().Header(0, 201, 1).U32(0x1234).bytes); // the sweep runs
  EXPECT_FALSE(Deliver(b_, pli.bytes).flags & kRtcpInfoPli);
  Deliver(b_, rr.bytes);
  EXPECT_TRUE(Deliver(b_, pli.bytes).flags & kRtcpInfoPli);

  Compound bye;
  Deliver(b_, Compound().Header(0, 201, 1).U32(0x1111).bytes);
  bye.Header(3, 203, 3).U32(kSsrcA).U32(0x1111).U32(0x2222);
  Deliver(b_, bye.bytes);
  EXPECT_FALSE(b_.receiver.KnowsSender(kSsrcA));
  EXPECT_TRUE(b_.receiver.KnowsSender(0x1111));
}

// RFC 3550 asks that every packet of a compound be handled: a NACK after a REMB is.
TEST_F(RtcpTest, PacketsAfterARembAreHandled) {
  Compound compound;
  compound.Header(0, 200, 6).U32(kSsrcA).U32(1).U32(2).U32(3).U32(4).U32(5);
  compound.Header(15, 206, 4).U32(kSsrcA).U32(0).U32(0x52454D42).U8(1).U8(0x0C).U16(0x3500);
  compound.Header(1, 205, 3).U32(kSsrcA).U32(kSsrcB).U16(77).U16(0);
  const RtcpPacketInformation information = Deliver(b_, compound.bytes);
  ASSERT_TRUE(information.flags & kRtcpInfoRemb);
  EXPECT_EQ(information.remb_bitrate, 0x3500u << 3); // exponent 3, mantissa 0x3500
  ASSERT_TRUE(information.flags & kRtcpInfoNack);
  EXPECT_EQ(information.nack_list[0], 77);
}

TEST_F(RtcpTest, MalformedCompounds) {
  const std::vector<uint8_t> rr = Compound().Header(0, 201, 1).U32(kSsrcA).bytes;
  const std::vector<uint8_t> pli = Compound().Header(1, 206, 2).U32(kSsrcA).U32(kSsrcB).bytes;
  auto join = [](std::vector<uint8_t> first, const std::vector<uint8_t> &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  struct Case {
    const char *name;
    std::vector<uint8_t> packet;
    int32_t result;
    uint32_t flags;
  } cases[] = {
      {"3 bytes", {0x80, 201, 0}, -1, 0},
      {"version 1", {0x40, 201, 0, 1, 0, 0, 0, 0}, -1, 0},
      {"first length 0x3FFF", {0x80, 201, 0x3F, 0xFF, 0, 0, 0, 0}, -1, 0},
      {"first length past the end", {0x80, 201, 0, 5, 0, 0, 0, 0}, 0, 0},
      {"RR shorter than 8 bytes skipped, the next handled", join({0x80, 201, 0, 0}, join(rr, pli)),
       0, kRtcpInfoReceiverReport | kRtcpInfoPli},
      {"more blocks counted than present",
       Compound()
           .Header(2, 201, 7)
           .U32(kSsrcA)
           .U32(kSsrcB)
           .U32(0)
           .U32(1)
           .U32(0)
           .U32(0)
           .U32(0)
           .bytes,
       0, kRtcpInfoReceiverReport},
      {"SR too short", Compound().Header(0, 200, 3).U32(kSsrcA).U32(0).U32(0).bytes, 0, 0},
      {"NACK item cut", join(rr, Compound().Header(1, 205, 3).U32(kSsrcA).U32(kSsrcB).U16(5).bytes),
       0, kRtcpInfoReceiverReport},
      {"APP shorter than 12 bytes", Compound().Header(1, 204, 1).U32(kSsrcA).bytes, 0, 0},
      {"RPSI of 36 bytes",
       join(rr, Compound()
                    .Header(3, 206, 11)
                    .U32(kSsrcA)
                    .U32(kSsrcB)
                    .U32(0)
                    .U32(0)
                    .U32(0)
                    .U32(0)
                    .U32(0)
                    .U32(0)
                    .U32(0)
                    .U32(0)
                    .U32(0)
                    .bytes),
       0, kRtcpInfoReceiverReport},
      {"RPSI padding beyond its bits",
       join(rr, Compound().Header(3, 206, 3).U32(kSsrcA).U32(kSsrcB).U8(40).U8(1).U16(0).bytes), 0,
       kRtcpInfoReceiverReport},
      {"SDES with a bad CNAME character ends the packet",
       join(Compound().Header(1, 202, 2).U32(kSsrcA).U8(1).U8(1).U8('%').U8(0).bytes, pli), 0,
       kRtcpInfoPli},
      {"unknown packet type skipped", join(Compound().Header(0, 210, 1).U32(0).bytes, pli), 0,
       kRtcpInfoPli},
      {"second packet with a bad version ends the walk",
       join(rr, {0x40, 206, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}), 0, kRtcpInfoReceiverReport},
  };
  for (const Case &c : cases) {
    RtcpPacketInformation information;
    information.flags = 0x80000000; // untouched on -1
    fake_clock_.AdvanceTimeMillis(1);
    EXPECT_EQ(
        b_.receiver.IncomingRTCPPacket(c.packet.data(), c.packet.size(), &information, NowMs()),
        c.result)
        << c.name;
    EXPECT_EQ(information.flags & ~0x80000000u, c.flags) << c.name;
    if (c.result != 0) {
      EXPECT_EQ(information.flags, 0x80000000u) << c.name;
    }
  }
}

// The delivered-packet spacing estimator on scripted report blocks, each quoting a sender report
// so that a round-trip time is computed; the values follow the estimator's steps by hand.
TEST_F(RtcpTest, DeliveredPacketSpacing) {
  a_.sender.SetSending(true);
  struct Step {
    int advance_ms;
    uint32_t extended_highest;
    uint32_t cumulative_lost;
    int32_t spacing;
  } steps[] = {
      {0, 1000, 0, 0},     // first report: w 1200, F 60, I 20
      {1000, 1050, 0, 20}, // E 50: w 1100, F 55, I 20, m 20
      {1000, 1050, 0, 30}, // E 0: I + 10
      {1000, 1060, 0, 26}, // E 10: w 1050, F 32.5, I 26, m 100
      {10000, 1061, 5, 0}, // a long silence with loss: reset
      {1000, 1161, 5, 10}, // E 100: I 21 > m 10 + 10, so m
  };
  for (const Step &step : steps) {
    fake_clock_.AdvanceTimeMillis(step.advance_ms);
    a_.transport.packets.clear();
    ASSERT_EQ(a_.sender.SendRTCP(kRtcpReport), 0);
    const std::vector<uint8_t> &sr = a_.transport.packets.back();
    const uint32_t lsr = NtpCompact(LoadBigEndian32(&sr[8]), LoadBigEndian32(&sr[12]));
    Compound rr;
    rr.Header(1, 201, 7).U32(kSsrcB).U32(kSsrcA).U32(step.cumulative_lost);
    rr.U32(step.extended_highest).U32(0).U32(lsr).U32(0);
    const RtcpPacketInformation information = Deliver(a_, rr.bytes);
    ASSERT_GE(information.rtt_ms, 1) << step.extended_highest;
    EXPECT_EQ(a_.receiver.DeliveredPacketSpacingMs(), step.spacing) << step.extended_highest;
  }
}

} // namespace
} // namespace webrtc
