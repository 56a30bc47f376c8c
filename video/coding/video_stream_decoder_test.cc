/*
 * Runs real VP8 streams through VideoStreamDecoder and checks the pictures that come out and the
 * feedback each packet is answered with. Vp8Stream encodes test pictures, StreamSender cuts them
 * into RTP packets and plays the network, and RecordingChannel keeps what is delivered. The test's
 * own thread serves as decoder thread and ProcessMessages gives queued messages their turn, so
 * results can be read without locking. Loss and re-sending are made by leaving out or marking
 * packets, and time passes when a test advances now_ms.
 */
#include "video/coding/video_stream_decoder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "base/thread.h"
#include "testing/test_pattern.h"
#include "video/coding/vp8_decoder.h"
#include "video/coding/vp8_encoder.h"

namespace webrtc {
namespace {

constexpr uint32_t kWidth = 176;
constexpr uint32_t kHeight = 144;
constexpr size_t kPacketBytes = 500;

// The bytes are owned here, so a frame outlives the encoder and its callback; to decode it, buffer
// and length must be pointed at `bytes`.
struct EncodedCopy {
  EncodedImage image;
  std::vector<uint8_t> bytes;
};

class CollectingEncoderObserver : public VideoEncoderObserver {
public:
  void OnEncoded(const EncodedImage &image, const uint8_t *data, size_t length,
                 const RTPFragmentationHeader *) override {
    frames.push_back({image, std::vector<uint8_t>(data, data + length)});
  }
  std::vector<EncodedCopy> frames;
};

// A VP8 stream of `count` pictures: a key frame, then predicted frames.
std::vector<EncodedCopy> Vp8Stream(uint32_t count) {
  CollectingEncoderObserver observer;
  VP8Encoder encoder(&observer);
  VideoCodec settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.maxFramerate = 30;
  settings.maxBitrate = 400;
  settings.complexity = -6;
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function that returns the stream.
  EXPECT_TRUE(encoder.InitEncode(settings, 0));
  EXPECT_TRUE(encoder.SetRates(400, 30, 0));
  for (uint32_t i = 0; i < count; ++i) {
    VideoFrame frame = TestPatternFrame(kWidth, kHeight, i);
    // 3000 ticks of the 90 kHz clock are 33 1/3 ms, matching the 30 frames a second set above;
    // picture 2 gets 96000.
    frame.timestamp = 90000 + i * 3000;
    EXPECT_EQ(encoder.Encode(i == 0 ? kFlagKeyFrame : 0, frame), 0);
  }
  return observer.frames;
}

class RecordingChannel : public VideoStreamDecoderObserver {
public:
  void DeliverDecodedFrame(VideoFrame *picture) override {
    VideoFrame copy;
    // A copy rather than a swap, which would take the buffer away from the decoder's picture; the
    // tests read these after later frames have been decoded.
    copy.CopyFrame(*picture);
    pictures.push_back(std::move(copy));
  }
  std::vector<VideoFrame> pictures;
};

// Sends each frame as packets of kPacketBytes, the way the RTP parser describes them.
class StreamSender {
public:
  explicit StreamSender(VideoStreamDecoder *decoder) : decoder_(decoder) {}

  // Returns the headers of this frame alone but appends to `payloads`, so one vector can gather
  // several frames, with indexes that match their headers when those are joined in the same order.
  std::vector<WebRtcRTPHeader> Packetise(const EncodedCopy &frame, int16_t picture_id,
                                         std::vector<std::vector<uint8_t>> *payloads) {
    std::vector<WebRtcRTPHeader> headers;
    // A frame of 1200 bytes becomes packets of 500, 500 and 200: the first has the start flag, the
    // last the marker, the middle one neither. A frame of up to 500 bytes is one packet with both.
    // An empty frame gives none.
    for (size_t offset = 0; offset < frame.bytes.size(); offset += kPacketBytes) {
      const size_t end = std::min(frame.bytes.size(), offset + kPacketBytes);
      WebRtcRTPHeader header;
      header.payload_type = 120;
      header.sequence_number = next_sequence_number_++;
      header.timestamp = frame.image.timestamp;
      header.marker_bit = end == frame.bytes.size();
      header.codec_header.codec = kRtpVideoVp8;
      header.codec_header.start_of_picture = offset == 0;
      header.codec_header.frame_type = frame.image.frame_type;
      header.codec_header.picture_id = picture_id;
      header.codec_header.layer_index = 0;
      headers.push_back(header);
      payloads->emplace_back(frame.bytes.begin() + offset, frame.bytes.begin() + end);
    }
    return headers;
  }
  VideoStreamState Send(const WebRtcRTPHeader &header, const std::vector<uint8_t> &payload) {
    VideoStreamState state;
    decoder_->IncomingPacket(payload.data(), payload.size(), header, now_ms, &state);
    return state;
  }

