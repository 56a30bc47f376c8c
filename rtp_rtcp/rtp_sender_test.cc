// The RTP sender with its DTMF sender, SSRC database and rate meters, on the fake clock.
#include "rtp_rtcp/rtp_sender.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "base/real_time_clock.h"
#include "rtp_rtcp/bitrate_meter.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/ssrc_database.h"
#include "testing/fake_clock.h"

namespace webrtc {
namespace {

// Keeps what it is given; refuses when told to.
class RecordingTransport : public Transport {
public:
  int SendPacket(int, const void *data, int length) override {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    // Recorded before the refusal is decided, so a refused packet still shows up in `packets`.
    packets.emplace_back(bytes, bytes + length);
    return refuse ? -1 : length;
  }
  int SendRTCPPacket(int, const void *, int) override { return -1; }

  std::vector<std::vector<uint8_t>> packets;
  bool refuse = false;
};

class RtpSenderTest : public ::testing::Test {
protected:
  // A 160-byte payload stands for 20 ms at 8 kHz with one byte per sample, which is why the tests
  // step timestamps by 160. The optional extension carries one 32-bit word.
  std::vector<uint8_t> AudioPacket(uint16_t sequence, uint32_t timestamp, bool extension = false) {
    RtpPacketSpec spec;
    spec.payload_type = 0;
    spec.sequence_number = sequence;
    spec.timestamp = timestamp;
    spec.extension = extension;
    spec.extension_bytes = extension ? std::vector<uint8_t>{1, 2, 3, 4} : std::vector<uint8_t>();
    spec.payload.assign(160, 0xD5);
    return BuildRtpPacket(spec);
  }

