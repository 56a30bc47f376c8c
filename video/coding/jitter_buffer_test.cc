/*
 * Feeds hand-built VP8 packets to VCMJitterBuffer and checks which frames come out and in what
 * order, which sequence numbers it asks for again, and when it wants a key frame. A test describes
 * a packet as a Sent, HeaderOf turns that into an RTP header, and InsertPacket answers through the
 * key-frame flag, the NACK array and the list of complete frames. Time is a plain number passed in
 * with each packet, so a wait is tested by raising it, without sleeping. Frames that come out are
 * given back with ReleaseFrame or ReturnFrames so that the buffer can reuse them.
 */
#include "video/coding/jitter_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "media/video_frame_type.h"

namespace webrtc {
namespace {

constexpr uint8_t kVp8PayloadType = 120;

// The tests fill this by position, so the order of the fields matters. What a test leaves out
// makes the packet part of a delta frame with picture id 0 that is not droppable.
struct Sent {
  uint16_t sequence_number;
  uint32_t timestamp;
  bool first;
  bool marker;
  int32_t frame_type = kVideoFrameDelta;
  int16_t picture_id = 0;
  uint8_t layer_flag = 0;
  uint8_t previous_layer_flag = 0;
  int16_t layer_index = 0;
};

// The VP8 packet header of `sent`; its layer index is left unset.
WebRtcRTPHeader HeaderOf(const Sent &sent, uint8_t payload_type) {
  WebRtcRTPHeader header;
  header.payload_type = payload_type;
  header.sequence_number = sent.sequence_number;
  header.timestamp = sent.timestamp;
  header.marker_bit = sent.marker;
  header.codec_header.codec = kRtpVideoVp8;
  header.codec_header.start_of_picture = sent.first;
  header.codec_header.frame_type = sent.frame_type;
  header.codec_header.picture_id = sent.picture_id;
  header.codec_header.extension_flags[0] = sent.layer_flag;
  header.codec_header.extension_flags[1] = sent.previous_layer_flag;
  return header;
}

class JitterBufferTest : public ::testing::Test {
protected:
  void Insert(const Sent &sent, size_t size = 100) {
    WebRtcRTPHeader header = HeaderOf(sent, payload_type_);
    header.codec_header.layer_index = sent.layer_index;
    // Each packet is filled with the low byte of its sequence number. A size of 0 leaves the
    // vector empty, and data() may then be null.
    payload_.assign(size, static_cast<uint8_t>(sent.sequence_number));
    buffer_.InsertPacket(payload_.data(), size, header, now_ms_, &key_frame_wanted_, nack_,
                         &nack_count_, &complete_);
  }
  // A one-packet frame.
  void InsertFrame(uint16_t sequence_number, uint32_t timestamp, int32_t frame_type,
                   int16_t picture_id, uint8_t layer_flag = 0, uint8_t previous_layer_flag = 0) {
    Insert({sequence_number, timestamp, true, true, frame_type, picture_id, layer_flag,
            previous_layer_flag});
  }
  // Reads each timestamp before the frame goes back to the buffer, which may reuse it. Clearing
  // the list afterwards means the next call reports only frames completed since this one, because
  // InsertPacket appends to the list.
  std::vector<uint32_t> TakeCompleteTimestamps() {
    std::vector<uint32_t> timestamps;
    for (VCMFrameBuffer *frame : complete_) {
      timestamps.push_back(frame->timestamp);
      buffer_.ReleaseFrame(frame);
    }
    complete_.clear();
    return timestamps;
  }
  // Only the first nack_count_ entries belong to the last InsertPacket call; the rest of the array
  // is left over or was never written.
  std::vector<uint16_t> NackList() const { return {nack_, nack_ + nack_count_}; }

