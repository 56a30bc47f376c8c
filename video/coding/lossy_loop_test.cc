// One call's video in one process, over a lossy, reordering link on the fake clock: test
// pictures -> encoder driver -> RTP writer -> link -> RTP receiver -> stream decoder (jitter
// buffer, decoder driver, codec) -> decoded-frame store. The test plays the RTP module's part in
// both directions: it re-sends what the NACK lists ask for and carries key-frame requests,
// slice-loss reports and acknowledgements back to the encoder driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "base/clock.h"
#include "base/real_time_clock.h"
#include "base/thread.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/rtp_writer_video.h"
#include "testing/fake_clock.h"
#include "testing/simulated_link.h"
#include "testing/test_pattern.h"
#include "video/coding/generic_encoder.h"
#include "video/coding/test_encode_params.h"
#include "video/coding/video_frame_buffer.h"
#include "video/coding/video_stream_decoder.h"

namespace webrtc {
namespace {

constexpr uint32_t kWidth = 176;
constexpr uint32_t kHeight = 144;
constexpr int kFrameMs = 33;
constexpr size_t kMaxPacket = 400;
constexpr uint32_t kSsrc = 0x5eed;

uint32_t TimestampOf(uint32_t index) { return 90000 + 3000 * index; }

// PSNR of the Y plane against the source picture.
double LumaPsnr(const VideoFrame &picture, uint32_t index) {
  const VideoFrame source = TestPatternFrame(kWidth, kHeight, index);
  double squared = 0;
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
    const double d = double(picture.buffer[i]) - double(source.buffer[i]);
    squared += d * d;
  }
  const double mean = squared / (kWidth * kHeight);
  return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

struct LoopResult {
  std::vector<uint32_t> rendered; // frame indexes, in render order
  std::map<uint32_t, double> psnr;
  std::vector<int32_t> sent_types; // per frame index
  std::vector<bool> droppable;
  int resent = 0;
  int key_requests = 0;
  int slice_losses = 0;
  int acks = 0;
};

class LossyLoop : public GenericEncoderObserver, public VideoStreamDecoderObserver {
public:
  // `drop_first_send` loses a packet once (its re-send passes), `drop_always` every time.
  using PacketChoice = std::function<bool(uint32_t frame, int packet)>;

  LossyLoop(int32_t codec, uint32_t frames, PacketChoice drop_first_send, PacketChoice drop_always)
      : codec_(codec), frames_(frames), drop_first_send_(std::move(drop_first_send)),
        drop_always_(std::move(drop_always)), link_(&thread_, 5), rtp_receiver_(false, &rtp_clock_),
        driver_(this, &thread_, false, false, 0), decoder_(1, this, &thread_) {
    rtp_receiver_.AddReceivePayload("VP8", RtpWriterVideo::kVp8PayloadType, 90000, 1, 0);
    rtp_receiver_.AddReceivePayload("H264", RtpWriterVideo::kH264PayloadType, 90000, 1, 0);
    test::LinkConditions conditions;
    conditions.delay_ms = 20;
    conditions.jitter_ms = 12;
    conditions.reorder = true;
    link_.SetConditions(conditions);
    link_.SetReceiver(
        [this](const uint8_t *data, size_t length, uint32_t) { Receive(data, length); });
    // Pictures are due 300 ms after their capture.
    store_.SetRenderDelay(static_cast<int32_t>(talk_base::ClockTimeMillis()) - TimestampOf(0) / 90 +
                          300);
    driver_.SetRoundTripTime(45);
    driver_.Start();
  }
  ~LossyLoop() { driver_.Stop(); }

  LoopResult Run() {
    for (uint32_t i = 0; i < frames_; ++i) {
      VideoEncodeParams params = TestEncodeParams(codec_, kWidth, kHeight, 400, 600, -6);
      params.key_frame_request = key_frame_requested_;
      key_frame_requested_ = false;
      VideoFrame frame = TestPatternFrame(kWidth, kHeight, i);
      frame.timestamp = TimestampOf(i);
      encoding_index_ = i;
      driver_.Encode(params, &frame);
      Advance(kFrameMs);
    }
    Advance(1000);
    return result_;
  }