  // Declared ahead of clock_, so it is constructed before it and destroyed after it.
  talk_base::ScopedFakeClock fake_clock_;
  RealTimeClock clock_{1700000000ll * 1000000};
  RecordingTransport transport_;
};

TEST_F(RtpSenderTest, PayloadRegistration) {
  RTPSender audio(1, true, &clock_);
  RTPSender video(2, false, &clock_);
  // The rows run in order on two shared senders, and some depend on earlier ones: "PCMU" must hold
  // type 0 before the repeat and the two conflicts on that type mean anything, and type 120 must
  // be VP8 before H264 is refused there.
  struct Case {
    const char *name;
    RTPSender &sender;
    const char *payload_name;
    int8_t payload_type;
    uint32_t frequency;
    int32_t result;
  } cases[] = {
      {"audio PCMU", audio, "PCMU", 0, 8000, 0},
      {"audio same again", audio, "pcmu", 0, 8000, 0},
      {"audio same name, other frequency", audio, "PCMU", 0, 16000, -1},
      {"audio other name", audio, "PCMA", 0, 8000, -1},
      {"audio comfort noise", audio, "CN", 13, 8000, -1},
      {"audio telephone events", audio, "telephone-event", 97, 8000, -1},
      {"audio G.722", audio, "G722", 9, 16000, 0},
      {"audio null name", audio, nullptr, 10, 8000, -1},
      {"video VP8 with a suffix", video, "VP8-ext", 120, 1, 0},
      {"video H264", video, "H264", 122, 90000, 0},
      {"video other name, same type", video, "H264", 120, 90000, -1},
      {"video unknown codec", video, "MP4V", 100, 90000, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.sender.RegisterPayload(c.payload_name, c.payload_type, c.frequency), c.result)
        << c.name;

  EXPECT_EQ(audio.SetSendPayloadType(9), 0);
  EXPECT_EQ(audio.RtpClockRate(), 8000u); // G.722's RTP clock
  // RED reports success, yet type 9 stays selected, as the next check shows.
  EXPECT_EQ(audio.SetSendPayloadType(127), 0);
  EXPECT_EQ(audio.SendPayloadType(), 9);
  // Type 8 was never registered, so it cannot be selected.
  EXPECT_EQ(audio.SetSendPayloadType(8), -1);
  EXPECT_EQ(video.SetSendPayloadType(120), 0);
  // The VP8 row passed a frequency of 1; video keeps 90000 regardless.
  EXPECT_EQ(video.RtpClockRate(), 90000u);
}

TEST_F(RtpSenderTest, SendToNetworkStampsCountsAndReportsTransportFailure) {
  RTPSender sender(1, true, &clock_);
  const std::vector<uint8_t> packet = AudioPacket(5, 160);
  // This send returns -1 for want of a transport but is still part of the totals checked below.
  EXPECT_EQ(sender.SendToNetwork(packet.data(), packet.size()), -1); // no transport
  sender.RegisterTransport(&transport_);
  EXPECT_EQ(sender.SendToNetwork(packet.data(), packet.size()), 0);
  transport_.refuse = true;
  EXPECT_EQ(sender.SendToNetwork(packet.data(), packet.size()), -1);
  // The extension adds 8 bytes to the packet, a 4-byte header and one word, which must not be
  // counted as payload.
  const std::vector<uint8_t> extended = AudioPacket(6, 320, true);
  transport_.refuse = false;
  EXPECT_EQ(sender.SendToNetwork(extended.data(), extended.size()), 0);
  // Failed sends still count, so that the report counters keep their meaning.
  EXPECT_EQ(sender.PacketCount(), 4u);
  // Four calls of 160 payload bytes each: one without a transport, one accepted, one refused and
  // one with an extension.
  EXPECT_EQ(sender.PayloadByteCount(), 4u * 160);
  // Three and not four, because the first call had no transport to record it.
  ASSERT_EQ(transport_.packets.size(), 3u);
  EXPECT_EQ(LoadBigEndian32(&transport_.packets[0][8]), sender.SSRC());
  sender.ResetCounters();
  EXPECT_EQ(sender.PacketCount(), 0u);
}

TEST_F(RtpSenderTest, StoppingDrawsANewSsrc) {
  RTPSender sender(1, false, &clock_);
  sender.SetSendingStatus(true);
  const uint32_t first = sender.SSRC();
  // Repeating the current status must leave the SSRC alone; the change belongs to the step from
  // sending to stopped.
  sender.SetSendingStatus(true);
  EXPECT_EQ(sender.SSRC(), first);
  sender.SetSendingStatus(false);
  EXPECT_NE(sender.SSRC(), first);
}

TEST_F(RtpSenderTest, NackResendsFromTheStoreWithItsSpacing) {
  RTPSender sender(1, false, &clock_);
  sender.RegisterTransport(&transport_);
  // 900 packets overfill the 800-packet store by 100, so the first 100 are pushed out. The numbers
  // start at 65000 and pass from 65535 to 0 at n = 536, which makes the lookup work across the
  // wrap as well.
  for (int n = 0; n < 900; ++n) {
    const uint16_t sequence = static_cast<uint16_t>(65000 + n);
    RtpPacketSpec spec;
    spec.payload_type = 120;
    spec.sequence_number = sequence;
    spec.payload.assign(100, static_cast<uint8_t>(sequence));
    const std::vector<uint8_t> packet = BuildRtpPacket(spec);
    sender.SendToNetwork(packet.data(), packet.size());
  }
  // Drops the first sendings, so that what is recorded from here on is re-sends.
  transport_.packets.clear();
  // 65000 + 899 is the newest, numbered across the wrap; 800 back is the oldest kept.
  const uint16_t newest = static_cast<uint16_t>(65000 + 899);
  // The newest number is 65899 - 65536 = 363. Going back 799 gives 65100, the oldest packet still
  // stored, and going back 800 gives 65099, which has just been pushed out and must come back as
  // -1.
  const uint16_t list[] = {newest, static_cast<uint16_t>(newest - 799),
                           static_cast<uint16_t>(newest - 800), static_cast<uint16_t>(newest - 3)};
  int32_t results[4];
  // Each packet is a 12-byte header and 100 bytes of payload, and the returned total counts both.
  EXPECT_EQ(sender.OnReceivedNack(4, list, 100, results), 3 * 112);
  EXPECT_EQ(std::vector<int32_t>(results, results + 4), std::vector<int32_t>({1, 1, -1, 1}));
  ASSERT_EQ(transport_.packets.size(), 3u);
  EXPECT_EQ(LoadBigEndian16(&transport_.packets[1][2]), static_cast<uint16_t>(newest - 799));
  // The stored copy already carries the sender's SSRC, since stamping comes before storing.
  EXPECT_EQ(LoadBigEndian32(&transport_.packets[1][8]), sender.SSRC());
  EXPECT_EQ(sender.ResentPacketCount(), 3u);

  // Without results the spacing is rtt + 300 ms: 400 ms here.
  struct Step {
    int advance_ms;
    int32_t bytes;
  } steps[] = {{250, 0}, {149, 0}, {2, 112}};
  // The times add up from the re-send above: 250 and 399 ms are under 400 and send nothing, 401 ms
  // is enough. Attempts that are held back do not restart the spacing, otherwise the last step
  // would fail after only 2 ms.
  for (const Step &step : steps) {
    fake_clock_.AdvanceTimeMillis(step.advance_ms);
    EXPECT_EQ(sender.OnReceivedNack(1, list, 100), step.bytes) << step.advance_ms;
  }
  // With results, 20 ms.
  fake_clock_.AdvanceTimeMillis(21);
  // 21 ms have passed since the re-send at 401 ms. That would be too soon under the 400 ms rule,
  // so this shows that passing `results` selects the shorter spacing.
  EXPECT_EQ(sender.OnReceivedNack(1, list, 100, results), 112);

  RTPSender audio(2, true, &clock_);
  EXPECT_EQ(audio.OnReceivedNack(1, list, 100, results), -1);
  // The call before left 1 here; the audio sender clears the array before it returns -1.
  EXPECT_EQ(results[0], 0);
}

// A queued event replaces the audio packets of its duration, in RFC 4733 packets the audio
// receiver reads back.
TEST_F(RtpSenderTest, TelephoneEventsReplaceAudioPackets) {
  RTPSender sender(1, true, &clock_);
  sender.RegisterTransport(&transport_);
  ASSERT_EQ(sender.RegisterPayload("PCMU", 0, 8000), 0);
  ASSERT_EQ(sender.SetSendPayloadType(0), 0);
  // Both events are queued before any audio is sent, so the second has to wait for the first to
  // end and for the gap after it.
  ASSERT_EQ(sender.SendTelephoneEvent(5, 100, 10), 0);
  ASSERT_EQ(sender.SendTelephoneEvent(7, 40, 10), 0);
  uint16_t sequence = 1;
  uint32_t timestamp = 1600;
  // Wall time and RTP time advance together, 20 ms and 160 units per packet. The gap between
  // events is measured on the wall clock and an event's duration in RTP units, so the expected
  // table holds only while the two stay in step.
  for (int i = 0; i < 20; ++i, ++sequence, timestamp += 160) {
    const std::vector<uint8_t> packet = AudioPacket(sequence, timestamp);
    fake_clock_.AdvanceTimeMillis(20);
    sender.SendToNetwork(packet.data(), packet.size());
  }
  struct Expected {
    uint8_t payload_type;
    bool marker;
    uint32_t timestamp;
    uint8_t event;
    bool end;
    uint16_t duration;
  };
  // 100 ms at 8 kHz is 800 units: the packet at offset 800 is the first end, two repeats follow.
  // The next event waits until 100 ms after the last end.
  const std::vector<Expected> expected = {
      {97, true, 1600, 5, false, 800},  {97, false, 1600, 5, false, 800},
      {97, false, 1600, 5, false, 800}, {97, false, 1600, 5, false, 800},
      {97, false, 1600, 5, false, 800}, {97, false, 1600, 5, true, 800},
      {97, false, 1600, 5, true, 800},  {97, false, 1600, 5, true, 800},
      {0, false, 2880, 0, false, 0},    {0, false, 3040, 0, false, 0},
      {0, false, 3200, 0, false, 0},    {0, false, 3360, 0, false, 0},
      {0, false, 3520, 0, false, 0},    {97, true, 3680, 7, false, 320},
      {97, false, 3680, 7, false, 320}, {97, false, 3680, 7, true, 320},
      {97, false, 3680, 7, true, 320},  {97, false, 3680, 7, true, 320},
      {0, false, 4480, 0, false, 0},    {0, false, 4640, 0, false, 0},
  };
  // Nothing is dropped in this run: the timestamps rise steadily, so no packet falls before an
  // event's start, and 20 packets in give 20 out.
  ASSERT_EQ(transport_.packets.size(), expected.size());
  // The receiver has both payload types registered, so it can recognise type 97 as events and not
  // as audio.
  RTPReceiver receiver(true, &clock_);
  receiver.AddReceivePayload("PCMU", 0, 8000, 1, 64000);
  receiver.AddReceivePayload("telephone-event", 97, 8000, 1, 0);
  std::set<uint16_t> sequence_numbers;
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::vector<uint8_t> &packet = transport_.packets[i];
    WebRtcRTPHeader header;
    ASSERT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header)) << i;
    sequence_numbers.insert(header.sequence_number);
    EXPECT_EQ(header.payload_type, expected[i].payload_type) << i;
    EXPECT_EQ(header.marker_bit, expected[i].marker ? 1 : 0) << i;
    // Audio rows are checked for payload type and marker alone; their timestamps in the table show
    // where they fall.
    if (expected[i].payload_type != 97)
      continue;
    // Packets of one event share the timestamp of its start, so the second event shows 3680
    // throughout: its first packet is number 13, at 1600 + 13 * 160.
    EXPECT_EQ(header.timestamp, expected[i].timestamp) << i;
    ASSERT_EQ(packet.size(), 16u) << i;
    EXPECT_EQ(packet[12], expected[i].event) << i;
    EXPECT_EQ((packet[13] & 0x80) != 0, expected[i].end) << i;
    // In RFC 4733 the low six bits are the volume; the end bit sits above them in the same byte.
    EXPECT_EQ(packet[13] & 0x3F, 10) << i;
    EXPECT_EQ(LoadBigEndian16(&packet[14]), expected[i].duration) << i;
    bool ssrc_changed = false;
    bool payload_changed = false;
    const uint8_t *payload = nullptr;
    size_t payload_length = 0;
    EXPECT_EQ(receiver.ReceivePacket(&header, packet.data(), 16, 0, 0, &ssrc_changed,
                                     &payload_changed, &payload, &payload_length),
              0);
    // The receiver takes the event in and passes no audio payload on.
    EXPECT_EQ(payload_length, 0u) << i;
  }
  // Every packet kept its own sequence number.
  EXPECT_EQ(sequence_numbers.size(), expected.size());
}