  VCMJitterBuffer buffer_{1};
  // A member rather than the constant, so that a test can change the payload type in the middle of
  // a stream.
  uint8_t payload_type_ = kVp8PayloadType;
  // Stands still unless a test raises it, so packets inserted back to back arrive in the same
  // millisecond.
  int64_t now_ms_ = 1000;
  std::vector<uint8_t> payload_;
  bool key_frame_wanted_ = false;
  uint16_t nack_[VCMJitterBuffer::kMaxNackList];
  int32_t nack_count_ = 0;
  std::vector<VCMFrameBuffer *> complete_;
};

// The marker on 12 shows where the frame ends, but 11 is still missing, so nothing may come out
// until it arrives. The length of 300 is three payloads of the default 100 bytes.
TEST_F(JitterBufferTest, KeyFrameOfThreePacketsCompletesWhenTheMiddleArrives) {
  Insert({10, 3000, true, false, kVideoFrameKey});
  EXPECT_TRUE(complete_.empty());
  Insert({12, 3000, false, true, kVideoFrameKey});
  EXPECT_TRUE(complete_.empty());
  Insert({11, 3000, false, false, kVideoFrameKey});
  ASSERT_EQ(complete_.size(), 1u);
  EXPECT_EQ(complete_[0]->length, 300u);
  EXPECT_EQ(complete_[0]->state(), kStateDecoding);
  EXPECT_EQ(complete_[0]->frame_type, kVideoFrameKey);
  EXPECT_EQ(buffer_.LastDecodedSequenceNumber(), 12);
  TakeCompleteTimestamps();
  // A late copy of a decoded frame's packet is old and dropped.
  Insert({11, 3000, false, false, kVideoFrameKey});
  EXPECT_TRUE(complete_.empty());
  EXPECT_EQ(buffer_.old_packets_dropped(), 1);
}

// The delta frame is whole, yet it has nothing to refer to, so it stays inside and the key-frame
// flag goes up. The key frame after it comes out alone and takes the flag down again.
TEST_F(JitterBufferTest, WithoutAKeyFrameOnlyKeyFramesAreAskedFor) {
  InsertFrame(1, 100, kVideoFrameDelta, 1);
  EXPECT_TRUE(key_frame_wanted_);
  EXPECT_TRUE(complete_.empty());
  InsertFrame(2, 200, kVideoFrameKey, 2);
  EXPECT_EQ(TakeCompleteTimestamps(), std::vector<uint32_t>({200}));
  EXPECT_FALSE(key_frame_wanted_);
}

// Both counters wrap in this stream: the sequence numbers run 65534, 65535, 0 and the timestamps
// 0xffffff00, 0x100, 3000. A plain comparison would put the first frame last; the wrapped distance
// from 0xffffff00 to 0x100 is only 0x200.
TEST_F(JitterBufferTest, FramesComeOutInTimestampOrderAcrossTheWraps) {
  InsertFrame(65534, 0xffffff00u, kVideoFrameKey, 0);
  EXPECT_EQ(TakeCompleteTimestamps().size(), 1u);
  // Frame two arrives after frame three; three waits for two.
  InsertFrame(0, 3000, kVideoFrameDelta, 2);
  EXPECT_TRUE(TakeCompleteTimestamps().empty());
  InsertFrame(65535, 0x00000100u, kVideoFrameDelta, 1);
  EXPECT_EQ(TakeCompleteTimestamps(), std::vector<uint32_t>({0x100u, 3000u}));
  EXPECT_EQ(buffer_.LastDecodedSequenceNumber(), 0);
}

TEST_F(JitterBufferTest, DecodabilityAfterAGap) {
  InsertFrame(100, 1000, kVideoFrameKey, 10);
  TakeCompleteTimestamps();
  // Picture 11 (packet 101) is lost; picture 12 follows a droppable frame. A packet of the next
  // frame comes once a re-send of 101 would have come.
  struct Case {
    // In these rows previous_layer_flag comes before layer_flag, the reverse of the order in Sent
    // and in the insert lambda below. A row that swaps them still compiles but tests something
    // else.
    const char *name;
    uint8_t previous_layer_flag;
    uint8_t layer_flag;
    int16_t picture_id;
    bool decoded;
  } cases[] = {
      {"next picture id over a sequence gap", 0, 0, 11, false},
      {"skips a droppable frame", 1, 0, 12, true},
      {"skips a droppable frame but is itself droppable", 1, 1, 12, false},
      {"skips two pictures", 1, 0, 13, false},
  };
  for (const Case &c : cases) {
    // A new buffer for each case, so that no decoded picture or missing number carries over from
    // the one before.
    VCMJitterBuffer buffer(1);
    bool key;
    int32_t count;
    std::vector<VCMFrameBuffer *> complete;
    int64_t now_ms = 1000;
    auto insert = [&](uint16_t sequence_number, uint32_t timestamp, int32_t type, int16_t id,
                      uint8_t layer_flag, uint8_t previous) {
      const WebRtcRTPHeader header =
          HeaderOf({sequence_number, timestamp, true, true, type, id, layer_flag, previous},
                   kVp8PayloadType);
      const uint8_t bytes[4] = {1, 2, 3, 4};
      buffer.InsertPacket(bytes, sizeof(bytes), header, now_ms, &key, nack_, &count, &complete);
    };
    insert(100, 1000, kVideoFrameKey, 10, 0, 0);
    ASSERT_EQ(complete.size(), 1u);
    insert(102, 3000, kVideoFrameDelta, c.picture_id, c.layer_flag, c.previous_layer_flag);
    // The list is not emptied between the calls, so a size of 1 means that only the key frame has
    // come out so far.
    EXPECT_EQ(complete.size(), 1u) << c.name << ": a re-send of 101 may still come";
    // Moves the clock from 1000 to 1200 ms, past the wait for 101. The buffer learns the new time
    // only from the next packet, which is why 103 has to follow before the result is read.
    now_ms += 200;
    insert(103, 6000, kVideoFrameDelta, static_cast<int16_t>(c.picture_id + 1), 0, 0);
    // Searches for timestamp 3000 instead of counting frames, since the frame made by packet 103
    // may come out as well and is not what the case is about.
    const bool decoded = std::any_of(complete.begin(), complete.end(),
                                     [](const VCMFrameBuffer *f) { return f->timestamp == 3000; });
    EXPECT_EQ(decoded, c.decoded) << c.name;
    buffer.ReturnFrames(complete);
  }
}

// A droppable frame that misses a packet holds up the frame after it while the packet's re-send
// may come: decoded when it does, skipped once the wait is over.
TEST_F(JitterBufferTest, DroppableFrameMissingAPacketWaitsForItsResend) {
  struct Case {
    const char *name;
    int resend_after_ms; // after the droppable frame's first packet; 0: never
    std::vector<uint32_t> decoded_before_resend;
    std::vector<uint32_t> decoded_after;
  } cases[] = {
      {"the re-send comes 100 ms later", 100, {}, {4000, 7000, 10000}},
      {"the re-send comes after the frame was given up", 400, {}, {7000, 10000}},
      {"no re-send", 0, {}, {7000, 10000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    VCMJitterBuffer buffer(1);
    std::vector<VCMFrameBuffer *> complete;
    int64_t now_ms = 1000;
    auto insert = [&](const Sent &sent) {
      const WebRtcRTPHeader header = HeaderOf(sent, kVp8PayloadType);
      const uint8_t bytes[4] = {1, 2, 3, 4};
      bool key = false;
      int32_t count = 0;
      buffer.InsertPacket(bytes, sizeof(bytes), header, now_ms, &key, nack_, &count, &complete);
    };
    // Empties the list as it reads it, so each check sees only the frames completed since the
    // previous check.
    auto decoded = [&] {
      std::vector<uint32_t> timestamps;
      for (VCMFrameBuffer *frame : complete)
        timestamps.push_back(frame->timestamp);
      buffer.ReturnFrames(complete);
      complete.clear();
      return timestamps;
    };
    insert({10, 1000, true, true, kVideoFrameKey, 1});
    ASSERT_EQ(decoded(), std::vector<uint32_t>({1000}));
    // Picture 2 is droppable and loses its second packet (12); picture 3 skips it.
    insert({11, 4000, true, false, kVideoFrameDelta, 2, 1, 0});
    // The droppable picture's first packet came at 1000 ms, and pictures 3 and 4 follow at 1033
    // and 1066 ms. Both are whole, but in all three cases they must still be held at this point.
    now_ms += 33;
    insert({13, 7000, true, true, kVideoFrameDelta, 3, 0, 1});
    now_ms += 33;
    insert({14, 10000, true, true, kVideoFrameDelta, 4, 0, 0});
    EXPECT_EQ(decoded(), c.decoded_before_resend);
    now_ms = 1000 + 100;
    // Picture 5 is there to carry the clock into the buffer, at 1100 ms with packet 15 and at 1300
    // ms with packet 16. It never gets a marker.
    insert({15, 13000, true, false, kVideoFrameDelta, 5, 0, 0});
    if (c.resend_after_ms == 100)
      insert({12, 4000, false, true, kVideoFrameDelta, 2, 1, 0});
    now_ms = 1000 + 300;
    insert({16, 13000, false, false, kVideoFrameDelta, 5, 0, 0});
    if (c.resend_after_ms == 400) {
      // By now the packet at 1300 ms has made the buffer give picture 2 up, so its missing half
      // must not bring 4000 back after 7000 and 10000 have come out.
      now_ms = 1000 + 400;
      insert({12, 4000, false, true, kVideoFrameDelta, 2, 1, 0});
    }
    std::vector<uint32_t> after = decoded();
    // Whether picture 5 comes out is not part of this test, so its timestamp is removed before the
    // comparison.
    after.erase(std::remove(after.begin(), after.end(), 13000u), after.end());
    EXPECT_EQ(after, c.decoded_after);
  }
}

// Under jitter a re-send may come no later than a packet the path held back: a packet whose
// number was asked for dates its frame as re-sent (its transit is a round trip and a wait more
// than the path's), one that only came out of order does not.
TEST(JitterBufferResendTest, APacketThatWasAskedForDatesItsFrameAsResent) {
  struct Case {
    const char *name;
    // The list goes out at 1101 ms. Arriving at 1090 is therefore too early to have been asked
    // for, and the last case arrives one millisecond after the request stops being remembered.
    int64_t missing_arrive_ms; // packets 11 and 12 of picture 2
    bool asked;
    bool dated_by_resend;
  } cases[] = {
      {"asked for and answered", 1150, true, true},
      {"only out of order", 1090, false, false},
      {"answered after the ask was forgotten", 1101 + ResendRequests::kRememberedMs + 1, true,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    VCMJitterBuffer buffer(1);
    std::vector<VCMFrameBuffer *> complete;
    uint16_t nack[VCMJitterBuffer::kMaxNackList];
    int32_t nack_count = 0;
    std::vector<uint16_t> asked;
    auto insert = [&](const Sent &sent, int64_t now_ms) {
      const WebRtcRTPHeader header = HeaderOf(sent, kVp8PayloadType);
      const uint8_t bytes[4] = {1, 2, 3, 4};
      bool key = false;
      buffer.InsertPacket(bytes, sizeof(bytes), header, now_ms, &key, nack, &nack_count,
                          &complete);
      // Each call writes its own list over the array, so the numbers are gathered here to tell
      // later whether 11 was ever requested.
      asked.insert(asked.end(), nack, nack + nack_count);
    };
    insert({10, 1000, true, true, kVideoFrameKey, 1}, 1000);
    // Picture 3 arrives before picture 2; a NACK list is due from 1101 ms on.
    insert({13, 7000, true, true, kVideoFrameDelta, 3}, 1080);
    // This packet does the asking: it is the first to arrive once a list is due, while 11 and 12
    // are still missing. Without it no list goes out before the two arrive.
    if (c.asked)
      insert({14, 10000, true, true, kVideoFrameDelta, 4}, 1101);
    insert({11, 4000, true, false, kVideoFrameDelta, 2}, c.missing_arrive_ms);
    insert({12, 4000, false, true, kVideoFrameDelta, 2}, c.missing_arrive_ms);
    // Checks the setup itself: if 11 was not requested exactly when the case says so, the flag
    // checked below would prove nothing.
    EXPECT_EQ(c.asked, std::find(asked.begin(), asked.end(), 11) != asked.end());
    const auto picture_2 = std::find_if(complete.begin(), complete.end(),
                                        [](VCMFrameBuffer *frame) { return frame->timestamp == 4000; });
    ASSERT_NE(picture_2, complete.end());
    EXPECT_EQ(c.dated_by_resend, (*picture_2)->first_packet_resent);
    // The mark must stay on picture 2 alone; the frames that were waiting behind it came on their
    // first send.
    for (VCMFrameBuffer *frame : complete)
      EXPECT_EQ(frame == *picture_2 && c.dated_by_resend, frame->first_packet_resent);
    buffer.ReturnFrames(complete);
  }
}

TEST_F(JitterBufferTest, NackListHoldsTheMissingNumbers) {
  InsertFrame(10, 1000, kVideoFrameKey, 0);
  TakeCompleteTimestamps();
  // The key frame's call sent a (empty) list, so the next is due 101 ms later.
  Insert({11, 4000, true, false});
  Insert({13, 4000, false, false});
  EXPECT_EQ(nack_count_, 0);
  now_ms_ += 101;
  // With 10 decoded and 11, 13 and 16 here, the gaps are 12, 14 and 15. The last two count
  // although it is unknown which frame they belong to.
  Insert({16, 7000, false, true});
  EXPECT_EQ(NackList(), std::vector<uint16_t>({12, 14, 15}));
  // Not due again within 101 ms.
  now_ms_ += 50;
  Insert({12, 4000, false, false});
  EXPECT_EQ(nack_count_, 0);
  // Now 110 ms after the last list, so a new one is due. Packet 14 completes the frame of 11 to
  // 14, which leaves 15, the one in front of the frame at 7000.
  now_ms_ += 60;
  Insert({14, 4000, false, true});
  EXPECT_EQ(TakeCompleteTimestamps(), std::vector<uint32_t>({4000}));
  EXPECT_EQ(NackList(), std::vector<uint16_t>({15}));
}

// No earlier packet shows where the stream starts, but 50 is not the start of its picture, so 49
// must exist. It is requested at once, with no earlier list to wait for.
TEST_F(JitterBufferTest, BeforeAnythingDecodedTheNumberBeforeAHeadlessFrameIsAskedFor) {
  Insert({50, 1000, false, true, kVideoFrameKey});
  EXPECT_EQ(NackList(), std::vector<uint16_t>({49}));
  Insert({49, 1000, true, false, kVideoFrameKey});
  EXPECT_EQ(TakeCompleteTimestamps(), std::vector<uint32_t>({1000}));
}

// Only the first packet of a VP8 picture says whether it is a key frame: before it arrives the
// picture is no reason to ask for one, unless a later picture came while it was missing.
TEST_F(JitterBufferTest, StartOfTheStreamArrivingSecondWantsNoKeyFrame) {
  struct Case {
    const char *name;
    std::vector<Sent> arrivals;
    bool key_frame_wanted_at_last;
    size_t complete;
  } cases[] = {
      {"key frame's two packets swapped",
       {{11, 3000, false, true}, {10, 3000, true, false, kVideoFrameKey}},
       false,
       1},
      {"key frame's last packet first",
       {{12, 3000, false, true}, {10, 3000, true, false, kVideoFrameKey}, {11, 3000, false, false}},
       false,
       1},
      {"a later picture while the start is missing",
       {{11, 3000, false, true}, {12, 6000, true, true}},
       true,
       0},
      {"a delta frame's start", {{10, 3000, true, false}}, true, 0},
  };
  for (const Case &c : cases) {
    // The cases share the fixture's buffer; flushing puts each of them back at the start of a
    // stream, with nothing decoded.
    buffer_.Flush(now_ms_);
    for (size_t i = 0; i < c.arrivals.size(); ++i) {
      Insert(c.arrivals[i]);
      // The packets before the last must not raise the flag; what the last one does is checked
      // after the loop.
      if (i + 1 < c.arrivals.size()) {
        EXPECT_FALSE(key_frame_wanted_) << c.name << ", packet " << i;
      }
    }
    EXPECT_EQ(key_frame_wanted_, c.key_frame_wanted_at_last) << c.name;
    EXPECT_EQ(complete_.size(), c.complete) << c.name;
    TakeCompleteTimestamps();
    now_ms_ += 1000;
  }
}

// The packets numbered 500 to 799 are 300 old ones and must change nothing. Number 800 is the
// 301st and empties the buffer, which shows as a last decoded number of -1.
TEST_F(JitterBufferTest, MoreThanThreeHundredOldPacketsFlushAndWantAKeyFrame) {
  InsertFrame(1000, 90000, kVideoFrameKey, 0);
  TakeCompleteTimestamps();
  for (int i = 0; i < 300; ++i) {
    Insert({static_cast<uint16_t>(500 + i), 80000, true, true});
    ASSERT_FALSE(key_frame_wanted_) << i;
  }
  EXPECT_EQ(buffer_.LastDecodedSequenceNumber(), 1000);
  Insert({800, 80000, true, true});
  EXPECT_TRUE(key_frame_wanted_);
  EXPECT_EQ(buffer_.LastDecodedSequenceNumber(), -1);
}

// Going from 0 to 452 leaves 1 to 451 missing, one more than the 450 that are tolerated. The key
// frame at 460 makes everything before it unneeded, so the list is empty. Later the jump from 461
// to 1000 leaves 538 missing with no key frame to continue from.
TEST_F(JitterBufferTest, MoreThanFourHundredFiftyMissingDropsFramesUntilAKeyFrame) {
  InsertFrame(0, 1000, kVideoFrameKey, 0);
  TakeCompleteTimestamps();
  now_ms_ += 200;
  // A frame past a gap of 451 numbers, then a key frame behind it.
  Insert({452, 2000, true, false});
  now_ms_ += 200;
  Insert({460, 3000, true, false, kVideoFrameKey});
  EXPECT_EQ(NackList(), std::vector<uint16_t>({}));
  Insert({461, 3000, false, true, kVideoFrameKey});
  EXPECT_EQ(TakeCompleteTimestamps(), std::vector<uint32_t>({3000}));

  // Without a key frame to fall back on the buffer empties.
  now_ms_ += 200;
  Insert({1000, 5000, true, false});
  EXPECT_EQ(nack_count_, 0);
  EXPECT_EQ(buffer_.LastDecodedSequenceNumber(), 0xffff);
}

// Packet 2 directly follows the decoded key frame and differs only in its payload type, so the
// change of type alone must cause the restart.
TEST_F(JitterBufferTest, NewPayloadTypeStartsOverAndWantsAKeyFrame) {
  InsertFrame(1, 100, kVideoFrameKey, 0);
  TakeCompleteTimestamps();
  payload_type_ = 122;
  InsertFrame(2, 200, kVideoFrameDelta, 1);
  EXPECT_TRUE(key_frame_wanted_);
  EXPECT_TRUE(complete_.empty());
  EXPECT_EQ(buffer_.LastDecodedSequenceNumber(), -1);
}

TEST_F(JitterBufferTest, ReturnedFramesAreReusedAndAtMostOneHundredExist) {
  InsertFrame(0, 0, kVideoFrameKey, 0);
  TakeCompleteTimestamps();
  for (int i = 1; i < 2000; ++i) {
    InsertFrame(static_cast<uint16_t>(i), i * 3000u, kVideoFrameDelta, static_cast<int16_t>(i));
    ASSERT_EQ(TakeCompleteTimestamps().size(), 1u) << i;
  }
  // Each frame was given back before the next arrived, so nearly 2000 frames must pass through the
  // initial pool without it growing.
  EXPECT_EQ(buffer_.frames_allocated(), VCMJitterBuffer::kStartFrames);

  // Frames kept by the decoder and frames waiting for a lost packet fill the slots.
  for (int i = 0; i < 150; ++i)
    Insert({static_cast<uint16_t>(3000 + 2 * i), 9000000u + i * 3000u, false, true});
  EXPECT_LE(buffer_.frames_allocated(), VCMJitterBuffer::kMaxFrames);
}

TEST_F(JitterBufferTest, RandomPacketsNeverBreakIt) {
  // The fixed seed makes a failing run repeat with the same build.
  std::mt19937 random(27);
  for (int i = 0; i < 20000; ++i) {
    // Timestamps fall in four groups a quarter of the 32-bit range apart, each with five values
    // 3000 apart. This mixes packets of the same frame, close neighbours, and jumps of about half
    // the range, where older and newer are hard to tell apart.
    Sent sent{static_cast<uint16_t>(random()),
              static_cast<uint32_t>(random() % 4) * 0x40000000u +
                  static_cast<uint32_t>(random() % 5) * 3000u,
              random() % 2 == 0, random() % 2 == 0};
    sent.frame_type = static_cast<int32_t>(random() % 7);
    sent.picture_id = static_cast<int16_t>(random() % 0x8000);
    sent.layer_flag = random() % 2;
    sent.previous_layer_flag = random() % 2;
    sent.layer_index = static_cast<int16_t>(random() % 3);
    payload_type_ = random() % 50 == 0 ? 122 : kVp8PayloadType;
    now_ms_ += random() % 40;
    // About one packet in eight is empty; the others carry 1 to 1400 bytes.
    Insert(sent, random() % 8 == 0 ? 0 : 1 + random() % 1400);
    ASSERT_LE(nack_count_, VCMJitterBuffer::kMaxNackList);
    for (VCMFrameBuffer *frame : complete_) {
      ASSERT_EQ(frame->state(), kStateDecoding);
      ASSERT_LE(frame->length, frame->size);
    }
    // Giving the frames back in each round keeps the pool from filling up with finished frames.
    TakeCompleteTimestamps();
  }
}

} // namespace
} // namespace webrtc