  void OnEncodedFrame(const EncodedFrameInfo &info, const EncodedImage &image, const uint8_t *data,
                      size_t length, const RTPFragmentationHeader *fragmentation) override {
    result_.sent_types.resize(encoding_index_ + 1, -1);
    result_.sent_types[encoding_index_] = info.frame_type;
    result_.droppable.resize(encoding_index_ + 1, false);
    result_.droppable[encoding_index_] = info.layer_flag != 0;
    const uint8_t payload_type = codec_ == kVideoCodecVP8 ? RtpWriterVideo::kVp8PayloadType
                                                          : RtpWriterVideo::kH264PayloadType;
    RtpPacketList packets;
    ASSERT_EQ(writer_.Write(payload_type, data, length, fragmentation, info, kMaxPacket, &packets),
              0);
    for (size_t i = 0; i < packets.size(); ++i) {
      RtpPacketRecord &packet = *packets[i];
      uint8_t *bytes = packet.bytes;
      bytes[0] |= 0x80;
      bytes[1] = static_cast<uint8_t>((packet.marker ? 0x80 : 0) | payload_type);
      const uint16_t sequence_number = next_sequence_number_++;
      bytes[2] = static_cast<uint8_t>(sequence_number >> 8);
      bytes[3] = static_cast<uint8_t>(sequence_number);
      for (int b = 0; b < 4; ++b) {
        bytes[4 + b] = static_cast<uint8_t>(image.timestamp >> (24 - 8 * b));
        bytes[8 + b] = static_cast<uint8_t>(kSsrc >> (24 - 8 * b));
      }
      Sent &sent = history_[sequence_number];
      sent.bytes.assign(bytes, bytes + packet.length);
      sent.frame = encoding_index_;
      sent.packet = static_cast<int>(i);
      if (!drop_first_send_(sent.frame, sent.packet) && !drop_always_(sent.frame, sent.packet))
        link_.Send(bytes, sent.bytes.size());
    }
  }

  void DeliverDecodedFrame(VideoFrame *picture) override {
    VideoFrame copy;
    copy.CopyFrame(*picture);
    copy.rtp_time_ms = copy.timestamp / 90; // dated as the receiving channel dates it
    store_.InsertFrame(&copy);
  }

private:
  struct Sent {
    std::vector<uint8_t> bytes;
    uint32_t frame = 0;
    int packet = 0;
  };

  void Advance(int ms) {
    for (int i = 0; i < ms; ++i) {
      clock_.AdvanceTimeMillis(1);
      thread_.ProcessMessages(0);
      Render();
    }
  }

  void Render() {
    uint32_t next_wake_ms = 0;
    const uint32_t now = static_cast<uint32_t>(talk_base::ClockTimeMillis());
    while (VideoFrame *picture = store_.FrameToRender(&next_wake_ms, 0, now)) {
      const uint32_t index = (picture->timestamp - TimestampOf(0)) / 3000;
      result_.rendered.push_back(index);
      result_.psnr[index] = LumaPsnr(*picture, index);
      store_.ReturnFrame(picture);
    }
  }

  void Receive(const uint8_t *data, size_t length) {
    WebRtcRTPHeader header;
    bool valid_rtp = false;
    ASSERT_FALSE(IsRtcpPacket(data, length, &valid_rtp, &header));
    ASSERT_TRUE(valid_rtp);
    const uint32_t now_ms = static_cast<uint32_t>(talk_base::ClockTimeMillis());
    bool ssrc_changed = false, payload_changed = false;
    const uint8_t *payload = nullptr;
    size_t payload_length = 0;
    ASSERT_GE(rtp_receiver_.ReceivePacket(&header, data, static_cast<uint16_t>(length), 45, now_ms,
                                          &ssrc_changed, &payload_changed, &payload,
                                          &payload_length),
              0);
    VideoStreamState state;
    decoder_.IncomingPacket(payload, payload_length, header, now_ms, &state);
    Answer(state);
  }

  // What the receiver's RTP module would send back, applied at once.
  void Answer(const VideoStreamState &state) {
    if (state.send_key_frame_request) {
      ++result_.key_requests;
      key_frame_requested_ = true;
    } else if (state.send_slice_loss) {
      ++result_.slice_losses;
      driver_.OnPictureLoss(0);
    }
    if (state.picture_id_to_ack >= 0) {
      ++result_.acks;
      driver_.OnReferencePictureAck(state.picture_id_to_ack);
    }
    for (int32_t i = 0; i < state.missing_count; ++i) {
      auto sent = history_.find(state.missing[i]);
      if (sent == history_.end() || drop_always_(sent->second.frame, sent->second.packet))
        continue;
      ++result_.resent;
      link_.Send(sent->second.bytes.data(), sent->second.bytes.size());
    }
  }

