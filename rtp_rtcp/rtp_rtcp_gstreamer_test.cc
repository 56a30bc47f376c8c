// gstreamer as an independent RTP peer over UDP on 127.0.0.1: its depayloaders and decoders take
// every frame our writers send (VP8 from libvpx, H.264 from x264), its payloaders' packets make
// our receiver and payload parser mark key frames and picture starts, rtpbin's RTCP parses in our
// RTCP receiver, and the NACKs of rtpbin's jitter buffer make our video module re-send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/real_time_clock.h"
#include "base/thread.h"
#include "base/tick_time.h"
#include "rtp_rtcp/rtcp_receiver.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "rtp_rtcp/rtp_rtcp_test_support.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/rtp_writer_video.h"
#include "testing/encoded_streams.h"
#include "testing/ffmpeg_tool.h"
#include "testing/gstreamer_pipeline.h"
#include "testing/temp_folder.h"
#include "testing/udp_loopback_socket.h"
#include "testing/wait_until.h"

namespace webrtc {
namespace {

using testing_media::AccessUnits;
using testing_media::IvfFrames;
using testing_media::ReadFileBytes;

using talk_base::GstPipeline;
using talk_base::WaitForUdpPort;
using UdpSocket = talk_base::UdpLoopbackSocket;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFrameBytes = kWidth * kHeight * 3 / 2;

long FileSize(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

class GstreamerInteropTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string missing = talk_base::GstreamerMissing();
    ASSERT_TRUE(missing.empty()) << missing;
    ASSERT_TRUE(testing_media::FfmpegAvailable());
  }

