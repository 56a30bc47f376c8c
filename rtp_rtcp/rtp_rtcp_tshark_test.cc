// tshark, an independent RTP/RTCP dissector, reads what our writers, senders and RTCP sender put
// on the wire: no malformed packet or error, and the dissected fields equal what went in.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/real_time_clock.h"
#include "base/thread.h"
#include "base/tick_time.h"
#include "rtp_rtcp/rtcp_receiver.h"
#include "rtp_rtcp/rtcp_sender.h"
#include "rtp_rtcp/rtp_packet_builder.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "rtp_rtcp/rtp_rtcp_test_support.h"
#include "rtp_rtcp/rtp_sender.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/rtp_writer_audio.h"
#include "rtp_rtcp/rtp_writer_video.h"
#include "rtp_rtcp/udp_capture_file.h"
#include "testing/encoded_streams.h"
#include "testing/fake_clock.h"
#include "testing/ffmpeg_tool.h"
#include "testing/simulated_link.h"
#include "testing/temp_folder.h"
#include "testing/tshark.h"

namespace webrtc {
namespace {

using testing_media::AccessUnits;
using testing_media::IvfFrames;
using testing_media::ReadFileBytes;

constexpr uint16_t kRtpPort = 5004;
constexpr uint16_t kRtcpPort = 5005;
// Dynamic payload types say nothing of their codec, so each is mapped here by number. The
// aggregator joins repeated values of one field with ';', which the tests split again, and with
// the heuristic off only the mapped ports count as RTP.
const char kDecodeAs[] = "-d udp.port==5004,rtp -d udp.port==5005,rtcp -d rtp.pt==122,h264 "
                         "-d rtp.pt==120,vp8 -d rtp.pt==97,rtpevent -d rtp.pt==127,rtp_rfc2198 "
                         "-E 'aggregator=;' -o rtp.heuristic_rtp:FALSE";

using talk_base::TsharkSplit;

// Each test builds packets with our code, passes them through Dissect and compares tshark's
// columns with the bytes or values that went in. The clock is fake, so times in the packets can be
// compared exactly.
class TsharkInteropTest : public ::testing::Test {
protected:
  // A missing tool fails the test rather than skipping it, and the fatal assertion keeps the test
  // body from running.
  void SetUp() override {
    const std::string missing = talk_base::TsharkMissing();
    ASSERT_TRUE(missing.empty()) << missing;
    ASSERT_TRUE(testing_media::FfmpegAvailable());
  }

  // Writes `packets` to a capture and returns tshark's rows of `fields` (one per packet), after
  // checking that no packet is malformed or carries an error.
  // An error whose text is `tolerated` (a known trait of the wire format) is accepted.
  std::vector<std::vector<std::string>> Dissect(const std::vector<std::vector<uint8_t>> &packets,
                                                uint16_t port, const std::string &fields,
                                                const std::string &tolerated = "") {
    const std::string path = folder_.path() + "capture.pcap";
    UdpCaptureFile capture;
    EXPECT_TRUE(capture.Open(path));
    for (size_t i = 0; i < packets.size(); ++i)
      capture.Write(packets[i], 40000, port, static_cast<uint32_t>(i * 10));
    // Closed before tshark starts, which reads the file by its path.
    capture.Close();
    std::string output;
    std::string error;
    // Two columns of our own go in front of the requested ones, and the expert message comes last
    // if an error is tolerated; the loop below strips them by these positions.
    EXPECT_TRUE(talk_base::TsharkFields(path,
                                        "_ws.malformed _ws.expert.severity " + fields +
                                            (tolerated.empty() ? "" : " _ws.expert.message"),
                                        &output, &error, kDecodeAs))
        << error;
    std::vector<std::vector<std::string>> rows;
    for (const std::string &line : TsharkSplit(output, '\n')) {
      if (line.empty())
        continue;
      std::vector<std::string> row = TsharkSplit(line, ',');
      EXPECT_EQ(row[0], "") << "malformed: " << line;
      // The last column must equal the tolerated text as a whole; a row that matches is excused
      // whatever its severity.
      const bool known = !tolerated.empty() && row.back() == tolerated;
      // A packet can carry several severities. Wireshark's values grow with gravity (note
      // 0x00400000, warning 0x00600000, error 0x00800000), so anything below an error passes, and
      // an empty column counts as 0.
      for (const std::string &severity : TsharkSplit(row[1], ';'))
        EXPECT_TRUE(known || (severity.empty() ? 0 : std::stoul(severity)) < 0x00800000u) << line;
      if (!tolerated.empty())
        row.pop_back();
      // Without the two leading columns, index 0 is the caller's first field.
      row.erase(row.begin(), row.begin() + 2);
      rows.push_back(row);
    }
    // Not fatal, because ASSERT_ macros need a function returning void; callers that index the
    // rows assert their number again.
    EXPECT_EQ(rows.size(), packets.size());
    return rows;
  }

