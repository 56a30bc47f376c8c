/*
 * Feeds RTP packets built in memory to an RTPReceiver on a fake clock and checks what it counts,
 * reports, delivers and refuses. Packet describes a packet; Receive serialises it, parses its
 * header and passes both to ReceivePacket at the current fake time, leaving the outcome in the
 * fixture's members until the next call. Time moves when a test advances the fake clock, so the
 * test sets each arrival gap. Payload types must be registered before their packets arrive: the
 * fixture's constructor does so, and tests that reset the receiver register again.
 */
#include "rtp_rtcp/rtp_receiver.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "base/real_time_clock.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/fake_clock.h"

namespace webrtc {
namespace {

constexpr uint8_t kVp8 = 120;
constexpr uint8_t kPcmu = 0;

// A receiver on the fake process clock; the wall clock starts on a whole second.
class RtpReceiverTest : public ::testing::Test {
protected:
  // The audio flag picks both the receiver's kind and its registered types, so a video fixture
  // knows only type 120 and an audio one only types 0 and 106.
  explicit RtpReceiverTest(bool audio = false) : receiver_(audio, &clock_) {
    if (audio) {
      receiver_.AddReceivePayload("PCMU", kPcmu, 8000, 1, 64000);
      receiver_.AddReceivePayload("telephone-event", 106, 8000, 1, 0);
    } else {
      receiver_.AddReceivePayload("VP8", kVp8, 90000, 1, 0);
    }
  }

  // Delivers one packet; the result of ReceivePacket.
  int32_t Receive(const RtpPacketSpec &spec, uint16_t rtt_ms = 0) {
    const std::vector<uint8_t> packet = BuildRtpPacket(spec);
    // A fresh header for each packet: the payload parser does not write every field for every
    // packet, so values from the previous one would otherwise show through.
    header_ = WebRtcRTPHeader();
    // A header that does not parse gives -2, which keeps it apart from the -1 of a packet the
    // receiver itself refuses.
    if (!ParseRtpHeader(packet.data(), packet.size(), &header_))
      return -2;
    bool ssrc_changed = false;
    // Cleared first, so a length of 0 after a refused packet cannot be mistaken for the last
    // delivered one.
    payload_ = nullptr;
    payload_length_ = 0;
    return receiver_.ReceivePacket(&header_, packet.data(), static_cast<uint16_t>(packet.size()),
                                   rtt_ms, NowMs(), &ssrc_changed, &payload_changed_, &payload_,
                                   &payload_length_);
  }

  // The VP8 payload starts partition 0 with the low bit of its frame byte set, which makes it a
  // delta frame; with that bit clear it would be a key frame, and three bytes are too short for
  // one. Other types get 160 bytes, 20 ms of PCMU.
  RtpPacketSpec Packet(uint16_t sequence, uint32_t timestamp, uint8_t payload_type = kVp8) {
    RtpPacketSpec spec;
    spec.payload_type = payload_type;
    spec.sequence_number = sequence;
    spec.timestamp = timestamp;
    // A VP8 delta-frame descriptor and one byte of frame.
    spec.payload = payload_type == kVp8 ? std::vector<uint8_t>{0x10, 0x01, 0x00}
                                        : std::vector<uint8_t>(160, 0xFF);
    return spec;
  }

  uint32_t NowMs() { return static_cast<uint32_t>(fake_clock_.TimeNanos() / 1000000); }

