// gstreamer's own payloaders (rtpvp8pay, rtph264pay) as the sender: their packets, captured to a
// file (RFC 4571 framing), are replayed with losses, reordering and duplicates into our receive
// path (RTP receiver -> stream decoder); pictures come out exactly for the frames the delivered
// packets allow: all of them when nothing is missing, none from a broken frame until the next
// key frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/real_time_clock.h"
#include "base/thread.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/temp_folder.h"
#include "video/coding/sequence_number_util.h"
#include "video/coding/video_stream_decoder.h"

namespace webrtc {
namespace {

constexpr int kFrames = 30;
constexpr int kKeyInterval = 10;

struct Packet {
  std::vector<uint8_t> bytes;
  uint32_t timestamp = 0;
};

// gstreamer's packets of kFrames test pictures made by `encoder` (encoder ! payloader), in
// sending order. One picture more is encoded and its packets left out: an aggregating payloader
// may lose part of its last packet at the end of the stream.
std::vector<Packet> GstreamerCapture(const talk_base::TempFolder &folder,
                                     const std::string &encoder) {
  const std::string path = folder.path() + "capture.rtp";
  const std::string command =
      "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(kFrames + 1) +
      " ! video/x-raw,width=160,height=120,framerate=30/1 ! " + encoder +
      " ! rtpstreampay ! filesink location='" + path + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string file = folder.ReadFile("capture.rtp");
  std::vector<Packet> packets;
  for (size_t at = 0; at + 2 <= file.size();) {
    const size_t length = static_cast<uint8_t>(file[at]) << 8 | static_cast<uint8_t>(file[at + 1]);
    at += 2;
    if (length > file.size() - at)
      break;
    Packet packet;
    packet.bytes.assign(file.begin() + at, file.begin() + at + length);
    at += length;
    WebRtcRTPHeader header;
    if (!ParseRtpHeader(packet.bytes.data(), packet.bytes.size(), &header))
      continue;
    packet.timestamp = header.timestamp;
    packets.push_back(std::move(packet));
  }
  if (!packets.empty()) {
    const uint32_t last = packets.back().timestamp;
    packets.erase(std::remove_if(packets.begin(), packets.end(),
                                 [&](const Packet &p) { return p.timestamp == last; }),
                  packets.end());
  }
  return packets;
}

class TimestampCollector : public VideoStreamDecoderObserver {
public:
  void DeliverDecodedFrame(VideoFrame *picture) override {
    timestamps.push_back(picture->timestamp);
  }
  std::vector<uint32_t> timestamps;
};

// Our receive path over `packets` in the given order, 33 ms of arrival time a frame; the
// timestamps of the pictures that came out.
std::vector<uint32_t> Replay(const std::vector<Packet> &packets) {
  RealTimeClock clock;
  RTPReceiver receiver(false, &clock);
  receiver.AddReceivePayload("VP8", 120, 90000, 1, 0);
  receiver.AddReceivePayload("H264", 122, 90000, 1, 0);
  talk_base::AutoThread decoder_thread;
  TimestampCollector channel;
  {
    VideoStreamDecoder decoder(1, &channel, &decoder_thread);
    int64_t now_ms = 100000;
    uint32_t last_timestamp = packets.empty() ? 0 : packets.front().timestamp;
    for (const Packet &packet : packets) {
      if (packet.timestamp != last_timestamp &&
          LatestTimestamp(packet.timestamp, last_timestamp) == packet.timestamp) {
        now_ms += 33;
        last_timestamp = packet.timestamp;
      }
      WebRtcRTPHeader header;
      bool valid_rtp = false;
      if (IsRtcpPacket(packet.bytes.data(), packet.bytes.size(), &valid_rtp, &header) || !valid_rtp)
        continue;
      bool changed = false;
      const uint8_t *payload = nullptr;
      size_t payload_length = 0;
      if (receiver.ReceivePacket(
              &header, packet.bytes.data(), static_cast<uint16_t>(packet.bytes.size()), 0,
              static_cast<uint32_t>(now_ms), &changed, &changed, &payload, &payload_length) < 0)
        continue;
      VideoStreamState state;
      decoder.IncomingPacket(payload, payload_length, header, now_ms, &state);
      decoder_thread.ProcessMessages(0);
    }
  }
  return channel.timestamps;
}

// The frame timestamps in sending order.
std::vector<uint32_t> FrameTimestamps(const std::vector<Packet> &packets) {
  std::vector<uint32_t> frames;
  for (const Packet &packet : packets) {
    if (frames.empty() || frames.back() != packet.timestamp)
      frames.push_back(packet.timestamp);
  }
  return frames;
}

// Packet positions of frame `frame` in sending order.
std::vector<size_t> PacketsOf(const std::vector<Packet> &packets, uint32_t timestamp) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < packets.size(); ++i) {
    if (packets[i].timestamp == timestamp)
      positions.push_back(i);
  }
  return positions;
}

TEST(GstreamerReplayTest, CompleteFramesComeOutExactlyWhereThePacketsAllow) {
  ASSERT_EQ(std::system("command -v gst-launch-1.0 >/dev/null 2>&1"), 0)
      << "gst-launch-1.0 is missing (Debian package gstreamer1.0-tools)";
  const std::string key_interval = std::to_string(kKeyInterval);
  const struct Stream {
    const char *name;
    std::string encoder;
  } streams[] = {
      {"VP8", "vp8enc keyframe-max-dist=" + key_interval +
                  " deadline=1 ! rtpvp8pay pt=120 mtu=300 picture-id-mode=15-bit"},
      {"H.264 FU-A", "x264enc key-int-max=" + key_interval +
                         " tune=zerolatency aud=false ! rtph264pay pt=122 config-interval=-1 "
                         "aggregate-mode=none mtu=300"},
      {"H.264 STAP-A", "x264enc key-int-max=" + key_interval +
                           " tune=zerolatency aud=false ! rtph264pay pt=122 config-interval=-1 "
                           "aggregate-mode=zero-latency mtu=300"},
  };
  talk_base::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  for (const Stream &stream : streams) {
    SCOPED_TRACE(stream.name);
    const std::vector<Packet> sent = GstreamerCapture(folder, stream.encoder);
    const std::vector<uint32_t> frames = FrameTimestamps(sent);
    // Payloaders may hold back the last pictures at the end of the stream.
    ASSERT_GE(frames.size(), static_cast<size_t>(kFrames - 3));
    ASSERT_GE(PacketsOf(sent, frames[4]).size(), 2u) << "frames of several packets";

    EXPECT_EQ(Replay(sent), frames) << "in order";
    std::vector<Packet> reordered = sent;
    for (size_t i = 0; i + 1 < reordered.size(); i += 3)
      std::swap(reordered[i], reordered[i + 1]);
    reordered.insert(reordered.begin() + 20, sent[15]); // a late duplicate
    EXPECT_EQ(Replay(reordered), frames) << "reordered and duplicated";

    // The second packet of frame 4 lost: frames 4..9 wait for it; the key frame 10 restarts.
    std::vector<Packet> lossy = reordered;
    const std::vector<size_t> frame4 = PacketsOf(lossy, frames[4]);
    lossy.erase(lossy.begin() + static_cast<long>(frame4[1]));
    std::vector<uint32_t> expected(frames.begin(), frames.begin() + 4);
    expected.insert(expected.end(), frames.begin() + kKeyInterval, frames.end());
    EXPECT_EQ(Replay(lossy), expected) << "a packet lost";
  }
}

} // namespace
} // namespace webrtc