TEST(RtpSenderDtmfTest, QueueAndDurationLimits) {
  talk_base::ScopedFakeClock fake_clock;
  RTPSenderDtmf dtmf;
  EXPECT_EQ(dtmf.AddEvent(1, 1366, 10), -1);
  EXPECT_EQ(dtmf.AddEvent(1, 1365, 10), 0);
  // Together with the event above these make 21, the most that may wait.
  for (int i = 1; i < 21; ++i)
    ASSERT_EQ(dtmf.AddEvent(1, 100, 10), 0) << i;
  EXPECT_EQ(dtmf.AddEvent(1, 100, 10), -1); // the 22nd

  // 1365 ms is 1365 * 48 = 65520 units at 48 kHz, just inside the 16-bit field, and 1365 * 8 =
  // 10920 at 8 kHz.
  struct Case {
    uint32_t clock_rate;
    uint16_t units;
  } cases[] = {{48000, 65520}, {8000, 10920}};
  for (const Case &c : cases) {
    // A fresh sender for each rate starts with an empty queue and no event in progress.
    RTPSenderDtmf one;
    ASSERT_EQ(one.AddEvent(3, 1365, 0), 0);
    uint8_t packet[16] = {};
    uint32_t start = 0;
    bool marker = false;
    size_t length = 0;
    // The event starts at this packet, so 1000 becomes its start timestamp.
    ASSERT_TRUE(one.NextPacket(1000, c.clock_rate, &start, &marker, packet, &length));
    EXPECT_EQ(LoadBigEndian16(packet + 14), c.units) << c.clock_rate;
    // An audio packet from before the event's start is dropped.
    EXPECT_TRUE(one.NextPacket(900, c.clock_rate, &start, &marker, packet, &length));
    // 900 lies 100 units before the start. The call still returns true, and the zero length is
    // what tells the caller to send nothing.
    EXPECT_EQ(length, 0u);
  }
}