  // Packetises `frame` and sends every packet; each packet's answer.
  std::vector<VideoStreamState> SendFrame(const EncodedCopy &frame, int16_t picture_id) {
    std::vector<std::vector<uint8_t>> payloads;
    const std::vector<WebRtcRTPHeader> headers = Packetise(frame, picture_id, &payloads);
    std::vector<VideoStreamState> states;
    for (size_t i = 0; i < headers.size(); ++i)
      states.push_back(Send(headers[i], payloads[i]));
    return states;
  }

  int64_t now_ms = 1000000;

private:
  VideoStreamDecoder *decoder_;
  // Six packets take 65530 to 65535 and the seventh gets 0.
  uint16_t next_sequence_number_ = 65530; // across the wrap
};

TEST(VideoStreamDecoderTest, Vp8StreamDecodesToTheSamePicturesAsTheCodecAlone) {
  const std::vector<EncodedCopy> stream = Vp8Stream(12);
  talk_base::AutoThread decoder_thread; // decoding runs at once on the test's thread
  RecordingChannel channel;
  VideoStreamDecoder decoder(1, &channel, &decoder_thread);
  StreamSender sender(&decoder);
  int16_t picture_id = 0;
  for (const EncodedCopy &frame : stream) {
    sender.SendFrame(frame, picture_id++);
    decoder_thread.ProcessMessages(0);
    sender.now_ms += 33;
  }
  decoder_thread.ProcessMessages(0);

  // The reference decodes the same bytes without packets or jitter buffer, so a difference points
  // at the path in between and not at what the encoder lost against the test pattern.
  VP8Decoder reference;
  ASSERT_TRUE(reference.InitDecode());
  // Asserted before the loop, which indexes both lists together.
  ASSERT_EQ(channel.pictures.size(), stream.size());
  // Decoding must run in stream order from the key frame on, because predicted frames build on
  // pictures decoded before them.
  for (size_t i = 0; i < stream.size(); ++i) {
    VCMEncodedFrame encoded;
    // The cast assigns the EncodedImage part alone; buffer and length are then set to the copied
    // bytes.
    static_cast<EncodedImage &>(encoded) = stream[i].image;
    encoded.buffer = const_cast<uint8_t *>(stream[i].bytes.data());
    encoded.length = stream[i].bytes.size();
    VideoFrame *expected = nullptr;
    bool damaged = false;
    ASSERT_TRUE(reference.Decode(encoded, &expected, &damaged));
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(I420Psnr(*expected, channel.pictures[i]), 99) << "picture " << i;
    EXPECT_EQ(channel.pictures[i].timestamp, stream[i].image.timestamp);
  }
  JitterAndLostStatistics jitter;
  VideoDecoderStatistics statistics;
  decoder.GetStatistics(&jitter, &statistics);
  EXPECT_EQ(statistics.frames_decoded, static_cast<int32_t>(stream.size()));
}

// A picture says whether the packet that dates it came by re-send: the render delay leaves such
// arrivals out of the path's spread. A re-send later in the frame dates nothing.
TEST(VideoStreamDecoderTest, APictureDatedByAResentPacketSaysSo) {
  const std::vector<EncodedCopy> stream = Vp8Stream(5);
  talk_base::AutoThread decoder_thread;
  RecordingChannel channel;
  VideoStreamDecoder decoder(1, &channel, &decoder_thread);
  StreamSender sender(&decoder);
  struct Case {
    const char *name;
    bool first_resent;
    bool last_resent;
    uint8_t arrived_resent;
  } cases[] = {
      {"key frame, its last packet re-sent", false, true, 0},
      {"nothing re-sent", false, false, 0},
      {"its only or first packet re-sent", true, false, 1},
      {"every packet re-sent", true, true, 1},
      {"after re-sent ones, nothing re-sent", false, false, 0},
  };
  // Case i describes picture i, so table and stream must have the same length.
  ASSERT_EQ(stream.size(), std::size(cases));
  // With a single packet, front and back would be one header, and the first case would mark the
  // very packet that dates the picture while expecting 0.
  ASSERT_GT(stream[0].bytes.size(), kPacketBytes) << "the key frame needs several packets";
  for (size_t i = 0; i < stream.size(); ++i) {
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<WebRtcRTPHeader> headers =
        sender.Packetise(stream[i], static_cast<int16_t>(i), &payloads);
    headers.front().resent = cases[i].first_resent;
    // The `||` keeps the flag set on the line above when a frame fits one packet and front and
    // back are the same header; assigning last_resent alone would clear it in the third case.
    headers.back().resent = headers.back().resent || cases[i].last_resent;
    for (size_t p = 0; p < headers.size(); ++p)
      sender.Send(headers[p], payloads[p]);
    decoder_thread.ProcessMessages(0);
    sender.now_ms += 33;
  }
  ASSERT_EQ(channel.pictures.size(), stream.size());
  // The fifth case follows two marked pictures, so it also catches a mark carried over from an
  // earlier frame.
  for (size_t i = 0; i < stream.size(); ++i)
    EXPECT_EQ(channel.pictures[i].arrived_resent, cases[i].arrived_resent) << cases[i].name;
}

// The key frame has id 7 and the others 8 to 10. The first answer with 7 belongs to the packet
// that completes the key frame; the two repeats need further packets, which the predicted frames
// supply.
TEST(VideoStreamDecoderTest, KeyFramePictureIdIsAcknowledgedInThreeStates) {
  const std::vector<EncodedCopy> stream = Vp8Stream(4);
  talk_base::AutoThread decoder_thread;
  RecordingChannel channel;
  VideoStreamDecoder decoder(1, &channel, &decoder_thread);
  StreamSender sender(&decoder);
  std::vector<int32_t> acks;
  int16_t picture_id = 7;
  for (const EncodedCopy &frame : stream) {
    for (const VideoStreamState &state : sender.SendFrame(frame, picture_id++))
      acks.push_back(state.picture_id_to_ack);
    decoder_thread.ProcessMessages(0);
  }
  int32_t reported = 0;
  // Starts past the end, so if no answer carries 7 the ASSERT_LT below stops the test before acks
  // is indexed.
  size_t first = acks.size();
  for (size_t i = 0; i < acks.size(); ++i)
    if (acks[i] == 7) {
      ++reported;
      first = std::min(first, i);
    }
  EXPECT_EQ(reported, 3);
  ASSERT_LT(first + 2, acks.size());
  EXPECT_EQ(acks[first + 1], 7);
  EXPECT_EQ(acks[first + 2], 7);
}

TEST(VideoStreamDecoderTest, StreamWithoutKeyFrameAsksForOneAtMostEvery400Ms) {
  std::vector<EncodedCopy> stream = Vp8Stream(30);
  stream.erase(stream.begin()); // the key frame is lost
  talk_base::AutoThread decoder_thread;
  RecordingChannel channel;
  VideoStreamDecoder decoder(1, &channel, &decoder_thread);
  StreamSender sender(&decoder);
  std::vector<int64_t> request_times;
  // Ids start at 1 because the lost key frame would have had 0.
  int16_t picture_id = 1;
  for (const EncodedCopy &frame : stream) {
    // The 29 frames span 1400 ms in steps of 50. The gap must exceed 400, so after a request at 0
    // the next can come at 450; at most 0, 450, 900 and 1350 fit. Packets of one frame share a
    // time, so two requests within a frame would show as a gap of 0.
    for (const VideoStreamState &state : sender.SendFrame(frame, picture_id++))
      if (state.send_key_frame_request)
        request_times.push_back(sender.now_ms);
    decoder_thread.ProcessMessages(0);
    sender.now_ms += 50;
  }
  EXPECT_TRUE(channel.pictures.empty());
  ASSERT_GE(request_times.size(), 2u);
  for (size_t i = 1; i < request_times.size(); ++i)
    EXPECT_GT(request_times[i] - request_times[i - 1], 400) << i;
}

TEST(VideoStreamDecoderTest, NackListIsEmptyOnceTurnedOff) {
  const std::vector<EncodedCopy> stream = Vp8Stream(3);
  talk_base::AutoThread decoder_thread;
  RecordingChannel channel;
  VideoStreamDecoder decoder(1, &channel, &decoder_thread);
  StreamSender sender(&decoder);
  std::vector<std::vector<uint8_t>> payloads;
  std::vector<WebRtcRTPHeader> headers;
  for (uint32_t i = 0; i < 3; ++i) {
    const std::vector<WebRtcRTPHeader> frame_headers =
        sender.Packetise(stream[i], static_cast<int16_t>(i), &payloads);
    headers.insert(headers.end(), frame_headers.begin(), frame_headers.end());
  }
  // Packets 0, 2 and 3 are sent and 1 is left out, so four must exist, whichever frames they
  // belong to.
  ASSERT_GE(headers.size(), 4u);
  // The second packet is lost: the packets after it report it missing until NACK is off.
  sender.Send(headers[0], payloads[0]);
  sender.now_ms += 200;
  const VideoStreamState with_nack = sender.Send(headers[2], payloads[2]);
  EXPECT_GE(with_nack.missing_count, 1);
  // Packet 1 stays absent after this, so the count of 0 below comes from the flag and not from a
  // filled gap.
  decoder.SetReceiveFlag(VideoStreamDecoder::kReceiveFlagNackOff);
  sender.now_ms += 200;
  EXPECT_EQ(sender.Send(headers[3], payloads[3]).missing_count, 0);
}

} // namespace
} // namespace webrtc