  // What the manager writes in front of a writer's packet.
  std::vector<uint8_t> Complete(const RtpPacketRecord &record, uint8_t payload_type,
                                uint32_t timestamp, uint32_t ssrc) {
    std::vector<uint8_t> packet(record.bytes, record.bytes + record.length);
    // Sets version 2 by OR, so the extension and other flag bits the writer put in the first byte
    // survive.
    packet[0] |= 0x80;
    packet[1] = static_cast<uint8_t>((record.marker ? 0x80 : 0) | payload_type);
    // Numbers run on over all packets of a test: six take 65530 to 65535 and the seventh gets 0.
    StoreBigEndian16(&packet[2], sequence_++);
    StoreBigEndian32(&packet[4], timestamp);
    StoreBigEndian32(&packet[8], ssrc);
    return packet;
  }

  uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

  talk_base::TempFolder folder_;
  talk_base::ScopedFakeClock fake_clock_;
  RealTimeClock clock_{1700000000ll * 1000000};
  uint16_t sequence_ = 65530; // across the wrap
};

TEST_F(TsharkInteropTest, H264PacketsOfRealFrames) {
  const std::string stream = folder_.path() + "video.h264";
  // Ten frames per second on RTP's 90 kHz video clock make the step of 9000 used for the
  // timestamps below.
  ASSERT_TRUE(testing_media::RunFfmpeg(
      "-f lavfi -i testsrc=size=160x120:rate=10 -frames:v 3 -c:v libx264 -x264-params "
      "aud=1:keyint=10 -pix_fmt yuv420p -f h264 '" +
      stream + "'"));
  const std::vector<std::vector<uint8_t>> frames = AccessUnits(ReadFileBytes(stream));
  ASSERT_EQ(frames.size(), 3u);
  RtpWriterVideo writer;
  std::vector<std::vector<uint8_t>> packets;
  for (size_t frame = 0; frame < frames.size(); ++frame) {
    EncodedFrameInfo info;
    info.picture_id = static_cast<uint16_t>(frame);
    info.frame_type = frame == 0 ? 3 : 4;
    RtpPacketList records;
    // The limit of 800 makes larger NAL units go out in fragments, which the checks on the start
    // and end bits need.
    ASSERT_EQ(writer.Write(RtpWriterVideo::kH264PayloadType, frames[frame].data(),
                           frames[frame].size(), nullptr, info, 800, &records),
              0);
    for (const auto &record : records)
      packets.push_back(Complete(*record, RtpWriterVideo::kH264PayloadType,
                                 static_cast<uint32_t>(frame * 9000), 0x264264));
  }
  const auto rows = Dissect(packets, kRtpPort,
                            "rtp.seq rtp.timestamp rtp.ssrc rtp.marker rtp.p_type rtp.ext.profile "
                            "h264.nal_unit_hdr h264.start.bit h264.end.bit");
  ASSERT_EQ(rows.size(), packets.size());
  int fragments = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<uint8_t> &packet = packets[i];
    const auto &row = rows[i];
    ASSERT_EQ(row.size(), 9u) << i;
    EXPECT_EQ(std::stoul(row[0]), LoadBigEndian16(&packet[2])) << i;
    EXPECT_EQ(std::stoul(row[1]), LoadBigEndian32(&packet[4])) << i;
    // tshark prints the SSRC and the extension profile in hexadecimal, hence base 16.
    EXPECT_EQ(std::stoul(row[2], nullptr, 16), 0x264264u) << i;
    // Booleans may be printed as 1 or as True, depending on the tshark in use, so both spellings
    // are accepted.
    EXPECT_EQ(row[3] == "1" || row[3] == "True", (packet[1] & 0x80) != 0) << i;
    EXPECT_EQ(row[4], "122") << i;
    EXPECT_EQ(std::stoul(row[5], nullptr, 16), 0xBEEBu) << i;
    // The payload starts at byte 20: 12 bytes of fixed header, 4 of extension header and one
    // 32-bit word of extension. The low five bits of its first byte are the NAL unit type.
    const unsigned nal_type = packet[20] & 0x1F;
    // The column can hold several joined values; the first belongs to the packet's own NAL header.
    EXPECT_EQ(std::stoul(TsharkSplit(row[6], ';')[0]), nal_type) << i;
    // Type 28 is FU-A (RFC 6184): the byte after the indicator is the fragment header, with 0x80
    // marking the first fragment and 0x40 the last.
    if (nal_type == 28) {
      ++fragments;
      EXPECT_EQ(row[7] == "1" || row[7] == "True", (packet[21] & 0x80) != 0) << i;
      EXPECT_EQ(row[8] == "1" || row[8] == "True", (packet[21] & 0x40) != 0) << i;
    }
  }
  // Proves that the fragment branch above really ran.
  EXPECT_GT(fragments, 2);
}

TEST_F(TsharkInteropTest, Vp8PacketsOfRealFrames) {
  const std::string file = folder_.path() + "video.ivf";
  ASSERT_TRUE(testing_media::RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=10 -frames:v 3 "
                                       "-c:v libvpx -f ivf '" +
                                       file + "'"));
  const std::vector<std::vector<uint8_t>> frames = IvfFrames(ReadFileBytes(file));
  ASSERT_EQ(frames.size(), 3u);
  RtpWriterVideo writer;
  std::vector<std::vector<uint8_t>> packets;
  // What the descriptor of one packet must say, filled in step with `packets` so that both share
  // an index with the rows.
  struct Expected {
    bool start;
    unsigned picture_id;
    bool key;
  };
  std::vector<Expected> expected;
  for (size_t frame = 0; frame < frames.size(); ++frame) {
    EncodedFrameInfo info;
    info.picture_id = static_cast<uint16_t>(frame == 1 ? 200 : frame); // 200 takes 15 bits
    info.key_frame_index = 5;
    info.frame_type = frame == 0 ? 3 : 4;
    RtpPacketList records;
    ASSERT_EQ(writer.Write(RtpWriterVideo::kVp8PayloadType, frames[frame].data(),
                           frames[frame].size(), nullptr, info, 400, &records),
              0);
    for (size_t i = 0; i < records.size(); ++i) {
      packets.push_back(Complete(*records[i], RtpWriterVideo::kVp8PayloadType,
                                 static_cast<uint32_t>(frame * 9000), 0x8008));
      // Only a frame's first packet has the start bit, and only the first packet of the key frame
      // holds the frame header with the width.
      expected.push_back({i == 0, info.picture_id, frame == 0 && i == 0});
    }
  }
  const auto rows = Dissect(packets, kRtpPort,
                            "rtp.seq rtp.marker vp8.pld.s vp8.pld.partid vp8.pld.pictureid "
                            "vp8.pld.keyidx vp8.hdr.frametype vp8.keyframe.width");
  ASSERT_EQ(rows.size(), packets.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto &row = rows[i];
    ASSERT_EQ(row.size(), 8u) << i;
    EXPECT_EQ(std::stoul(row[0]), LoadBigEndian16(&packets[i][2])) << i;
    EXPECT_EQ(row[2] == "1" || row[2] == "True", expected[i].start) << i;
    // Without a fragmentation header the whole frame goes out as partition 0.
    EXPECT_EQ(row[3], "0") << i;
    // Base 0 takes decimal or hexadecimal output, and the mask drops the bit that marks the long
    // form: 200 may show as 0x80C8, which leaves 0xC8 = 200.
    EXPECT_EQ(std::stoul(row[4], nullptr, 0) & 0x7FFF, expected[i].picture_id) << i;
    EXPECT_EQ(row[5], "5") << i;
    if (expected[i].key) {
      EXPECT_EQ(row[7], "160") << i;
    }
  }
}

