// tshark, an independent dissector, reads the datagrams of a call between two video engines:
// the sender's VP8 RTP and RTCP, the receiver's reports and feedback.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tick_time.h"
#include "rtp_rtcp/udp_capture_file.h"
#include "testing/temp_folder.h"
#include "testing/tshark.h"
#include "video/engine/engine_pair_harness.h"

namespace webrtc {
namespace test {
namespace {

using namespace std::chrono_literals;

// RTCP leaves and arrives one port above each RTP port, so a call uses 40000 to 40003. kDecodeAs
// spells the same numbers out and has to change with these.
constexpr uint16_t kSenderPort = 40000;
constexpr uint16_t kReceiverPort = 40002;
constexpr uint16_t kRtcpOffset = 1;
// Ports and payload type are mapped by hand, with heuristic RTP detection off. Values of a field
// that occurs several times in a datagram are joined by ';', which keeps them in one
// comma-separated column.
const char kDecodeAs[] = "-d udp.port==40000,rtp -d udp.port==40002,rtp -d udp.port==40001,rtcp "
                         "-d udp.port==40003,rtcp -d rtp.pt==120,vp8 -E 'aggregator=;' "
                         "-o rtp.heuristic_rtp:FALSE";
// Our APP packets carry numbers as names; the peers read them so.
const char kToleratedMessage[] = "Application name is not a string";
constexpr unsigned long kErrorSeverity = 0x00800000;

using talk_base::TsharkSplit;

struct Timed {
  SentDatagram datagram;
  uint32_t time_ms;
};

TEST(EnginePairTsharkTest, CallBetweenTwoEnginesDissectsWithoutMalformedItems) {
  const std::string missing = talk_base::TsharkMissing();
  ASSERT_TRUE(missing.empty()) << missing;
  talk_base::TempFolder folder;

  // Guards `sent` while the tap is installed; the loops further down read it without the lock,
  // after the engines have stopped and the tap is gone.
  std::mutex lock;
  std::vector<Timed> sent;
  const int64_t start_ms = TickTime::MillisecondTimestamp();
  EnginePair pair;
  // Installed before Start so that the first datagrams are recorded too.
  pair.set_tap([&](const SentDatagram &datagram) {
    std::lock_guard<std::mutex> guard(lock);
    sent.push_back({datagram, static_cast<uint32_t>(TickTime::MillisecondTimestamp() - start_ms)});
  });
  LinkConditions link;
  link.delay_ms = 10;
  link.loss = 0.02; // a few losses bring NACKs and key-frame requests
  pair.forward_link().SetConditions(link);
  std::string error;
  ASSERT_TRUE(pair.Start(EnginePair::Options(), &error)) << error;
  ASSERT_TRUE(pair.rendered().WaitFor(40, 20s));
  pair.Stop();
  pair.set_tap(nullptr);

  const std::string path = folder.path() + "call.pcap";
  UdpCaptureFile capture;
  ASSERT_TRUE(capture.Open(path));
  std::map<bool, int> rtcp_from; // by side: from the sender or not
  for (const Timed &timed : sent) {
    const uint16_t from = timed.datagram.from_sender ? kSenderPort : kReceiverPort;
    const uint16_t to = timed.datagram.from_sender ? kReceiverPort : kSenderPort;
    // For example, RTCP from the sender is written as 40001 to 40003, and its RTP as 40000 to
    // 40002.
    const uint16_t offset = timed.datagram.rtcp ? kRtcpOffset : 0;
    capture.Write(timed.datagram.bytes, from + offset, to + offset, timed.time_ms);
    // The flag adds 1 for RTCP and 0 for RTP.
    rtcp_from[timed.datagram.from_sender] += timed.datagram.rtcp;
  }
  capture.Close();
  EXPECT_GT(rtcp_from[true], 0) << "the sender sent no RTCP";
  EXPECT_GT(rtcp_from[false], 0) << "the receiver sent no RTCP";

  std::string output;
  // The order of the fields fixes the meaning of row[0] to row[5] below.
  ASSERT_TRUE(talk_base::TsharkFields(
      path,
      "_ws.malformed _ws.expert.severity _ws.expert.message rtp.p_type vp8.pld.pictureid rtcp.pt",
      &output, &error, kDecodeAs))
      << error;
  std::map<std::string, int> rtcp_types;
  int rtp_packets = 0, vp8_pictures = 0, rows = 0;
  for (const std::string &line : TsharkSplit(output, '\n')) {
    if (line.empty())
      continue;
    ++rows;
    const std::vector<std::string> row = TsharkSplit(line, ',');
    // Stops the test here, since the indexes below would run past a shorter row.
    ASSERT_EQ(row.size(), 6u) << line;
    EXPECT_EQ(row[0], "") << "malformed: " << line;
    const std::vector<std::string> severities = TsharkSplit(row[1], ';');
    const std::vector<std::string> messages = TsharkSplit(row[2], ';');
    for (size_t i = 0; i < severities.size(); ++i) {
      // Severities and messages pair up by position; a severity without a message is not
      // tolerated.
      const bool tolerated = i < messages.size() && messages[i] == kToleratedMessage;
      // The empty check has to come before std::stoul, which throws on an empty string.
      EXPECT_TRUE(tolerated || severities[i].empty() || std::stoul(severities[i]) < kErrorSeverity)
          << line;
    }
    if (row[3] == "120")
      ++rtp_packets;
    vp8_pictures += !row[4].empty();
    // One datagram can hold several RTCP packets: "200;202" adds one to each of the two types.
    for (const std::string &type : TsharkSplit(row[5], ';'))
      if (!type.empty())
        ++rtcp_types[type];
  }
  EXPECT_EQ(rows, static_cast<int>(sent.size()));
  // 40 pictures were rendered, and each needs at least one RTP packet.
  EXPECT_GE(rtp_packets, 40);
  EXPECT_GT(vp8_pictures, 0) << "no VP8 payload descriptor was dissected";
  // Looking up an absent type inserts it with count 0, so the line printed at the end may show
  // "201x0".
  EXPECT_GT(rtcp_types["200"] + rtcp_types["201"], 0) << "no sender or receiver report";
  EXPECT_GT(rtcp_types["204"], 0) << "no APP feedback";
  std::string types;
  for (const auto &entry : rtcp_types)
    types += entry.first + "x" + std::to_string(entry.second) + " ";
  std::printf("dissected %d datagrams: %d VP8 RTP; RTCP packet types %s\n", rows, rtp_packets,
              types.c_str());
}

} // namespace
} // namespace test
} // namespace webrtc