  // Members are built in this order and destroyed in reverse: the fake clock must stand before the
  // clock and the receiver that run on it, and clock_ before receiver_, which takes its address.
  talk_base::ScopedFakeClock fake_clock_;
  RealTimeClock clock_{1700000000ll * 1000000};
  RTPReceiver receiver_;
  WebRtcRTPHeader header_;
  const uint8_t *payload_ = nullptr;
  size_t payload_length_ = 0;
  bool payload_changed_ = false;
};

// TEST_F builds a fixture without arguments, so audio tests need a class of their own to pass the
// flag.
class AudioRtpReceiverTest : public RtpReceiverTest {
protected:
  AudioRtpReceiverTest() : RtpReceiverTest(true) {}
};

TEST_F(RtpReceiverTest, PaddingOnlyPacketChangesNothing) {
  RtpPacketSpec spec = Packet(7, 0);
  spec.payload.clear();
  spec.padding = 4;
  EXPECT_EQ(Receive(spec), 0);
  EXPECT_EQ(payload_length_, 0u);
  ReceiveReportFigures figures;
  // No report can be made before a packet has been counted, so -1 here shows that the padding did
  // not start the statistics.
  EXPECT_EQ(receiver_.ReportFigures(&figures), -1);
  EXPECT_EQ(receiver_.ReceivedPackets(), 0u);
}

TEST_F(RtpReceiverTest, RefusesImpossibleLengthsAndUnknownTypesWithoutCounting) {
  RtpPacketSpec padded = Packet(7, 0);
  padded.payload.clear();
  padded.padding = 4;
  std::vector<uint8_t> packet = BuildRtpPacket(padded);
  // The last byte of a padded packet holds its padding length.
  packet.back() = 200; // padding longer than the packet
  WebRtcRTPHeader header;
  // The header alone still parses, so the refusal has to come from ReceivePacket. The call is made
  // directly because Receive would build the packet anew and lose the altered byte.
  ASSERT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header));
  bool ssrc_changed = false;
  bool payload_changed = false;
  const uint8_t *payload = nullptr;
  size_t payload_length = 0;
  EXPECT_EQ(receiver_.ReceivePacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0,
                                    0, &ssrc_changed, &payload_changed, &payload, &payload_length),
            -1);
  // Type 99 was not registered.
  EXPECT_EQ(Receive(Packet(8, 0, 99)), -1);
  EXPECT_EQ(receiver_.ReceivedPackets(), 0u);
}

TEST_F(RtpReceiverTest, SequenceCyclesAcrossTheWrap) {
  for (uint16_t sequence : {65534, 65535, 0, 1})
    ASSERT_EQ(Receive(Packet(sequence, sequence * 3000u)), 0) << sequence;
  ReceiveReportFigures figures;
  ASSERT_EQ(receiver_.ReportFigures(&figures), 0);
  // One wrap in the upper half and number 1 in the lower. From 65534 to 0x10001 (65537) is 4
  // numbers, all of them received.
  EXPECT_EQ(figures.extended_highest_sequence, 0x00010001u);
  EXPECT_EQ(figures.cumulative_lost, 0);
  EXPECT_EQ(figures.fraction_lost, 0);
}

TEST_F(RtpReceiverTest, FractionLostOverOneInterval) {
  // 100 expected, 10 of them (21..30) lost.
  for (uint16_t sequence = 1; sequence <= 100; ++sequence) {
    // The gap lies inside the run: 1 and 100 both arrive, so the base and the highest number span
    // the full 100.
    if (sequence > 20 && sequence <= 30)
      continue;
    ASSERT_EQ(Receive(Packet(sequence, sequence * 3000u)), 0);
  }
  ReceiveReportFigures figures;
  ASSERT_EQ(receiver_.ReportFigures(&figures), 0);
  // 25.5, cut down to a whole number.
  EXPECT_EQ(figures.fraction_lost, 25); // 255 * 10 / 100
  EXPECT_EQ(figures.cumulative_lost, 10);
  EXPECT_EQ(figures.extended_highest_sequence, 100u);
}

