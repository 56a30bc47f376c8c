#include "video/coding/session_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/video_frame_type.h"

namespace webrtc {
namespace {

struct PacketSpec {
  uint16_t sequence_number;
  bool first;
  bool marker;
  std::string payload;
};

VideoPacket MakePacket(const PacketSpec &spec, bool h264) {
  VideoPacket packet;
  packet.sequence_number = spec.sequence_number;
  packet.first_packet = spec.first;
  packet.marker_bit = spec.marker;
  packet.data = reinterpret_cast<const uint8_t *>(spec.payload.data());
  packet.size = spec.payload.size();
  packet.frame_type = packet.size == 0 ? kVideoFrameEmpty : kVideoFrameDelta;
  packet.length_prefix = h264;
  packet.codec = h264 ? kVideoCodecH264 : kVideoCodecVP8;
  return packet;
}

class SessionInfoTest : public ::testing::Test {
protected:
  int32_t Insert(const PacketSpec &spec, bool h264 = false) {
    bool duplicate = false;
    const int32_t added = session_.InsertPacket(MakePacket(spec, h264), buffer_.data(), &duplicate);
    last_duplicate_ = duplicate;
    if (added > 0)
      length_ += added;
    return added;
  }
  std::string Bytes() const { return std::string(buffer_.begin(), buffer_.begin() + length_); }

  VCMSessionInfo session_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4096);
  size_t length_ = 0;
  bool last_duplicate_ = false;
};

TEST_F(SessionInfoTest, CompletesWhenTheMiddlePacketArrivesAndSeesItsCopyAsDuplicate) {
  EXPECT_EQ(Insert({10, true, false, "aa"}), 2);
  EXPECT_EQ(Insert({12, false, true, "cc"}), 2);
  EXPECT_FALSE(session_.complete());
  EXPECT_EQ(Insert({11, false, false, "bb"}), 2);
  EXPECT_TRUE(session_.complete());
  EXPECT_EQ(Bytes(), "aabbcc");
  EXPECT_EQ(Insert({11, false, false, "bb"}), 0);
  EXPECT_TRUE(last_duplicate_);
  EXPECT_EQ(Bytes(), "aabbcc");
}

TEST_F(SessionInfoTest, EarlierPacketGoesFirstWithLengthPrefixes) {
  EXPECT_EQ(Insert({21, false, true, "xyz"}, true), 5);
  EXPECT_EQ(Insert({20, true, false, "ab"}, true), 4);
  EXPECT_EQ(session_.packet(0).sequence_number, 20);
  EXPECT_EQ(Bytes(), std::string("\0\x02"
                                 "ab"
                                 "\0\x03"
                                 "xyz",
                                 9));
  EXPECT_TRUE(session_.complete());
  // The moved packet's pointer follows its bytes.
  EXPECT_EQ(std::memcmp(session_.packet(1).data + 2, "xyz", 3), 0);
}

TEST_F(SessionInfoTest, SequenceWrapIsAdjacent) {
  Insert({65535, true, false, "a"});
  Insert({0, false, true, "b"});
  EXPECT_EQ(session_.highest_index(), 1);
  EXPECT_TRUE(session_.complete());
  EXPECT_EQ(Bytes(), "ab");
}

TEST_F(SessionInfoTest, EmptyPacketsWidenOnlyTheirRange) {
  EXPECT_EQ(Insert({65534, false, false, ""}), 0);
  EXPECT_EQ(Insert({1, false, false, ""}), 0);
  EXPECT_FALSE(session_.HasPackets());
  EXPECT_EQ(session_.lowest_empty_sequence_number(), 65534);
  EXPECT_EQ(session_.highest_empty_sequence_number(), 1);
}

TEST_F(SessionInfoTest, PacketsOutsideEightHundredSlotsAreErrors) {
  Insert({1000, true, false, "a"});
  EXPECT_EQ(Insert({1800, false, true, "b"}), -1);
  EXPECT_EQ(Insert({1799, false, false, "b"}), 1);
  // Shifting the others up by one would push the highest past the last slot.
  EXPECT_EQ(Insert({999, true, false, "c"}), -1);
  EXPECT_EQ(Bytes(), "ab");
}

TEST_F(SessionInfoTest, CompleteNeedsFirstMarkerAndNoHole) {
  Insert({5, false, false, "b"});
  Insert({6, false, true, "c"});
  EXPECT_FALSE(session_.complete()); // slot 0 is not the picture's start
  Insert({4, true, false, "a"});
  EXPECT_TRUE(session_.complete());
  EXPECT_EQ(Bytes(), "abc");
}

TEST_F(SessionInfoTest, ResetClearsSlots) {
  Insert({7, true, true, "k"});
  session_.Reset();
  EXPECT_FALSE(session_.HasPackets());
  EXPECT_FALSE(session_.complete());
  EXPECT_EQ(session_.frame_type(), kVideoFrameDelta);
  length_ = 0;
  EXPECT_EQ(Insert({7, true, true, "k"}), 1);
  EXPECT_FALSE(last_duplicate_);
}

} // namespace
} // namespace webrtc