TEST(BitrateMeterTest, Windows) {
  BitrateMeter meter;
  meter.Update(1000);
  meter.Process(50000); // the first interval is over 10 s: dropped
  EXPECT_EQ(meter.BitRate(), 0u);
  // This call must not close the interval: the first step counts from 50000, and 10 packets in 200
  // ms give 50/s. Counted from 50100 they would give 100/s.
  meter.Process(50100); // 100 ms is too short
  struct Step {
    uint32_t now_ms;
    int packets;
    uint32_t packet_rate;
    uint32_t bit_rate;
  } steps[] = {
      {50200, 10, 50, 40000},
      {50400, 10, 50, 40000},
      // 20 packets in 400 ms give 50/s too; 40 in 200 ms give 200/s, weighted by length.
      {50800, 20, 50, 40000},
      {51000, 40, (50 * 200 + 50 * 200 + 50 * 400 + 200 * 200) / 1000,
       (40000 * 800 + 160000 * 200) / 1000},
  };
  for (const Step &step : steps) {
    for (int i = 0; i < step.packets; ++i)
      meter.Update(100);
    // The packets are added first, so they belong to the interval this call closes.
    meter.Process(step.now_ms);
    EXPECT_EQ(meter.PacketRate(), step.packet_rate) << step.now_ms;
    EXPECT_EQ(meter.BitRate(), step.bit_rate) << step.now_ms;
  }
}

TEST(SsrcDatabaseTest, UniqueNeverReservedAndSharedByReference) {
  SSRCDatabase *database = SSRCDatabase::GetSSRCDatabase();
  // The second call returns the same object and takes a second reference, which is why the test
  // ends with two returns.
  EXPECT_EQ(SSRCDatabase::GetSSRCDatabase(), database);
  std::set<uint32_t> drawn;
  // No number is given back during the loop, so a repeated one would fail the insert.
  for (int i = 0; i < 20000; ++i) {
    const uint32_t ssrc = database->CreateSSRC();
    EXPECT_NE(ssrc, 0u);
    EXPECT_NE(ssrc, 0xFFFFFFFFu);
    EXPECT_TRUE(drawn.insert(ssrc).second) << ssrc;
  }
  for (uint32_t ssrc : drawn)
    database->ReturnSSRC(ssrc);
  SSRCDatabase::ReturnSSRCDatabase();
  SSRCDatabase::ReturnSSRCDatabase();
}

} // namespace
} // namespace webrtc