// RFC 3550 A.3 and A.8 computed directly on one arrival script that runs across the sequence
// wrap, loses packets and has jittery arrivals; two report intervals.
TEST_F(RtpReceiverTest, StatisticsAgreeWithADirectComputation) {
  struct Arrival {
    uint16_t sequence;
    int arrival_ms; // after the start
  };
  std::vector<std::vector<Arrival>> intervals(2);
  int ms = 0;
  // The number wraps to 0 at n = 36, inside the first interval, and ends at 83.
  uint16_t sequence = 65500;
  // A fixed seed makes the arrival times repeat from run to run.
  std::srand(7);
  for (int n = 0; n < 120; ++n, ++sequence) {
    // Steps of 33 ms with at most 24 ms of jitter keep arrivals in sending order, at least 9 ms
    // apart, so the clock is never moved backwards.
    ms += 33;
    // Loses 5, 22, 39, 56, 60 and 61 of the first 70 packets and 73, 90 and 107 of the other 50.
    // Both intervals begin and end with a received packet, so the highest number seen covers every
    // loss before it.
    if (n % 17 == 5 || n == 60 || n == 61)
      continue; // lost
    intervals[n < 70 ? 0 : 1].push_back({sequence, ms + std::rand() % 25});
  }

  const uint16_t first = intervals[0].front().sequence;
  double jitter = 0;
  int previous_transit_units = 0;
  bool have_previous = false;
  // One before the first number, so that the first packet itself counts as expected: 65569 - 65499
  // = 70.
  uint32_t extended_max_prior = first - 1u;
  int64_t cumulative_lost = 0;
  int last_arrival = 0;
  for (const std::vector<Arrival> &interval : intervals) {
    uint32_t extended_max = 0;
    for (const Arrival &arrival : interval) {
      // The 16-bit difference removes the wrap: number 0 is 0 - 65500 = 36 packets after the
      // first, at timestamp 108000.
      const uint32_t timestamp = (static_cast<uint16_t>(arrival.sequence - first)) * 3000u;
      fake_clock_.AdvanceTimeMillis(arrival.arrival_ms - last_arrival);
      last_arrival = arrival.arrival_ms;
      ASSERT_EQ(Receive(Packet(arrival.sequence, timestamp)), 0);
      // In 90 kHz units. Its offset from true transit time is constant and drops out, since only
      // differences between neighbours are used.
      const int transit = arrival.arrival_ms * 90 - static_cast<int>(timestamp);
      if (have_previous)
        jitter += (std::abs(transit - previous_transit_units) - jitter) / 16;
      previous_transit_units = transit;
      have_previous = true;
      // A number below the first one has passed the wrap; this holds because the script wraps once
      // and is shorter than a full cycle.
      extended_max = (arrival.sequence < first ? 0x10000u : 0u) + arrival.sequence;
    }
    const int64_t expected = extended_max - extended_max_prior;
    const int64_t lost = expected - static_cast<int64_t>(interval.size());
    cumulative_lost += lost;
    extended_max_prior = extended_max;

    ReceiveReportFigures figures;
    // Each call closes an interval: the fraction covers packets since the previous call, 6 * 255 /
    // 70 = 21 and then 3 * 255 / 50 = 15, while the cumulative loss goes on from 6 to 9.
    ASSERT_EQ(receiver_.ReportFigures(&figures), 0);
    EXPECT_EQ(figures.extended_highest_sequence, extended_max);
    EXPECT_EQ(figures.cumulative_lost, cumulative_lost);
    EXPECT_EQ(figures.fraction_lost, lost * 255 / expected);
    // Arrival times in RTP units come from the NTP fraction, truncated: a unit either way.
    EXPECT_NEAR(figures.jitter, jitter, 1.0);
  }
}

TEST_F(RtpReceiverTest, LateOutOfOrderPacketCountsAsRetransmission) {
  for (uint16_t sequence = 100; sequence <= 110; ++sequence) {
    // 20 ms is 1800 units at 90 kHz, so the stream arrives exactly as it is stamped.
    fake_clock_.AdvanceTimeMillis(20);
    ASSERT_EQ(Receive(Packet(sequence, sequence * 1800u), 100), 0);
  }
  struct Case {
    const char *name;
    uint16_t rtt_ms;
    int late_ms;
    bool retransmitted;
  } cases[] = {
      {"500 ms late with rtt 100", 100, 500, true},
      {"just after the last before a round trip is known", 0, 1, false},
      {"500 ms late before a round trip is known", 0, 500, false},
  };
  for (const Case &c : cases) {
    // The counter runs on through the cases, so each one checks only its own increase.
    const uint32_t before = receiver_.RetransmittedPackets();
    fake_clock_.AdvanceTimeMillis(c.late_ms);
    // Packet 100 is stamped 200 ms before packet 110. With a round trip of 0 there is no measure
    // for lateness, and it is not counted however late it comes.
    ASSERT_EQ(Receive(Packet(100, 100 * 1800u), c.rtt_ms), 0) << c.name;
    EXPECT_EQ(receiver_.RetransmittedPackets() - before, c.retransmitted ? 1u : 0u) << c.name;
  }
}