TEST_F(TsharkInteropTest, AudioRedAndTelephoneEvents) {
  RTPSender sender(1, true, &clock_);
  RecordingTransport transport;
  sender.RegisterTransport(&transport);
  ASSERT_EQ(sender.RegisterPayload("PCMU", 0, 8000), 0);
  ASSERT_EQ(sender.SetSendPayloadType(0), 0);
  RtpWriterAudio writer;
  std::vector<uint8_t> previous(160, 0x11);
  for (int frame = 0; frame < 12; ++frame) {
    // The event is requested between frames, so its packets have to fit into a running audio
    // stream.
    if (frame == 4) {
      ASSERT_EQ(sender.SendTelephoneEvent(9, 60, 12), 0);
    }
    // The current frame comes first and the previous one behind it; without redundancy only the
    // first 160 bytes are given as the length.
    std::vector<uint8_t> both(160, static_cast<uint8_t>(0x20 + frame));
    both.insert(both.end(), previous.begin(), previous.end());
    RTPFragmentationHeader red;
    red.VerifyAndAllocateFragmentationHeader(2);
    red.lengths[0] = red.lengths[1] = 160;
    red.offsets[1] = 160;
    // Passed by pointer because the writer may change it: a packet with redundancy carries the RED
    // type, not the codec's. Complete must therefore run after Write.
    uint8_t payload_type = 0;
    RtpPacketList records;
    const uint32_t timestamp = 8000 + frame * 160;
    // Every other frame with redundancy.
    ASSERT_EQ(writer.Write(1, &payload_type, timestamp, both.data(), frame % 2 ? 320 : 160,
                           both.size(), frame % 2 ? &red : nullptr, 1500, &records),
              0);
    const std::vector<uint8_t> packet = Complete(*records[0], payload_type, timestamp, 0);
    // 20 ms of clock time match the 160 samples per frame at 8 kHz.
    fake_clock_.AdvanceTimeMillis(20);
    sender.SendToNetwork(packet.data(), packet.size());
    previous.assign(both.begin(), both.begin() + 160);
  }
  // The rows are compared with what the transport received, not with what Complete built, so the
  // sender's own changes to the header are checked too.
  const auto rows = Dissect(transport.rtp, kRtpPort,
                            "rtp.seq rtp.timestamp rtp.p_type rtp.marker rtpevent.event_id "
                            "rtpevent.end_of_event rtpevent.duration rtp.block-length "
                            "rtp.timestamp-offset");
  ASSERT_EQ(rows.size(), transport.rtp.size());
  int events = 0;
  int ends = 0;
  int red = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto &row = rows[i];
    const std::vector<uint8_t> &packet = transport.rtp[i];
    ASSERT_EQ(row.size(), 9u) << i;
    EXPECT_EQ(std::stoul(row[0]), LoadBigEndian16(&packet[2])) << i;
    EXPECT_EQ(std::stoul(row[1]), LoadBigEndian32(&packet[4])) << i;
    EXPECT_EQ(std::stoul(row[2]), packet[1] & 0x7Fu) << i;
    // The column may list more than one type for a packet; the first is the RTP header's.
    // std::stoul above stops at the ';' for the same reason.
    const std::string payload_type = TsharkSplit(row[2], ';')[0];
    if (payload_type == "97") {
      ++events;
      EXPECT_EQ(row[4], "9") << i;
      // 60 ms at 8 kHz are 480 timestamp units, expected in every event packet and not just in the
      // last ones.
      EXPECT_EQ(row[6], "480") << i;
      ends += row[5] == "1" || row[5] == "True";
    } else if (payload_type == "127") {
      ++red;
      // The redundant block is the previous frame: 160 bytes long and 160 samples older than the
      // packet's timestamp.
      EXPECT_EQ(row[7], "160") << i;
      EXPECT_EQ(row[8], "160") << i;
    }
  }
  // The end of an event is sent three times, as RFC 4733 advises, so that one loss does not leave
  // the tone running.
  EXPECT_EQ(ends, 3);
  EXPECT_GE(events, 6);
  // The six odd frames are written with redundancy; more than two of them must be seen as RED.
  EXPECT_GT(red, 2);
}

