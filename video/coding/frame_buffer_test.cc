/*
 * Checks how a frame buffer moves from free through empty and incomplete to decoding and back to
 * free. Each test builds packets with the Packet helper, feeds them to a fresh VCMFrameBuffer
 * through InsertPacket and reads back the frame's fields. A new buffer is free and refuses
 * packets, so a test has to call SetState(kStateEmpty) before it can insert anything.
 */
#include "video/coding/frame_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace webrtc {
namespace {

// The packet borrows the storage of `bytes`, so the vector has to live until InsertPacket returns.
// Empty `bytes` give a null data pointer and force kVideoFrameEmpty, whatever frame_type was
// passed.
VideoPacket Packet(uint32_t timestamp, uint16_t sequence_number, const std::vector<uint8_t> &bytes,
                   bool first, bool marker, int32_t frame_type = kVideoFrameDelta) {
  VideoPacket packet;
  packet.payload_type = 120;
  packet.timestamp = timestamp;
  packet.sequence_number = sequence_number;
  packet.data = bytes.empty() ? nullptr : bytes.data();
  packet.size = bytes.size();
  packet.first_packet = first;
  packet.marker_bit = marker;
  packet.frame_type = bytes.empty() ? kVideoFrameEmpty : frame_type;
  packet.codec = kVideoCodecVP8;
  return packet;
}

TEST(FrameBufferTest, FreeFrameRefusesAndEmptyFrameTakesTheFirstPacketsFields) {
  VCMFrameBuffer frame;
  const std::vector<uint8_t> bytes(10, 1);
  bool complete = false, duplicate = false;
  EXPECT_FALSE(frame.InsertPacket(Packet(900, 5, bytes, true, false), &complete, &duplicate));

  frame.SetState(kStateEmpty);
  VideoPacket packet = Packet(900, 5, bytes, true, false, kVideoFrameKey);
  packet.picture_id = 77;
  packet.layer_index = 3;
  packet.extension_byte = 64; // a quarter turn
  packet.layer_flag = 1;
  ASSERT_TRUE(frame.InsertPacket(packet, &complete, &duplicate));
  EXPECT_EQ(frame.state(), kStateIncomplete);
  EXPECT_EQ(frame.timestamp, 900u);
  EXPECT_EQ(frame.picture_id, 77);
  EXPECT_EQ(frame.layer_index, 3);
  EXPECT_EQ(frame.rotation, 90);
  EXPECT_EQ(frame.layer_flag, 1);
  EXPECT_EQ(frame.payload_type, 120);
  EXPECT_TRUE(frame.IsKeyFrame());
  EXPECT_EQ(frame.length, 10u);

  // Only the timestamp 901 is wrong here. The next call sends the same sequence number with 900
  // and completes the frame, which shows that the refused packet left nothing behind.
  EXPECT_FALSE(frame.InsertPacket(Packet(901, 6, bytes, false, true), &complete, &duplicate));
  ASSERT_TRUE(frame.InsertPacket(Packet(900, 6, bytes, false, true), &complete, &duplicate));
  EXPECT_TRUE(complete);
  EXPECT_EQ(frame.LowSequenceNumber(), 5);
  EXPECT_EQ(frame.HighSequenceNumber(), 6);
}

TEST(FrameBufferTest, RotationRoundsToQuarterTurns) {
  // 63 and 64 sit on either side of a step, as do 127 and 128. The value is rounded down: 255 / 64
  // is 3 whole steps, so 270 degrees.
  struct Case {
    uint8_t extension_byte;
    int32_t degrees;
  } cases[] = {{0, 0}, {63, 0}, {64, 90}, {127, 90}, {128, 180}, {192, 270}, {255, 270}};
  const std::vector<uint8_t> bytes(1, 0);
  for (const Case &c : cases) {
    VCMFrameBuffer frame;
    frame.SetState(kStateEmpty);
    VideoPacket packet = Packet(1, 1, bytes, true, true);
    packet.extension_byte = c.extension_byte;
    bool complete, duplicate;
    ASSERT_TRUE(frame.InsertPacket(packet, &complete, &duplicate));
    EXPECT_EQ(frame.rotation, c.degrees) << int{c.extension_byte};
  }
}

TEST(FrameBufferTest, GrowsInStepsKeepsBytesAndStopsAtFourMegabytes) {
  VCMFrameBuffer frame;
  frame.SetState(kStateEmpty);
  bool complete, duplicate;
  std::vector<std::vector<uint8_t>> payloads;
  for (int i = 0; i < 4; ++i)
    payloads.emplace_back(20000, static_cast<uint8_t>(i + 1));
  // Inserted out of order so that growth also moves bytes already placed.
  const int order[] = {3, 0, 2, 1};
  for (int i : order)
    ASSERT_TRUE(
        frame.InsertPacket(Packet(7, 100 + i, payloads[i], i == 0, i == 3), &complete, &duplicate));
  EXPECT_TRUE(complete);
  EXPECT_EQ(frame.length, 80000u);
  // The frame holds 80000 bytes, so a capacity that is a multiple of 30000 has to be at least
  // 90000.
  EXPECT_EQ(frame.size % 30000, 0u);
  // Payload i is filled with i + 1, so the last byte of each 20000-byte stretch shows whether
  // sequence order won over insertion order: index 19999 holds 1 and index 79999 holds 4.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(frame.buffer[i * 20000 + 19999], i + 1);

  VCMFrameBuffer big;
  big.SetState(kStateEmpty);
  const std::vector<uint8_t> chunk(60000, 9);
  bool refused = false;
  // 66 chunks make 3960000 bytes and a 67th would pass the limit of 4000000, so a refusal is due
  // long before round 200. The bound ends the loop if no refusal comes.
  for (int i = 0; i < 200 && !refused; ++i)
    refused = !big.InsertPacket(Packet(8, i, chunk, i == 0, false), &complete, &duplicate);
  EXPECT_TRUE(refused);
  EXPECT_LE(big.size, VCMFrameBuffer::kMaxFrameBytes);
}

TEST(FrameBufferTest, PacketWithSizeButNoDataIsRefused) {
  VCMFrameBuffer frame;
  frame.SetState(kStateEmpty);
  VideoPacket packet = Packet(1, 1, {}, true, true);
  // Set after the helper has run, so that data stays null while size claims five bytes.
  packet.size = 5;
  bool complete, duplicate;
  EXPECT_FALSE(frame.InsertPacket(packet, &complete, &duplicate));
}

TEST(FrameBufferTest, FreeingClearsTheFrameAndDecodingTakesTheFrameType) {
  VCMFrameBuffer frame;
  frame.SetState(kStateEmpty);
  const std::vector<uint8_t> bytes(3, 1);
  bool complete, duplicate;
  ASSERT_TRUE(frame.InsertPacket(Packet(5, 1, bytes, true, true, kVideoFrameGolden), &complete,
                                 &duplicate));
  frame.SetState(kStateDecoding);
  EXPECT_EQ(frame.frame_type, kVideoFrameGolden);
  frame.SetState(kStateFree);
  EXPECT_EQ(frame.length, 0u);
  EXPECT_FALSE(frame.HasPackets());
  EXPECT_EQ(frame.codec(), kVideoCodecUnknown);
  // Both getters report -1 when the frame has no packets to take a value from.
  EXPECT_EQ(frame.PictureId(), -1);
  EXPECT_EQ(frame.LowSequenceNumber(), -1);
}

} // namespace
} // namespace webrtc