// Told by how far a packet trails the newest in order, against the average round trip: a
// reordering within the path's jitter is no re-send.
TEST_F(RtpReceiverTest, AResendTrailsTheStreamByMoreThanARoundTrip) {
  // One packet per 40 ms frame, 100 to 110.
  for (uint16_t sequence = 100; sequence <= 110; ++sequence) {
    fake_clock_.AdvanceTimeMillis(40);
    ASSERT_EQ(Receive(Packet(sequence, sequence * 3600u)), 0);
  }
  // Lateness is the stamp distance behind packet 110 plus the wait: 107 is three frames or 120 ms
  // back, so a wait of 40 gives 160, under the round trip of 200, and a wait of 90 gives 210, over
  // it. For 109 it is 40 + 5 = 45 against 10.
  struct Case {
    const char *name;
    uint16_t sequence;
    uint32_t wait_ms; // after the newest arrived
    uint16_t round_trip_ms;
    bool resent;
  } cases[] = {
      {"in order", 111, 40, 200, false},
      {"three frames back, within the jitter", 107, 40, 200, false},
      {"three frames back, a round trip late", 107, 90, 200, true},
      {"a copy of the newest, a round trip later", 110, 250, 200, true},
      {"late before a round trip is known", 107, 400, 0, false},
      {"one frame back on a short round trip", 109, 5, 10, true},
  };
  for (const Case &c : cases) {
    const std::vector<uint8_t> packet = BuildRtpPacket(Packet(c.sequence, c.sequence * 3600u));
    WebRtcRTPHeader header;
    ASSERT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header));
    // Only asks, with the wait added to the time passed in. Neither the clock nor the stream
    // advances, so 110 stays the newest for all cases.
    EXPECT_EQ(receiver_.CameByResend(header, c.round_trip_ms, NowMs() + c.wait_ms), c.resent)
        << c.name;
  }
}

// A stream whose first packets arrive out of order: the earliest number becomes the stream's
// base, so the first report counts no loss (not -1) and no retransmission.
TEST_F(RtpReceiverTest, FirstPacketsOutOfOrderAreNeitherLossNorRetransmission) {
  // With 101, 100, 103 the base moves down to 100: four numbers expected, three received, one
  // lost. With 0, 65535, 1 the base becomes 65535, so 1 lies in the next cycle, whereas a stream
  // that really starts at 0 has no cycle added.
  struct Case {
    const char *name;
    std::vector<uint16_t> arrivals;
    uint32_t extended_highest;
    int32_t lost;
  } cases[] = {
      {"first two swapped", {101, 100}, 101, 0},
      {"third first", {102, 100, 101}, 102, 0},
      {"swapped across the wrap", {0, 65535, 1}, 0x10001, 0},
      {"swapped, one lost after", {101, 100, 103}, 103, 1},
      {"in order from 0", {0, 1, 2}, 2, 0},
  };
  for (const Case &c : cases) {
    // Starts each case with no base and no counts.
    receiver_.ResetReceiver();
    receiver_.AddReceivePayload("VP8", kVp8, 90000, 1, 0);
    for (uint16_t sequence : c.arrivals) {
      fake_clock_.AdvanceTimeMillis(1);
      // Counting from 100 in 16 bits keeps timestamps rising over the wrap: 65535, 0 and 1 become
      // 65435, 65436 and 65437 frames.
      ASSERT_EQ(Receive(Packet(sequence, static_cast<uint16_t>(sequence - 100) * 3000u)), 0)
          << c.name;
    }
    ReceiveReportFigures figures;
    ASSERT_EQ(receiver_.ReportFigures(&figures), 0) << c.name;
    EXPECT_EQ(figures.cumulative_lost, c.lost) << c.name;
    EXPECT_EQ(figures.extended_highest_sequence, c.extended_highest) << c.name;
    EXPECT_EQ(receiver_.RetransmittedPackets(), 0u) << c.name;
    EXPECT_EQ(receiver_.ReceivedPackets(), c.arrivals.size()) << c.name;
  }
}