  const int32_t codec_;
  const uint32_t frames_;
  PacketChoice drop_first_send_;
  PacketChoice drop_always_;
  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_; // link, encoder and decoder all run on the test's thread
  test::SimulatedLink link_;
  RealTimeClock rtp_clock_;
  RtpWriterVideo writer_;
  RTPReceiver rtp_receiver_;
  VCMGenericEncoder driver_;
  VideoStreamDecoder decoder_;
  VideoFrameBuffer store_;
  std::map<uint16_t, Sent> history_;
  uint16_t next_sequence_number_ = 65400; // across the wrap
  uint32_t encoding_index_ = 0;
  bool key_frame_requested_ = false;
  LoopResult result_;
};

// The frames a loss leaves decodable: all but `lost` and, unless it was droppable, those after it
// up to the next key or refresh frame.
std::vector<uint32_t> Decodable(const LoopResult &result, int lost) {
  std::vector<uint32_t> frames;
  bool broken = false;
  for (uint32_t i = 0; i < result.sent_types.size(); ++i) {
    const int32_t type = result.sent_types[i];
    if (type == kVideoFrameKey || type == kVideoFrameGolden)
      broken = false;
    if (static_cast<int>(i) == lost) {
      broken = !result.droppable[i];
      continue;
    }
    if (!broken)
      frames.push_back(i);
  }
  return frames;
}

// Key frames sent from frame `from` on.
int KeyFramesFrom(const LoopResult &result, uint32_t from) {
  int count = 0;
  for (uint32_t i = from; i < result.sent_types.size(); ++i)
    count += result.sent_types[i] == kVideoFrameKey;
  return count;
}

// The pictures' PSNR of the same call without losses.
std::map<uint32_t, double> CleanRunPsnr(int32_t codec, uint32_t frames) {
  auto never = [](uint32_t, int) { return false; };
  LossyLoop loop(codec, frames, never, never);
  return loop.Run().psnr;
}

TEST(LossyLoopTest, EveryFrameTheLossLeavesDecodableRendersInOrder) {
  struct Case {
    const char *name;
    int32_t codec;
    uint32_t frames;
    std::vector<std::pair<uint32_t, int>> lost_once; // frame, packet: its re-send passes
    int lost_frame;                                  // every send of it is lost; -1 none
    bool key_frame_after_loss;
  };
  const Case cases[] = {
      {"VP8 packets re-sent for the NACK list", kVideoCodecVP8, 45, {{9, 1}, {30, 0}}, -1, false},
      {"VP8 frame lost: a key frame", kVideoCodecVP8, 60, {{9, 1}}, 20, true},
      // The acknowledged key frame's reference is refreshed after ten seconds.
      {"VP8 frame lost before the refresh", kVideoCodecVP8, 320, {}, 296, false},
      // After the key frame, odd frames are droppable and even ones references.
      {"H.264 packets re-sent for the NACK list",
       kVideoCodecH264,
       45,
       {{10, 1}, {32, 0}},
       -1,
       false},
      {"H.264 droppable frame lost", kVideoCodecH264, 45, {}, 21, false},
      {"H.264 reference frame lost: a key frame", kVideoCodecH264, 60, {}, 22, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto lost_once = [&](uint32_t frame, int packet) {
      for (const auto &loss : c.lost_once) {
        if (loss.first == frame && loss.second == packet)
          return true;
      }
      return false;
    };
    auto lost_always = [&](uint32_t frame, int) { return static_cast<int>(frame) == c.lost_frame; };
    // One loop at a time: each installs its own clock and thread.
    const std::map<uint32_t, double> clean = CleanRunPsnr(c.codec, c.frames);
    LossyLoop loop(c.codec, c.frames, lost_once, lost_always);
    const LoopResult result = loop.Run();
    ASSERT_EQ(result.sent_types.size(), c.frames);
    EXPECT_EQ(result.rendered, Decodable(result, c.lost_frame));
    // A picture from a wrong reference falls far below the same picture of a loss-free run; a
    // few pictures after the pattern's jumps are below 25 dB in both.
    for (const auto &entry : result.psnr) {
      const auto same = clean.find(entry.first);
      const double floor = same == clean.end() ? 25 : std::min(25.0, same->second - 2);
      EXPECT_GT(entry.second, floor) << "frame " << entry.first << " from a wrong reference";
    }
    EXPECT_GE(result.resent, static_cast<int>(c.lost_once.size()));
    // Only a loss asks for a key frame: a start that the link reorders needs none.
    EXPECT_EQ(KeyFramesFrom(result, 1) > 0, c.key_frame_after_loss);
    EXPECT_EQ(result.key_requests > 0, c.key_frame_after_loss);
    EXPECT_GT(result.acks, 0) << "key frames are acknowledged";
    // The decoder never sees a frame past a gap, so a loss alone asks for no slice-loss report.
    EXPECT_EQ(result.slice_losses, 0);
    EXPECT_GT(result.rendered.back(), static_cast<uint32_t>(std::max(c.lost_frame, 0)))
        << "pictures resume";
  }
}

} // namespace
} // namespace webrtc