TEST_F(TsharkInteropTest, EveryRtcpCompoundKind) {
  RTPSender rtp_sender(1, false, &clock_);
  RTPReceiver rtp_receiver(false, &clock_);
  rtp_receiver.AddReceivePayload("VP8", 120, 90000, 1, 0);
  RTCPSender sender(1, false, &clock_, &rtp_sender, &rtp_receiver);
  RTCPReceiver peer_receiver(&clock_, nullptr);
  RecordingTransport transport;
  sender.RegisterTransport(&transport);
  sender.SetSSRC(0x5151);
  sender.SetRemoteSSRC(0x7272);
  NTPTimers last_report;
  // A report block echoes the middle 32 bits of this NTP time: 0x5678 from the seconds and 0x9ABC
  // from the fraction give the 0x56789ABC checked below.
  last_report.sender_seconds = 0x12345678;
  last_report.sender_fraction = 0x9ABC0000;
  // The fake clock stands still until the 250 ms step further down, so the delay since this
  // arrival comes out exact.
  const uint64_t now = clock_.CurrentNtp();
  last_report.arrival_seconds = static_cast<uint32_t>(now >> 32);
  last_report.arrival_fraction = static_cast<uint32_t>(now);
  sender.SetLastReceivedSenderReport(last_report);
  // Ten packets without a gap or wrap; the last, 19, becomes the extended highest sequence number
  // in the report block.
  for (uint16_t sequence = 10; sequence < 20; ++sequence) {
    RtpPacketSpec spec;
    spec.payload_type = 120;
    spec.ssrc = 0x7272;
    spec.sequence_number = sequence;
    spec.payload = {0x10, 1};
    const std::vector<uint8_t> packet = BuildRtpPacket(spec);
    WebRtcRTPHeader header;
    ParseRtpHeader(packet.data(), packet.size(), &header);
    bool changed = false;
    const uint8_t *payload = nullptr;
    size_t length = 0;
    rtp_receiver.ReceivePacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, 0,
                               &changed, &changed, &payload, &length);
  }
  fake_clock_.AdvanceTimeMillis(250);
  // While sending, a compound starts with a sender report (200); after SetSending(false) the next
  // one starts with a receiver report (201).
  sender.SetSending(true);
  // One NACK item covers a number and the 16 after it. Item 100 takes 101 as bit 0 and 105 as bit
  // 4, giving 0x0011; 117 is 17 further on and opens a second item, in which 118 is bit 0, giving
  // 0x0001.
  const uint16_t nacks[] = {100, 101, 105, 117, 118};
  const uint8_t app[] = {'p', 'r', 'o', 'b', 'e'};
  // A queued APP waits for the next compound and shows up in row 0, while SendApp at the end makes
  // a packet of its own, row 2.
  ASSERT_EQ(sender.QueueApp(3, 0x46454544 /* "FEED" */, app, sizeof(app)), 0);
  ASSERT_EQ(sender.SendRTCP(kRtcpReport | kRtcpNack | kRtcpPli | kRtcpSli, 5, nacks, 0, 0x25), 0);
  sender.SetSending(false);
  ASSERT_EQ(sender.SendRTCP(kRtcpFir | kRtcpRpsi | kRtcpBye, 0, nullptr, 0, 300, 120), 0);
  ASSERT_EQ(sender.SendApp(2, 0x32323232, app, sizeof(app)), 0);

  const auto rows = Dissect(transport.rtcp, kRtcpPort,
                            "rtcp.pt rtcp.senderssrc rtcp.ssrc.identifier rtcp.ssrc.ext_high "
                            "rtcp.ssrc.lsr rtcp.ssrc.dlsr rtcp.rtpfb.nack_pid rtcp.rtpfb.nack_blp "
                            "rtcp.psfb.fir.fci.csn rtcp.psfb.fir.sli.picture_id rtcp.app.subtype "
                            "rtcp.app.name rtcp.app.data rtcp.psfb.fmt");
  ASSERT_EQ(rows.size(), 3u);
  for (const auto &row : rows)
    ASSERT_EQ(row.size(), 14u);
  // SR + block, PLI, SLI, APP, NACK.
  EXPECT_EQ(rows[0][0], "200;206;206;204;205");
  // The first identifier is the source the report block is about, the remote SSRC set above.
  EXPECT_EQ(TsharkSplit(rows[0][2], ';')[0], "0x00007272");
  EXPECT_EQ(rows[0][3], "19");
  EXPECT_EQ(rows[0][4], std::to_string(0x56789ABCu));
  EXPECT_EQ(rows[0][5], "16384"); // 250 ms in 1/65536 s
  EXPECT_EQ(rows[0][6], "100;101;105;117;118");
  // tshark expands the two items into the five lost numbers, so this column tests the bit masks as
  // well.
  EXPECT_EQ(rows[0][7], "0x0011;0x0001");
  // The masks themselves, one for each item.
  EXPECT_EQ(rows[0][9], "37");
  EXPECT_EQ(rows[0][10], "3");
  EXPECT_EQ(rows[0][11], "FEED");
  // Formats of the payload-specific packets only: PLI is 1 and SLI is 2. The NACK is of type 205
  // and adds none here.
  EXPECT_EQ(rows[0][13], "1;2");
  // RR + block, RPSI, FIR, BYE.
  EXPECT_EQ(rows[1][0], "201;206;206;203");
  // The first FIR from this sender carries command number 1.
  EXPECT_EQ(rows[1][8], "1");
  EXPECT_EQ(rows[1][13], "3;4");
  EXPECT_EQ(rows[2][0], "204");
  // The byte 0x32 is the character '2', four times.
  EXPECT_EQ(rows[2][11], "2222");
}