// The timestamp step of an audio stream is converted at its own rate (8 units per ms here, not
// video's 90): a packet 20 ms older than the last, 5 ms after it, with rtt 30 is 25 ms late,
// more than rtt / 3 + 1.
TEST_F(AudioRtpReceiverTest, RetransmissionTestUsesTheStreamRate) {
  for (uint16_t sequence = 10; sequence <= 12; ++sequence) {
    fake_clock_.AdvanceTimeMillis(20);
    ASSERT_EQ(Receive(Packet(sequence, sequence * 160u, kPcmu), 30), 0);
  }
  fake_clock_.AdvanceTimeMillis(5);
  // 160 units are 20 ms at 8 per ms, and 5 + 20 = 25 exceeds 30 / 3 + 1 = 11. At 90 per ms they
  // would be 1 ms, and the sum of 6 would not count.
  ASSERT_EQ(Receive(Packet(11, 11 * 160u, kPcmu), 30), 0);
  EXPECT_EQ(receiver_.RetransmittedPackets(), 1u);
  // Within a third of a longer round trip: a reordered packet, not a retransmission.
  fake_clock_.AdvanceTimeMillis(20);
  ASSERT_EQ(Receive(Packet(14, 14 * 160u, kPcmu), 300), 0);
  fake_clock_.AdvanceTimeMillis(1);
  // 1 + 20 = 21 ms late against 300 / 3 + 1 = 101.
  ASSERT_EQ(Receive(Packet(13, 13 * 160u, kPcmu), 300), 0);
  EXPECT_EQ(receiver_.RetransmittedPackets(), 1u);
}