  // Sends `frames` through our video writer to a gstreamer decoder and returns the number of
  // whole pictures it decoded.
  int DecodedByGstreamer(const std::vector<std::vector<uint8_t>> &frames, uint8_t payload_type,
                         const std::string &encoding, const std::string &decoder) {
    const uint16_t port = talk_base::FreeUdpPort();
    const std::string output = folder_.path() + "decoded.yuv";
    GstPipeline gst(
        "udpsrc address=127.0.0.1 port=" + std::to_string(port) +
        " caps=\"application/x-rtp,media=video,clock-rate=90000,encoding-name=" + encoding +
        ",payload=" + std::to_string(payload_type) + "\" ! " + decoder +
        " ! videoconvert ! video/x-raw,format=I420 ! filesink location='" + output + "'");
    EXPECT_TRUE(WaitForUdpPort(port));
    UdpSocket socket;
    RtpWriterVideo writer;
    uint16_t sequence = 65000;
    for (size_t frame = 0; frame < frames.size(); ++frame) {
      EncodedFrameInfo info;
      info.picture_id = static_cast<uint16_t>(frame);
      info.key_frame_index = 0;
      info.frame_type = frame == 0 ? 3 : 4;
      RtpPacketList packets;
      EXPECT_EQ(writer.Write(payload_type, frames[frame].data(), frames[frame].size(), nullptr,
                             info, 500, &packets),
                0);
      for (const auto &record : packets) {
        uint8_t *bytes = record->bytes;
        bytes[0] |= 0x80;
        bytes[1] = static_cast<uint8_t>((record->marker ? 0x80 : 0) | payload_type);
        StoreBigEndian16(bytes + 2, sequence++);
        StoreBigEndian32(bytes + 4, static_cast<uint32_t>(frame * 9000));
        StoreBigEndian32(bytes + 8, 0x0DDBA11);
        socket.SendTo(port, bytes, static_cast<size_t>(record->length));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Until the decoder has written every picture (or gives up), then an end of stream.
    talk_base::WaitUntil(
        [&] { return FileSize(output) >= long{kFrameBytes} * (long)frames.size() - kFrameBytes; },
        5000);
    EXPECT_EQ(gst.Stop(), 0);
    return static_cast<int>(FileSize(output) / kFrameBytes);
  }

  talk_base::TempFolder folder_;
};

TEST_F(GstreamerInteropTest, DecodesOurVp8AndH264Packets) {
  const std::string ivf = folder_.path() + "in.ivf";
  const std::string h264 = folder_.path() + "in.h264";
  const std::string source = "-f lavfi -i testsrc=size=160x120:rate=10 -frames:v 12 ";
  ASSERT_TRUE(testing_media::RunFfmpeg(source + "-c:v libvpx -f ivf '" + ivf + "'"));
  ASSERT_TRUE(testing_media::RunFfmpeg(source +
                                       "-c:v libx264 -x264-params aud=1:keyint=6 "
                                       "-pix_fmt yuv420p -f h264 '" +
                                       h264 + "'"));
  const auto vp8 = IvfFrames(ReadFileBytes(ivf));
  ASSERT_EQ(vp8.size(), 12u);
  // The decoder's last picture comes out at the end of stream.
  EXPECT_EQ(DecodedByGstreamer(vp8, RtpWriterVideo::kVp8PayloadType, "VP8", "rtpvp8depay ! vp8dec"),
            12);
  const auto access_units = AccessUnits(ReadFileBytes(h264));
  ASSERT_EQ(access_units.size(), 12u);
  EXPECT_EQ(DecodedByGstreamer(access_units, RtpWriterVideo::kH264PayloadType, "H264",
                               "rtph264depay ! avdec_h264"),
            12);
}

struct ParsedFrame {
  int packets = 0;
  int starts = 0;
  bool first_is_start = false;
  bool key = false;
  bool marker_last = false;
};

// Receives gstreamer's packets on `socket` into our header parser and video receiver.
std::map<uint32_t, ParsedFrame> ReceiveFrames(UdpSocket &socket, GstPipeline &gst) {
  RealTimeClock clock;
  RTPReceiver receiver(false, &clock);
  receiver.AddReceivePayload("VP8", 120, 90000, 1, 0);
  receiver.AddReceivePayload("H264", 122, 90000, 1, 0);
  std::map<uint32_t, ParsedFrame> frames;
  // gst-launch may take seconds to start (its plugin registry is built on a first run, and a
  // loaded machine is slow): wait up to 20 s for the first packet, then 2 s of quiet ends it.
  int idle = 0;
  while (idle < (frames.empty() ? 100 : 10)) {
    const std::vector<uint8_t> packet = socket.Receive();
    if (packet.empty()) {
      ++idle;
      continue;
    }
    idle = 0;
    WebRtcRTPHeader header;
    EXPECT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header));
    bool changed = false;
    const uint8_t *payload = nullptr;
    size_t payload_length = 0;
    EXPECT_EQ(receiver.ReceivePacket(&header, packet.data(), static_cast<uint16_t>(packet.size()),
                                     0, 0, &changed, &changed, &payload, &payload_length),
              0);
    EXPECT_GT(payload_length, 0u) << header.sequence_number;
    ParsedFrame &frame = frames[header.timestamp];
    if (frame.packets++ == 0)
      frame.first_is_start = header.codec_header.start_of_picture != 0;
    frame.starts += header.codec_header.start_of_picture;
    frame.key |= header.codec_header.frame_type == 3;
    frame.marker_last = header.marker_bit != 0;
  }
  EXPECT_EQ(gst.Wait(10000), 0);
  return frames;
}

TEST_F(GstreamerInteropTest, OurParserMarksGstreamerPictures) {
  struct Case {
    const char *name;
    std::string encoder;
  } cases[] = {
      {"VP8", "vp8enc keyframe-max-dist=5 ! rtpvp8pay pt=120 mtu=400"},
      {"H.264 single NAL units",
       "x264enc key-int-max=5 tune=zerolatency aud=false ! rtph264pay pt=122 config-interval=-1 "
       "aggregate-mode=none mtu=400"},
      {"H.264 STAP-A", "x264enc key-int-max=5 tune=zerolatency aud=false ! rtph264pay pt=122 "
                       "config-interval=-1 aggregate-mode=zero-latency mtu=400"},
  };
  for (const Case &c : cases) {
    UdpSocket socket;
    GstPipeline gst("videotestsrc num-buffers=15 ! video/x-raw,width=160,height=120 ! " +
                    c.encoder + " ! udpsink host=127.0.0.1 port=" + std::to_string(socket.port()));
    const std::map<uint32_t, ParsedFrame> frames = ReceiveFrames(socket, gst);
    ASSERT_EQ(frames.size(), 15u) << c.name;
    int index = 0;
    for (const auto &[timestamp, frame] : frames) {
      EXPECT_TRUE(frame.first_is_start) << c.name << " frame " << index;
      // Each parameter set ahead of an IDR slice begins a picture again; a delta frame has one
      // start.
      if (!frame.key) {
        EXPECT_EQ(frame.starts, 1) << c.name << " frame " << index;
      }
      EXPECT_EQ(frame.key, index % 5 == 0) << c.name << " frame " << index;
      EXPECT_TRUE(frame.marker_last) << c.name << " frame " << index;
      ++index;
    }
  }
}

TEST_F(GstreamerInteropTest, RtpbinReportsParseInOurRtcpReceiver) {
  UdpSocket rtp;
  UdpSocket rtcp;
  GstPipeline gst("rtpbin name=bin videotestsrc num-buffers=20 is-live=true ! "
                  "video/x-raw,width=160,height=120,framerate=20/1 ! vp8enc ! "
                  "rtpvp8pay pt=120 ! bin.send_rtp_sink_0 bin.send_rtp_src_0 ! udpsink "
                  "host=127.0.0.1 port=" +
                  std::to_string(rtp.port()) +
                  " bin.send_rtcp_src_0 ! udpsink host=127.0.0.1 sync=false async=false port=" +
                  std::to_string(rtcp.port()));
  RealTimeClock clock;
  RTCPReceiver receiver(&clock, nullptr);
  uint32_t ssrc = 0;
  int compounds = 0;
  uint32_t flags = 0;
  // Under load gst-launch can stay on after its end of stream (until it is killed), its session
  // sending receiver reports from the same SSRC again, which rightly make it known again: the
  // sender is looked up as its BYE is taken.
  bool known_after_bye = true;
  const auto take_report = [&](const std::vector<uint8_t> &report) {
    RtcpPacketInformation information;
    EXPECT_EQ(receiver.IncomingRTCPPacket(report.data(), report.size(), &information, 0), 0);
    flags |= information.flags;
    if (information.flags & kRtcpInfoBye)
      known_after_bye = receiver.KnowsSender(ssrc);
    ++compounds;
  };
  // A loaded machine can take a while to start the pipeline: up to 20 s for its first packet,
  // then 6 s of quiet on both sockets ends the run.
  for (int idle = 0; idle < (ssrc == 0 ? 50 : 15);) {
    const std::vector<uint8_t> data = rtp.Receive();
    if (!data.empty() && ssrc == 0) {
      WebRtcRTPHeader header;
      ASSERT_TRUE(ParseRtpHeader(data.data(), data.size(), &header));
      ssrc = header.ssrc;
      receiver.SetRemoteSSRC(ssrc);
    }
    const std::vector<uint8_t> report = rtcp.Receive();
    if (data.empty() && report.empty())
      ++idle;
    if (report.empty())
      continue;
    take_report(report);
  }
  gst.Wait(10000);
  // On a loaded machine the end-of-stream BYE can arrive after the loop above gave up: read
  // what the pipeline sent before it exited.
  for (std::vector<uint8_t> report = rtcp.Receive(); !report.empty(); report = rtcp.Receive())
    take_report(report);
  EXPECT_GE(compounds, 1);
  EXPECT_TRUE(flags & kRtcpInfoSenderReport);
  NTPTimers timers;
  EXPECT_EQ(receiver.GetSenderInfo(&timers), 0);
  EXPECT_NE(timers.sender_seconds, 0u);
  EXPECT_TRUE(flags & kRtcpInfoBye) << "rtpbin says BYE at the end of stream";
  EXPECT_FALSE(known_after_bye);
}

// A module's transport to gstreamer: RTP and RTCP to their ports; chosen packets are lost on
// their first send.
class LossyUdpTransport : public Transport {
public:
  LossyUdpTransport(uint16_t rtp_port, uint16_t rtcp_port, std::set<uint16_t> drop)
      : rtp_port_(rtp_port), rtcp_port_(rtcp_port), drop_(std::move(drop)) {}
  int SendPacket(int, const void *data, int length) override {
    const auto *bytes = static_cast<const uint8_t *>(data);
    const uint16_t sequence = LoadBigEndian16(bytes + 2);
    std::lock_guard<std::mutex> guard(lock_);
    if (++sends_[sequence] == 1 && drop_.count(sequence))
      return length;
    socket_.SendTo(rtp_port_, bytes, static_cast<size_t>(length));
    return length;
  }
  int SendRTCPPacket(int, const void *data, int length) override {
    socket_.SendTo(rtcp_port_, static_cast<const uint8_t *>(data), static_cast<size_t>(length));
    return length;
  }
  std::map<uint16_t, int> Sends() {
    std::lock_guard<std::mutex> guard(lock_);
    return sends_;
  }

private:
  UdpSocket socket_;
  const uint16_t rtp_port_;
  const uint16_t rtcp_port_;
  const std::set<uint16_t> drop_;
  std::mutex lock_;
  std::map<uint16_t, int> sends_;
};

// The sequence numbers of the generic NACKs in an RTCP compound.
void ReadNacks(const std::vector<uint8_t> &compound, std::set<uint16_t> *numbers) {
  for (size_t at = 0; at + 4 <= compound.size();) {
    const size_t size = (size_t{LoadBigEndian16(compound.data() + at + 2)} + 1) * 4;
    if (at + size > compound.size())
      return;
    for (size_t item = at + 12;
         compound[at + 1] == 205 && (compound[at] & 0x1F) == 1 && item + 4 <= at + size;
         item += 4) {
      const uint16_t first = LoadBigEndian16(compound.data() + item);
      const uint16_t mask = LoadBigEndian16(compound.data() + item + 2);
      numbers->insert(first);
      for (int bit = 0; bit < 16; ++bit)
        if (mask & (1 << bit))
          numbers->insert(static_cast<uint16_t>(first + bit + 1));
    }
    at += size;
  }
}

TEST_F(GstreamerInteropTest, RtpbinNacksAreAnsweredAndEveryFrameDecodes) {
  const std::string ivf = folder_.path() + "nack.ivf";
  ASSERT_TRUE(testing_media::RunFfmpeg(
      "-f lavfi -i testsrc=size=160x120:rate=10 -frames:v 30 -c:v libvpx -g 30 -f ivf '" + ivf +
      "'"));
  const auto frames = IvfFrames(ReadFileBytes(ivf));
  ASSERT_EQ(frames.size(), 30u);

  const uint16_t rtp_port = talk_base::FreeUdpPort();
  const uint16_t rtcp_port = talk_base::FreeUdpPort();
  UdpSocket feedback; // rtpbin's RTCP comes here
  const std::string output = folder_.path() + "nack.yuv";
  GstPipeline gst(
      "rtpbin name=bin rtp-profile=avpf do-retransmission=true latency=400 "
      "udpsrc address=127.0.0.1 port=" +
      std::to_string(rtp_port) +
      " caps=\"application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=120\" ! "
      "bin.recv_rtp_sink_0 "
      "udpsrc address=127.0.0.1 port=" +
      std::to_string(rtcp_port) +
      " ! bin.recv_rtcp_sink_0 "
      "bin. ! rtpvp8depay ! vp8dec ! videoconvert ! video/x-raw,format=I420 ! filesink location='" +
      output + "' bin.send_rtcp_src_0 ! udpsink host=127.0.0.1 sync=false async=false port=" +
      std::to_string(feedback.port()));
  ASSERT_TRUE(WaitForUdpPort(rtp_port));
  ASSERT_TRUE(WaitForUdpPort(rtcp_port));

  talk_base::Thread network;
  ASSERT_TRUE(network.Start());
  const std::set<uint16_t> dropped = {3, 9, 17, 25};
  LossyUdpTransport transport(rtp_port, rtcp_port, dropped);
  BwEstimatorStatisticReport report;
  std::set<uint16_t> nacked; // the reader's until it is joined
  {
    RtpRtcpMgrImpl manager(false, &network);
    RtpRtcp *module = manager.CreateRtpRtcp(0, 500, 30, 2000);
    module->RegisterTransport(&transport);
    module->SetSendingStatus(true);
    std::thread reader([&] {
      for (int idle = 0; idle < 10;) {
        const std::vector<uint8_t> packet = feedback.Receive();
        if (packet.empty()) {
          ++idle;
          continue;
        }
        idle = 0;
        ReadNacks(packet, &nacked);
        EXPECT_EQ(DeliverPacket(module, packet.data(), packet.size(),
                                static_cast<uint32_t>(TickTime::MillisecondTimestamp()))
                      .result,
                  0);
      }
    });
    for (size_t frame = 0; frame < frames.size(); ++frame) {
      EncodedFrameInfo info;
      info.picture_id = static_cast<uint16_t>(frame);
      info.key_frame_index = 0;
      info.frame_type = frame == 0 ? kVideoFrameKey : kVideoFrameDelta;
      manager.SendOutgoingVideo(RtpWriterVideo::kVp8PayloadType,
                                static_cast<uint32_t>(frame * 9000), frames[frame].data(),
                                static_cast<uint32_t>(frames[frame].size()), nullptr, info);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    talk_base::WaitUntil([&] { return FileSize(output) >= long{kFrameBytes} * 30; }, 5000);
    VideoRetransmitStatistics retransmits;
    module->GetStatistics(report, retransmits);
    EXPECT_EQ(gst.Stop(), 0);
    reader.join();
  }
  network.Stop();
  const std::map<uint16_t, int> sends = transport.Sends();
  std::set<uint16_t> resent;
  for (const auto &[sequence, count] : sends) {
    if (count > 1)
      resent.insert(sequence);
  }
  // Under load rtpbin's jitter buffer may skip a gap or ask for a packet still in our queue.
  std::set<uint16_t> asked_lost;
  for (uint16_t sequence : nacked) {
    if (dropped.count(sequence))
      asked_lost.insert(sequence);
  }
  EXPECT_GE(asked_lost.size(), dropped.size() - 1) << "rtpbin asks for what was lost";
  for (uint16_t sequence : asked_lost)
    EXPECT_TRUE(resent.count(sequence)) << "re-sent on rtpbin's NACK: " << sequence;
  for (uint16_t sequence : resent)
    EXPECT_TRUE(nacked.count(sequence)) << "re-sent unasked: " << sequence;
  const long decoded = FileSize(output) / kFrameBytes;
  if (asked_lost == dropped)
    EXPECT_EQ(decoded, 30) << "every frame decodes";
  else
    EXPECT_GE(decoded, 29);
  EXPECT_LT(report.maximum_rtt_ms, 50) << "a few ms at most on the loopback";
}

} // namespace
} // namespace webrtc