// Two video managers in feedback mode over a lossy simulated link: every datagram either side
// sent dissects cleanly, and each APP packet shows the subtype, name and length we wrote.
TEST_F(TsharkInteropTest, FeedbackModeCallOverASimulatedLink) {
  // Both managers, both links and the test share this thread, so nothing moves except inside
  // ProcessMessages or a direct call, and the captures need no lock.
  talk_base::AutoThread thread;
  test::SimulatedLink a_to_b(&thread, 3), b_to_a(&thread, 4);
  test::LinkConditions path;
  path.delay_ms = 20;
  path.loss = 0.03;
  a_to_b.SetConditions(path);
  b_to_a.SetConditions(path);
  std::vector<std::vector<uint8_t>> rtp, rtcp;
  auto capture = [&](const uint8_t *data, size_t length) {
    // Tells RTCP from RTP by the second byte. RTCP types such as 200 to 206 lie in the range,
    // while VP8's type 120 gives 120, or 248 with the marker, and stays outside.
    const bool is_rtcp = length >= 2 && data[1] >= 192 && data[1] <= 223;
    (is_rtcp ? rtcp : rtp).emplace_back(data, data + length);
    return false;
  };
  a_to_b.SetFilter(capture);
  b_to_a.SetFilter(capture);
  test::LinkTransport to_b(&a_to_b), to_a(&b_to_a);
  RtpRtcpMgrImpl manager_a(false, &thread), manager_b(false, &thread);
  RtpRtcp *a = manager_a.CreateRtpRtcp(0, 300, 30, 2000);
  RtpRtcp *b = manager_b.CreateRtpRtcp(0, 300, 30, 2000);
  auto deliver = [](RtpRtcp *module) {
    // The module is captured by value, as the link calls this long after `deliver` has returned.
    return [module](const uint8_t *data, size_t length, uint32_t arrival) {
      DeliverPacket(module, data, length, arrival);
    };
  };
  a_to_b.SetReceiver(deliver(b));
  b_to_a.SetReceiver(deliver(a));
  for (RtpRtcp *module : {a, b}) {
    module->SetMode(1);
    module->SetSendingStatus(true);
  }
  a->RegisterTransport(&to_b);
  b->RegisterTransport(&to_a);
  // VP8 inter frames (a 3-byte frame tag with a one-byte first partition, then filler).
  std::vector<uint8_t> frame(2600, 0x3C);
  // In VP8's frame tag the low bit of 0x31 means an inter frame, bit 4 means shown, and the bits
  // from 5 up hold the first partition's size: 0x31 >> 5 = 1.
  frame[0] = 0x31;
  frame[1] = frame[2] = 0;
  for (int i = 0; i < 60; ++i) {
    EncodedFrameInfo info;
    info.picture_id = static_cast<uint16_t>(i);
    info.frame_type = kVideoFrameDelta;
    manager_a.SendOutgoingVideo(RtpWriterVideo::kVp8PayloadType, 3000u * i, frame.data(),
                                static_cast<uint32_t>(frame.size()), nullptr, info);
    // Steps of 1 ms let the managers' 10 ms timers and the 20 ms link delay fall due on time; 33
    // of them come close to the 3000 ticks between frames at 90 kHz.
    for (int ms = 0; ms < 33; ++ms) {
      fake_clock_.AdvanceTimeMillis(1);
      thread.ProcessMessages(0);
    }
  }
  ASSERT_GT(rtp.size(), 100u);
  // The rows are not needed; the checks inside Dissect are the test.
  Dissect(rtp, kRtpPort, "rtp.seq");

  // `length` is the RTCP header's own field, in 32-bit words less one, which is also what tshark
  // reports.
  struct App {
    int subtype;
    uint32_t name;
    int length;
  };
  std::vector<App> written;
  for (const std::vector<uint8_t> &compound : rtcp) {
    for (size_t at = 0; at + 4 <= compound.size();) {
      // A length field of 6 means 7 words, so 28 bytes to the next packet. The step is at least 4
      // bytes, so the walk ends even on a zero length.
      const size_t size = (size_t{LoadBigEndian16(&compound[at + 2])} + 1) * 4;
      // An APP packet's name sits after 4 bytes of header and 4 of SSRC, so 12 bytes must be there
      // before it is read.
      if (compound[at + 1] == 204 && at + 12 <= compound.size())
        written.push_back({compound[at] & 0x1F, LoadBigEndian32(&compound[at + 8]),
                           LoadBigEndian16(&compound[at + 2])});
      at += size;
    }
  }
  // The APP names are the numbers 1, 2 and 3, not four letters: the peers read them so.
  const auto rows = Dissect(rtcp, kRtcpPort, "rtcp.pt rtcp.app.subtype rtcp.length",
                            "Application name is not a string");
  std::vector<App> dissected;
  for (const auto &row : rows) {
    ASSERT_EQ(row.size(), 3u);
    const std::vector<std::string> types = TsharkSplit(row[0], ';');
    const std::vector<std::string> subtypes = TsharkSplit(row[1], ';');
    const std::vector<std::string> lengths = TsharkSplit(row[2], ';');
    ASSERT_EQ(types.size(), lengths.size());
    // Types and lengths have one value for each packet of the compound, but subtypes only for APP
    // packets, so these are counted by their own index.
    for (size_t i = 0, app = 0; i < types.size(); ++i) {
      if (types[i] != "204")
        continue;
      ASSERT_LT(app, subtypes.size());
      dissected.push_back({std::stoi(subtypes[app++]), 0, std::stoi(lengths[i])});
    }
  }
  // Both lists follow the order of `rtcp` and of the packets inside each compound, so entries can
  // be compared index by index.
  ASSERT_EQ(dissected.size(), written.size());
  std::map<uint32_t, int> names;
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(dissected[i].subtype, written[i].subtype) << i;
    EXPECT_EQ(dissected[i].length, written[i].length) << i;
    // Counted from the bytes we wrote, since the dissected entries carry no name.
    ++names[written[i].name];
  }
  // A name that never occurred is created by the lookup with a count of 0, and its check fails.
  EXPECT_GT(names[1], 0) << "probe handshake";
  EXPECT_GT(names[2], 0) << "packet-size probes";
  EXPECT_GT(names[3], 0) << "transport feedback";
}

} // namespace
} // namespace webrtc