TEST_F(AudioRtpReceiverTest, RegistrationRules) {
  // The cases share one receiver that already holds PCMU at type 0. Names match without regard to
  // case, and a bit rate of 0 fits the registered 64000. Types 72 and 81 are what RTCP packet
  // types 200 and 209 become when the top bit is read as the RTP marker.
  struct Case {
    const char *name;
    const char *payload_name;
    uint8_t payload_type;
    int32_t frequency;
    uint8_t channels;
    int32_t rate;
    int32_t result;
  } cases[] = {
      {"RTCP-reserved type 72", "PCMA", 72, 8000, 1, 64000, -1},
      {"RTCP-reserved type 81", "PCMA", 81, 8000, 1, 64000, -1},
      {"same type, other name", "PCMA", kPcmu, 8000, 1, 64000, -1},
      {"same type and name, other rate of clock", "pcmu", kPcmu, 16000, 1, 64000, -1},
      {"same type and name, bit rate 0", "pcmu", kPcmu, 8000, 1, 0, 0},
      {"name of 32 characters", "abcdefghijklmnopqrstuvwxyz012345", 100, 8000, 1, 0, -1},
      {"comfort noise at 48 kHz", "CN", 101, 48000, 1, 0, -1},
      {"comfort noise at 16 kHz", "CN", 98, 16000, 1, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(receiver_.AddReceivePayload(c.payload_name, c.payload_type, c.frequency, c.channels,
                                          c.rate),
              c.result)
        << c.name;
  }
  // One codec, one type: PCMU moves from 0 to 110.
  ASSERT_EQ(receiver_.AddReceivePayload("PCMU", 110, 8000, 1, 64000), 0);
  // The old number is unknown once the codec has moved.
  EXPECT_EQ(Receive(Packet(1, 160, kPcmu)), -1);
  EXPECT_EQ(Receive(Packet(2, 320, 110)), 0);
  EXPECT_EQ(payload_length_, 160u);
}

// An audio registration clocks its stream as RTP stamps it and delivers every packet it counts:
// 20 ms packets arriving every 20 ms show no jitter. Several channels of a codec whose payloads
// the parser cannot deliver are refused at registration, so their packets count nowhere.
TEST_F(AudioRtpReceiverTest, RegisteredAudioIsClockedAndDeliveredAsRtpStampsIt) {
  // The step follows the RTP clock, not the sampling rate: G.722 is stamped at 8000 Hz, 160 per 20
  // ms, and opus-uwb at 48000 Hz, 960. Clocking G.722 at 16000 would expect 320 and show up as
  // jitter.
  struct Case {
    const char *name;
    const char *payload_name;
    uint8_t payload_type;
    int32_t frequency;
    uint8_t channels;
    uint32_t timestamp_step; // per 20 ms
    bool registered;
  } cases[] = {
      {"PCMU", "PCMU", kPcmu, 8000, 1, 160, true},
      {"G.722 at its sampling rate", "G722", 9, 16000, 1, 160, true},
      {"opus-uwb at 32000 Hz", "opus-uwb", 69, 32000, 1, 960, true},
      {"Opus as RFC 7587 describes it", "opus", 111, 48000, 2, 960, true},
      {"stereo G.722", "G722", 119, 16000, 2, 160, false},
      {"stereo L16", "L16", 11, 16000, 2, 320, false},
  };
  for (const Case &c : cases) {
    // Without this the refused cases would still see the packets counted for the case before.
    receiver_.ResetReceiver();
    ASSERT_EQ(
        receiver_.AddReceivePayload(c.payload_name, c.payload_type, c.frequency, c.channels, 0),
        c.registered ? 0 : -1)
        << c.name;
    for (uint16_t sequence = 0; sequence < 50; ++sequence) {
      fake_clock_.AdvanceTimeMillis(20);
      const int32_t result = Receive(Packet(sequence, sequence * c.timestamp_step, c.payload_type));
      ASSERT_EQ(result, c.registered ? 0 : -1) << c.name;
      EXPECT_EQ(payload_length_, c.registered ? 160u : 0u) << c.name;
    }
    ReceiveReportFigures figures;
    ASSERT_EQ(receiver_.ReportFigures(&figures), c.registered ? 0 : -1) << c.name;
    EXPECT_EQ(receiver_.ReceivedPackets(), c.registered ? 50u : 0u) << c.name;
    if (c.registered) {
      EXPECT_LE(figures.jitter, 1u) << c.name;
    }
  }
}

TEST_F(RtpReceiverTest, VideoRegistryTakesOnlyH264AndVp8) {
  EXPECT_EQ(receiver_.AddReceivePayload("ULPFEC", 100, 90000, 1, 0), -1);
  EXPECT_EQ(receiver_.AddReceivePayload("H264", 122, 90000, 1, 0), 0);
  EXPECT_EQ(receiver_.AddReceivePayload("vp8", kVp8, 90000, 1, 0), 0);
  // H264 may be registered, but not on a type that VP8 already holds.
  EXPECT_EQ(receiver_.AddReceivePayload("H264", kVp8, 90000, 1, 0), -1);
}

TEST_F(AudioRtpReceiverTest, TelephoneEventsAreConsumedNotDelivered) {
  RtpPacketSpec event = Packet(5, 800, 106);
  // An RFC 4733 event: number 5, volume 10, duration 0x0140 = 320 units.
  event.payload = {5, 0x0A, 0x01, 0x40};
  // Makes PCMU the current codec first, so a change caused by the event would be visible
  // afterwards.
  ASSERT_EQ(Receive(Packet(4, 640, kPcmu)), 0);
  ASSERT_EQ(Receive(event), 0);
  EXPECT_EQ(payload_length_, 0u);
  EXPECT_FALSE(payload_changed_);
  ASSERT_EQ(Receive(Packet(6, 960, kPcmu)), 0);
  EXPECT_FALSE(payload_changed_); // the event left the cached codec alone
  EXPECT_EQ(payload_length_, 160u);
}

} // namespace
} // namespace webrtc
