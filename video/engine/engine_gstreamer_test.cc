// gstreamer as an independent peer of a video engine over UDP on 127.0.0.1: rtpbin decodes the
// engine's VP8 stream of the test-pattern camera and its reports come back to the engine; the
// other way, gstreamer's VP8 stream and reports reach a channel's packet entry and its pictures
// the render callback.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tick_time.h"
#include "platform/video_source/moving_pattern.h"
#include "testing/gstreamer_pipeline.h"
#include "testing/temp_folder.h"
#include "testing/udp_loopback_socket.h"
#include "video/engine/engine_pair_harness.h"

namespace webrtc {
namespace test {
namespace {

using namespace std::chrono_literals;
using talk_base::GstPipeline;
using talk_base::UdpLoopbackSocket;

constexpr int kVp8PayloadType = 120;

// Gives -1 while the file does not exist, which is below any size waited for, so a caller can poll
// before the pipeline has created it.
long FileSize(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

std::vector<int> PatternNumbers(const std::string &path, int width, int height) {
  std::vector<int> numbers;
  // I420 has a full luma plane and two quarter-size chroma planes: 160x120 makes 19200 + 9600 =
  // 28800 bytes.
  const size_t frame_bytes = static_cast<size_t>(width * height * 3 / 2);
  std::vector<uint8_t> frame(frame_bytes);
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return numbers;
  // A partly written picture at the end gives a short read and is left out. The luma plane comes
  // first with no padding, so the stride is the width.
  while (std::fread(frame.data(), 1, frame_bytes, file) == frame_bytes)
    numbers.push_back(video_source::ReadPatternFrameNumber(frame.data(), width, width, height));
  std::fclose(file);
  return numbers;
}

// The pair's own engines do not hear each other: each side talks to gstreamer alone.
void Isolate(EnginePair &pair) {
  // Answering true for every datagram keeps it from the other engine. The tap must still see the
  // datagrams, as the first test forwards them from there.
  pair.forward_link().SetFilter([](const uint8_t *, size_t) { return true; });
  pair.backward_link().SetFilter([](const uint8_t *, size_t) { return true; });
}

class EngineGstreamerTest : public ::testing::Test {
protected:
  // A missing gstreamer fails the test with the reason instead of skipping it.
  void SetUp() override {
    const std::string missing = talk_base::GstreamerMissing();
    ASSERT_TRUE(missing.empty()) << missing;
  }
  talk_base::TempFolder folder_;
};

TEST_F(EngineGstreamerTest, RtpbinDecodesTheEnginesStreamInPatternOrderAndReportsBack) {
  const EnginePair::Options options;
  // The ports are picked first because the pipeline's description has to name them.
  const uint16_t gst_rtp = talk_base::FreeUdpPort();
  const uint16_t gst_rtcp = talk_base::FreeUdpPort();
  UdpLoopbackSocket reports; // gstreamer's RTCP for the sending engine
  const std::string output = folder_.path() + "decoded.yuv";
  GstPipeline gst("rtpbin name=bin udpsrc address=127.0.0.1 port=" + std::to_string(gst_rtp) +
                  " caps=\"application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,"
                  "payload=" +
                  std::to_string(kVp8PayloadType) +
                  "\" ! bin.recv_rtp_sink_0 bin. ! rtpvp8depay ! vp8dec ! videoconvert ! "
                  "video/x-raw,format=I420 ! filesink location='" +
                  output + "' udpsrc address=127.0.0.1 port=" + std::to_string(gst_rtcp) +
                  " ! bin.recv_rtcp_sink_0 bin.send_rtcp_src_0 ! udpsink host=127.0.0.1 port=" +
                  std::to_string(reports.port()) + " sync=false async=false");
  // UDP does not resend: datagrams sent before gstreamer listens would be lost, the opening key
  // frame among them.
  ASSERT_TRUE(talk_base::WaitForUdpPort(gst_rtp));
  ASSERT_TRUE(talk_base::WaitForUdpPort(gst_rtcp));

  EnginePair pair;
  Isolate(pair);
  UdpLoopbackSocket to_gstreamer; // used on the sending engine's RTP thread only
  // Captures locals by reference, and to_gstreamer is destroyed before pair, so the tap has to be
  // removed before the test returns normally.
  pair.set_tap([&](const SentDatagram &datagram) {
    if (datagram.from_sender)
      to_gstreamer.SendTo(datagram.rtcp ? gst_rtcp : gst_rtp, datagram.bytes.data(),
                          datagram.bytes.size());
  });
  std::string error;
  ASSERT_TRUE(pair.Start(options, &error)) << error;

  constexpr long kPictures = 40;
  const long frame_bytes = long{options.width} * options.height * 3 / 2;
  int reports_taken = 0;
  const int64_t deadline = TickTime::MillisecondTimestamp() + 20000;
  // Goes on until there are both 40 pictures' worth of bytes and at least one report. Running out
  // of time only ends the loop; the checks after it then fail.
  while (TickTime::MillisecondTimestamp() < deadline &&
         (FileSize(output) < kPictures * frame_bytes || reports_taken == 0)) {
    const std::vector<uint8_t> report = reports.Receive();
    if (report.empty())
      continue;
    // RTCP goes in through the same entry as RTP.
    EXPECT_EQ(0, pair.sender().rtp->ReceivedRTPPacket(pair.sender().channel, report.data(),
                                                      static_cast<unsigned>(report.size())));
    ++reports_taken;
  }
  // The engines stop before the tap is cleared, and the pipeline stops before its output file is
  // read back.
  pair.Stop();
  pair.set_tap(nullptr);
  EXPECT_EQ(0, gst.Stop());

  EXPECT_GT(reports_taken, 0) << "no RTCP came from rtpbin";
  const std::vector<int> numbers = PatternNumbers(output, options.width, options.height);
  // Counts pictures that were read whole, where the loop above only looked at the file's size.
  ASSERT_GE(static_cast<long>(numbers.size()), kPictures);
  for (size_t i = 0; i < numbers.size(); ++i) {
    ASSERT_GE(numbers[i], 0) << "picture " << i << " is not a pattern picture";
    if (i > 0) {
      // Numbers may skip but not repeat or go back: 3, 4, 7 passes, while 3, 3 or 4, 3 fails.
      EXPECT_GT(numbers[i], numbers[i - 1]) << "picture " << i << " out of order";
    }
  }
}

TEST_F(EngineGstreamerTest, GstreamersStreamReachesTheRenderCallback) {
  UdpLoopbackSocket incoming; // RTP and RTCP on one port: the channel tells them apart
  constexpr int kSent = 60;
  // The live source paces its 60 pictures at 30 a second, so the stream lasts about two seconds
  // and then ends by itself.
  GstPipeline gst("rtpbin name=bin videotestsrc num-buffers=" + std::to_string(kSent) +
                  " is-live=true ! video/x-raw,width=160,height=120,framerate=30/1 ! vp8enc "
                  "deadline=1 ! rtpvp8pay pt=" +
                  std::to_string(kVp8PayloadType) +
                  " ! bin.send_rtp_sink_0 bin.send_rtp_src_0 ! udpsink host=127.0.0.1 port=" +
                  std::to_string(incoming.port()) +
                  " bin.send_rtcp_src_0 ! udpsink host=127.0.0.1 sync=false async=false port=" +
                  std::to_string(incoming.port()));
  EnginePair pair;
  Isolate(pair);
  std::string error;
  ASSERT_TRUE(pair.Start(EnginePair::Options(), &error)) << error;

  int datagrams = 0;
  const int64_t deadline = TickTime::MillisecondTimestamp() + 30000;
  for (int idle = 0; idle < 10 && TickTime::MillisecondTimestamp() < deadline;) {
    const std::vector<uint8_t> data = incoming.Receive();
    if (data.empty()) {
      // Adds 0 until the first datagram, so a slow start of the pipeline does not end the loop;
      // afterwards ten empty receives in a row do. The deadline covers the case where nothing ever
      // comes.
      idle += datagrams > 0; // until gstreamer has sent and then been quiet for 2 s
      continue;
    }
    idle = 0;
    ++datagrams;
    EXPECT_EQ(0, pair.receiver().rtp->ReceivedRTPPacket(pair.receiver().channel, data.data(),
                                                        static_cast<unsigned>(data.size())));
  }
  gst.Wait(10000);
  ASSERT_GT(datagrams, 0) << "nothing came from gstreamer";
  // Rendering lags behind the packets, hence the wait. Half of the pictures is enough, so some may
  // be lost or skipped. It also ensures that the list is not empty when back() is called below.
  ASSERT_TRUE(pair.rendered().WaitFor(kSent / 2, 10s));
  pair.Stop();
  const std::vector<RenderedPicture> pictures = pair.rendered().pictures();
  // The size is the one in the pipeline's caps, so it has to come from the received stream.
  EXPECT_EQ(160u, pictures.back().width);
  EXPECT_EQ(120u, pictures.back().height);
  // Only 60 pictures were sent, so a larger count would mean that some were rendered more than
  // once.
  EXPECT_LE(pictures.size(), static_cast<size_t>(kSent));
}

} // namespace
} // namespace test
} // namespace webrtc
