// The packet writers against the real header parser, receiver and payload parsers: every packet
// a writer leaves, completed with the header the manager writes, must parse back into the frame.
#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "base/real_time_clock.h"
#include "media/video_frame_type.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/rtp_writer_audio.h"
#include "rtp_rtcp/rtp_writer_video.h"
#include "rtp_rtcp/vp8_partition_plan.h"
#include "testing/fake_clock.h"

namespace webrtc {
namespace {

// What the manager adds: version, payload type and marker, sequence number, timestamp, SSRC.
std::vector<uint8_t> Complete(const RtpPacketRecord &record, uint8_t payload_type,
                              uint16_t sequence, uint32_t timestamp) {
  // Works on a copy, so the record stays as the writer left it. Byte 0 is ORed rather than set,
  // because the writer's own flag bits there, such as the extension bit, must survive; byte 1 is
  // replaced as a whole.
  std::vector<uint8_t> packet(record.bytes, record.bytes + record.length);
  packet[0] |= 0x80;
  packet[1] = static_cast<uint8_t>((record.marker ? 0x80 : 0) | payload_type);
  StoreBigEndian16(&packet[2], sequence);
  StoreBigEndian32(&packet[4], timestamp);
  StoreBigEndian32(&packet[8], 0x5EED5EED);
  return packet;
}

// Bytes climb by 7 modulo 256 from `seed` + 3, so neighbours differ and a shifted or swapped piece
// shows up in a comparison. Seed 1 gives 4, 11, 18; another seed gives different contents of the
// same length.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<uint8_t>(seed + i * 7 + 3); // never a start code
  return bytes;
}

// A NAL unit whose body avoids zero runs, so that it holds no start code.
std::vector<uint8_t> Nal(uint8_t header, size_t length) {
  // `length` counts the header byte. Setting the low bit makes the body bytes odd and so never
  // zero; the header goes in last, because an even one such as 0x68 would otherwise turn into
  // 0x69.
  std::vector<uint8_t> unit = Pattern(length, 1);
  for (uint8_t &byte : unit)
    byte |= 0x01;
  unit[0] = header;
  return unit;
}

// One packet after the receiver: the header with what the receiver filled in, and the payload it
// handed out.
struct ReceivedPacket {
  WebRtcRTPHeader header;
  std::vector<uint8_t> payload;
};

// Holds a video and an audio receiver with their payload types registered. Members are constructed
// in the order of declaration, so `clock_` has to stay above the two receivers that are given its
// address.
class WriterRoundTripTest : public ::testing::Test {
protected:
  WriterRoundTripTest() : video_(false, &clock_), audio_(true, &clock_) {
    video_.AddReceivePayload("VP8", RtpWriterVideo::kVp8PayloadType, 90000, 1, 0);
    video_.AddReceivePayload("H264", RtpWriterVideo::kH264PayloadType, 90000, 1, 0);
    audio_.AddReceivePayload("PCMU", 0, 8000, 1, 64000);
    audio_.AddReceivePayload("red", RtpWriterAudio::kRedPayloadType, 8000, 1, 0);
  }

  // Sends one frame's packets through parser and receiver. They share a timestamp, while the
  // sequence number runs on from call to call, so that consecutive frames look like one unbroken
  // stream.
  std::vector<ReceivedPacket> Receive(RTPReceiver &receiver, const RtpPacketList &packets,
                                      uint8_t payload_type, uint32_t timestamp) {
    std::vector<ReceivedPacket> received;
    for (const auto &record : packets) {
      const std::vector<uint8_t> packet =
          Complete(*record, payload_type, next_sequence_++, timestamp);
      ReceivedPacket out;
      EXPECT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &out.header));
      bool ssrc_changed = false;
      bool payload_changed = false;
      const uint8_t *payload = nullptr;
      size_t payload_length = 0;
      // The header is passed by address and stored afterwards, so the tests see the receiver's
      // changes to it: a RED packet arrives with type 127 and is expected to come out with its
      // block's type.
      EXPECT_EQ(receiver.ReceivePacket(&out.header, packet.data(),
                                       static_cast<uint16_t>(packet.size()), 0, 0, &ssrc_changed,
                                       &payload_changed, &payload, &payload_length),
                0);
      // Copied out at once, as `packet`, whose bytes the pointer may refer to, is gone after this
      // turn of the loop.
      out.payload.assign(payload, payload + payload_length);
      received.push_back(out);
    }
    return received;
  }

  talk_base::ScopedFakeClock fake_clock_;
  RealTimeClock clock_{1700000000ll * 1000000};
  RTPReceiver video_;
  RTPReceiver audio_;
  uint16_t next_sequence_ = 65530; // runs across the wrap
};

// The NAL units of the received packets, FU-A fragments joined.
std::vector<std::vector<uint8_t>> Depacketize(const std::vector<ReceivedPacket> &packets) {
  std::vector<std::vector<uint8_t>> units;
  for (const ReceivedPacket &packet : packets) {
    const std::vector<uint8_t> &payload = packet.payload;
    if ((payload[0] & 0x1F) != 28) {
      units.push_back(payload);
      continue;
    }
    // The start bit opens a new unit, whose header byte is put together from two places: the top
    // three bits of the first payload byte and the type in the low five of the second. An IDR of
    // 0x65 travels as 0x7C, 0x85 and comes back as 0x60 | 0x05.
    if (payload[1] & 0x80)
      units.push_back({static_cast<uint8_t>((payload[0] & 0xE0) | (payload[1] & 0x1F))});
    // The first two payload bytes are fragment headers and not part of the unit.
    units.back().insert(units.back().end(), payload.begin() + 2, payload.end());
  }
  return units;
}

// Cuts frames into packets and joins them again, with sizes chosen at the limits. The unit's bytes
// start at 20, after 12 bytes of RTP header and 8 of extension, so 1372 leaves 1352 for a whole
// unit. A fragment spends 2 more and carries 1350.
TEST_F(WriterRoundTripTest, H264FramesOfEverySizeComeBackWhole) {
  struct Case {
    const char *name;
    std::vector<std::vector<uint8_t>> units;
    size_t max_payload;
    // Follows from the unit sizes, the header byte of a split unit being carried in the fragment
    // headers: 3000 bytes leave 2999, in pieces of at most 1350, so 3 packets. With a maximum of
    // 30 a piece has 8 bytes, and the 49 body bytes of the last case take 7 packets.
    size_t packets;
    int32_t frame_type;
  } cases[] = {
      {"one slice", {Nal(0x41, 500)}, 1372, 1, kVideoFrameDelta},
      {"two NAL units of 100 bytes", {Nal(0x41, 100), Nal(0x41, 100)}, 1372, 2, kVideoFrameDelta},
      {"SPS, PPS and an IDR of 3000 bytes",
       {Nal(0x67, 12), Nal(0x68, 4), Nal(0x65, 3000)},
       1372,
       2 + 3,
       kVideoFrameKey},
      {"a NAL exactly at the single-packet limit", {Nal(0x41, 1352)}, 1372, 1, kVideoFrameDelta},
      {"one byte over it", {Nal(0x41, 1353)}, 1372, 2, kVideoFrameDelta},
      {"small packets", {Nal(0x41, 50)}, 30, 7, kVideoFrameDelta},
  };
  RtpWriterVideo writer;
  uint32_t timestamp = 0;
  for (const Case &c : cases) {
    std::vector<uint8_t> frame;
    for (const auto &unit : c.units) {
      // No fragmentation header is passed to the writer, so these start codes are its sole guide
      // to where a unit begins.
      frame.insert(frame.end(), {0, 0, 0, 1});
      frame.insert(frame.end(), unit.begin(), unit.end());
    }
    EncodedFrameInfo info;
    info.picture_id = 0x1234;
    info.key_frame_index = 2;
    info.frame_type = c.frame_type;
    // Expected back as the fourth byte of the header extension.
    info.rotation = 64;
    RtpPacketList packets;
    ASSERT_EQ(writer.Write(RtpWriterVideo::kH264PayloadType, frame.data(), frame.size(), nullptr,
                           info, c.max_payload, &packets),
              0)
        << c.name;
    // Fatal on a mismatch, because the packets are then examined one by one against this layout.
    ASSERT_EQ(packets.size(), c.packets) << c.name;
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_LE(static_cast<size_t>(packets[i]->length), c.max_payload) << c.name;
      // The marker belongs to the frame's last packet, not to the last packet of each unit.
      EXPECT_EQ(packets[i]->marker, i + 1 == packets.size() ? 1 : 0) << c.name << " " << i;
      if ((packets[i]->bytes[20] & 0x1F) == 28) { // FU-A: at most max - 22 bytes of the unit
        EXPECT_LE(static_cast<size_t>(packets[i]->length) - 22, c.max_payload - 22) << c.name;
      }
    }
    // 3000 ticks at 90000 Hz are a thirtieth of a second; a new timestamp tells the receiver that
    // a new frame begins.
    timestamp += 3000;
    const std::vector<ReceivedPacket> received =
        Receive(video_, packets, RtpWriterVideo::kH264PayloadType, timestamp);
    // Compares unit by unit, so a lost header byte, a repeated fragment or two units run together
    // would all fail here.
    EXPECT_EQ(Depacketize(received), c.units) << c.name;
    for (const ReceivedPacket &packet : received) {
      EXPECT_EQ(packet.header.extension_profile, 0xBEEB) << c.name;
      EXPECT_EQ(packet.header.codec_header.picture_id, 0x1234) << c.name;
      EXPECT_EQ(packet.header.codec_header.layer_index, 2) << c.name;
      EXPECT_EQ(packet.header.extension[3], 64) << c.name;
    }
    // The first packet of a picture starts it; key frames are marked as key frames.
    EXPECT_EQ(received.front().header.codec_header.start_of_picture,
              (c.units[0][0] & 0x1F) == 7 || c.units[0][1] & 0x80 ? 1 : 0)
        << c.name;
    // Looks at the last packet, which in the key frame row belongs to the IDR; the packets before
    // it include the SPS and PPS.
    EXPECT_EQ(received.back().header.codec_header.frame_type, c.frame_type) << c.name;
  }
}

// Sends VP8 frames with their partition boundaries and checks the descriptor of each received
// packet as well as the bytes. The sizes make the writer put several partitions into one packet,
// 200 + 300 + 400 under 1200, and split one of 3000.
TEST_F(WriterRoundTripTest, Vp8PartitionsComeBackInOrderWithTheirDescriptor) {
  struct Case {
    const char *name;
    std::vector<size_t> partitions;
    // 127 is the largest id that fits the one-byte form; 200 needs the two-byte form, marked by
    // the top bit of its first byte.
    uint16_t picture_id;
    size_t max_payload;
  } cases[] = {
      {"one small partition, 7-bit picture id", {300}, 100, 1200},
      {"picture id 200 takes 15 bits", {300}, 200, 1200},
      {"partitions aggregated", {200, 300, 400}, 5, 1200},
      {"a partition larger than a packet", {100, 3000, 50}, 5, 1200},
      {"tiny packets", {10, 25}, 5, 30},
  };
  RtpWriterVideo writer;
  uint32_t timestamp = 0;
  for (const Case &c : cases) {
    const size_t total = std::accumulate(c.partitions.begin(), c.partitions.end(), size_t{0});
    std::vector<uint8_t> frame = Pattern(total, 9);
    frame[0] |= 0x01; // not a key frame: no size fields to read
    RTPFragmentationHeader fragmentation;
    // Comes before the loop, as it provides the arrays that the loop fills.
    fragmentation.VerifyAndAllocateFragmentationHeader(static_cast<uint16_t>(c.partitions.size()));
    size_t offset = 0;
    for (size_t i = 0; i < c.partitions.size(); ++i) {
      fragmentation.offsets[i] = static_cast<uint32_t>(offset);
      fragmentation.lengths[i] = static_cast<uint32_t>(c.partitions[i]);
      // The partitions follow each other without a gap; the writer is expected to refuse a layout
      // that leaves bytes out.
      offset += c.partitions[i];
    }
    EncodedFrameInfo info;
    info.picture_id = c.picture_id;
    info.key_frame_index = 4;
    info.frame_type = kVideoFrameDelta;
    RtpPacketList packets;
    ASSERT_EQ(writer.Write(RtpWriterVideo::kVp8PayloadType, frame.data(), frame.size(),
                           &fragmentation, info, c.max_payload, &packets),
              0)
        << c.name;
    timestamp += 3000;
    const std::vector<ReceivedPacket> received =
        Receive(video_, packets, RtpWriterVideo::kVp8PayloadType, timestamp);
    std::vector<uint8_t> joined;
    // Below any valid id, so the first packet counts as a new partition and must carry the start
    // flag.
    int partition = -1;
    for (size_t i = 0; i < received.size(); ++i) {
      const RTPCodecHeader &codec = received[i].header.codec_header;
      EXPECT_LE(static_cast<size_t>(packets[i]->length), c.max_payload) << c.name;
      EXPECT_EQ(packets[i]->marker, i + 1 == packets.size() ? 1 : 0) << c.name;
      EXPECT_EQ(codec.picture_id, c.picture_id) << c.name;
      EXPECT_EQ(codec.layer_index, 4) << c.name;
      EXPECT_EQ(codec.start_of_picture, i == 0 ? 1 : 0) << c.name;
      // Partition ids never go back; a new one always starts with S.
      EXPECT_GE(codec.vp8_partition_id, partition) << c.name;
      if (codec.vp8_partition_id != partition) {
        EXPECT_EQ(codec.vp8_start_of_partition, 1) << c.name;
      }
      // Remembers the id for the next packet. When a split partition goes on, the id repeats and
      // the start flag is not checked.
      partition = codec.vp8_partition_id;
      joined.insert(joined.end(), received[i].payload.begin(), received[i].payload.end());
    }
    // The receiver has taken the descriptors off, so the payloads laid end to end must be the
    // frame itself.
    EXPECT_EQ(joined, frame) << c.name;
    // The 15-bit form carries the M bit: the descriptor is one byte longer.
    EXPECT_EQ(packets[0]->bytes[22] & 0x80, c.picture_id >= 128 ? 0x80 : 0) << c.name;
  }
}

// Tests the split alone, without packets, against rules rather than listed results: the plan
// covers the bytes in order, no packet exceeds the capacity, a partition that fits stays whole,
// and a larger one is cut into the fewest pieces of nearly equal size.
TEST(Vp8PartitionPlanTest, KeepsFittingPartitionsWholeAndBalancesSplitOnes) {
  struct Case {
    std::vector<size_t> partitions;
    size_t capacity;
  } cases[] = {
      {{10}, 10},           {{11}, 10},
      {{5, 5}, 10},         {{5, 6}, 10},
      {{3000}, 1000},       {{3001}, 1000},
      {{1, 1, 1, 1, 1}, 2}, {{999, 1, 1000, 1001}, 1000},
      {{100, 0, 100}, 150}, {{2500, 10, 10}, 1000},
  };
  for (const Case &c : cases) {
    const std::vector<Vp8PacketPlan> plan = PlanVp8Packets(c.partitions, c.capacity);
    // Running sums, one more than there are partitions: {5, 6} gives {0, 5, 11}. The last entry is
    // the frame's length. An empty partition shares its start with the next one.
    std::vector<size_t> starts(1, 0);
    for (size_t length : c.partitions)
      starts.push_back(starts.back() + length);
    size_t covered = 0;
    for (const Vp8PacketPlan &packet : plan) {
      // Each packet must begin where the one before it ended, which rules out gaps and overlaps.
      EXPECT_EQ(packet.offset, covered);
      EXPECT_LE(packet.length, c.capacity);
      covered += packet.length;
      const size_t index = static_cast<size_t>(packet.partition_index);
      // Compared both ways: the flag must be set at a partition's first byte and clear in the
      // middle of one.
      EXPECT_EQ(packet.partition_start, packet.offset == starts[index]);
    }
    EXPECT_EQ(covered, starts.back());
    for (size_t index = 0; index < c.partitions.size(); ++index) {
      const size_t length = c.partitions[index];
      std::vector<size_t> pieces; // of this partition, in packets that begin inside it
      for (const Vp8PacketPlan &packet : plan) {
        if (packet.partition_index == static_cast<int>(index))
          pieces.push_back(packet.length);
      }
      if (length <= c.capacity) {
        // Whole: it lies inside one packet.
        bool inside = false;
        for (const Vp8PacketPlan &packet : plan)
          inside |= packet.offset <= starts[index] &&
                    starts[index] + length <= packet.offset + packet.length;
        EXPECT_TRUE(inside) << index;
      } else {
        ASSERT_FALSE(pieces.empty());
        // Length over capacity, rounded up: 3001 bytes at 1000 need 4 pieces.
        EXPECT_EQ(pieces.size(), (length + c.capacity - 1) / c.capacity) << index;
        const auto [smallest, largest] = std::minmax_element(pieces.begin(), pieces.end());
        // Rules out three full pieces and a last one of a single byte: 3001 is to be cut into 751,
        // 750, 750 and 750.
        EXPECT_LE(*largest - *smallest, 1u) << index;
      }
    }
  }
  // Without capacity the plan is empty, though 10 bytes are waiting.
  EXPECT_TRUE(PlanVp8Packets({10}, 0).empty());
}

// Covers a plain frame, a RED packet from two memory layouts, and the fallback to a lone primary
// block. The order of the writes matters, because the writer measures each RED offset from the
// frame it wrote last.
TEST_F(WriterRoundTripTest, AudioFramesAndRedComeBack) {
  RtpWriterAudio writer;
  const std::vector<uint8_t> previous = Pattern(160, 1);
  const std::vector<uint8_t> current = Pattern(160, 2);
  // Frame 0 plain, then RED: fragment 0 the new frame, fragment 1 the previous.
  std::vector<uint8_t> both = current;
  both.insert(both.end(), previous.begin(), previous.end());
  RTPFragmentationHeader red;
  red.VerifyAndAllocateFragmentationHeader(2);
  red.offsets[0] = 0;
  red.lengths[0] = 160;
  red.offsets[1] = 160;
  red.lengths[1] = 160;
  red.payload_types[0] = red.payload_types[1] = 0;

  RtpPacketList packets;
  uint8_t payload_type = 0;
  ASSERT_EQ(writer.Write(1, &payload_type, 1000, previous.data(), previous.size(), previous.size(),
                         nullptr, 1500, &packets),
            0);
  // 160 ticks after the first frame, which is within the 14-bit offset, so the previous frame goes
  // along as the redundant block.
  ASSERT_EQ(writer.Write(1, &payload_type, 1160, both.data(), both.size(), both.size(), &red, 1500,
                         &packets),
            0);
  EXPECT_EQ(payload_type, RtpWriterAudio::kRedPayloadType);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1]->length, 12 + 5 + 320);
  // Block header: F with type 0, then offset 160 << 10 | length 160 in 24 bits.
  const uint8_t block_header[4] = {0x80, 0x02, 0x80, 0xA0};
  EXPECT_EQ(std::vector<uint8_t>(packets[1]->bytes + 12, packets[1]->bytes + 16),
            std::vector<uint8_t>(block_header, block_header + 4));
  // The primary block's header: one byte with the top bit clear and type 0.
  EXPECT_EQ(packets[1]->bytes[16], 0);

  // The coding module keeps the previous frame 7680 bytes in; the packet is the same.
  std::vector<uint8_t> coding_layout(7680 + previous.size());
  std::copy(current.begin(), current.end(), coding_layout.begin());
  std::copy(previous.begin(), previous.end(), coding_layout.begin() + 7680);
  RTPFragmentationHeader far_red;
  far_red.CopyFrom(red);
  far_red.offsets[1] = 7680;
  // A writer of its own, since the first one already stands at 1160 and would compute a different
  // offset for the same frame.
  RtpWriterAudio coding_writer;
  RtpPacketList coding_packets;
  uint8_t coding_payload_type = 0;
  ASSERT_EQ(coding_writer.Write(1, &coding_payload_type, 1000, previous.data(), previous.size(),
                                previous.size(), nullptr, 1500, &coding_packets),
            0);
  // The length is 320, the sum of the two fragments, while the buffer spans 7840 bytes. The size
  // limit is applied to the first, the fragment bounds to the second; with 320 as the bound, a
  // fragment at 7680 would be refused.
  ASSERT_EQ(coding_writer.Write(1, &coding_payload_type, 1160, coding_layout.data(), 320,
                                coding_layout.size(), &far_red, 1500, &coding_packets),
            0);
  ASSERT_EQ(coding_packets.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(coding_packets[1]->bytes,
                                 coding_packets[1]->bytes + coding_packets[1]->length),
            std::vector<uint8_t>(packets[1]->bytes, packets[1]->bytes + packets[1]->length));

  // The first packet is moved to a list of its own, because Receive stamps one payload type on the
  // whole list and the second packet is RED. The slot left behind is null until the list is
  // cleared.
  RtpPacketList plain;
  plain.push_back(std::move(packets[0]));
  std::vector<ReceivedPacket> received = Receive(audio_, plain, 0, 1000);
  EXPECT_EQ(received[0].payload, previous);

  // A RED frame too far from the previous one for an offset: one block, the primary payload.
  packets.clear();
  // The RED write above changed this to 127. It has to be 0 again, as a lone primary block takes
  // its type from here and not from the fragmentation header.
  payload_type = 0;
  ASSERT_EQ(writer.Write(1, &payload_type, 1160 + 20000, both.data(), both.size(), both.size(),
                         &red, 1500, &packets),
            0);
  received = Receive(audio_, packets, RtpWriterAudio::kRedPayloadType, 1160 + 20000);
  // The packet was stamped 127, so a 0 here comes from the block header inside it.
  EXPECT_EQ(received[0].header.payload_type, 0);
  EXPECT_EQ(received[0].payload, current);
}

// Mixes refused frames with two that succeed, so that both the list and the payload type can be
// compared after either outcome.
TEST(AudioWriterTest, FailuresLeaveTheListAsItWas) {
  const std::vector<uint8_t> data = Pattern(1100, 3);
  RTPFragmentationHeader one;
  one.VerifyAndAllocateFragmentationHeader(1);
  // The packet must hold just these 10 bytes, 22 with the header, and begin with data[4].
  one.offsets[0] = 4;
  one.lengths[0] = 10;
  RTPFragmentationHeader big_red;
  big_red.VerifyAndAllocateFragmentationHeader(2);
  big_red.lengths[0] = 76;
  big_red.offsets[1] = 76;
  // One byte more than the 10 length bits can express. The two fragments add up to the 1100 bytes
  // of `data`, so the bounds checks pass and the block length is what fails.
  big_red.lengths[1] = 1024;
  RTPFragmentationHeader outside;
  outside.VerifyAndAllocateFragmentationHeader(1);
  outside.offsets[0] = 1000;
  // Ends at 1101, one byte past the data.
  outside.lengths[0] = 101;
  struct Case {
    const char *name;
    int frame_type;
    size_t length;
    const RTPFragmentationHeader *fragmentation;
    size_t max_payload;
    int32_t result;
    int32_t packet_length; // when written
  } cases[] = {
      {"one fragment at offset 4", 1, data.size(), &one, 1500, 0, 12 + 10},
      {"redundant block of 1024 bytes", 1, data.size(), &big_red, 1500, -1, 0},
      {"fragment outside the data", 1, data.size(), &outside, 1500, -1, 0},
      {"frame over the maximum", 1, data.size(), nullptr, 1100, -1, 0},
      {"empty speech frame", 1, 0, nullptr, 1500, -1, 0},
      {"empty frame of type 0", 0, 0, nullptr, 1500, 0, 0},
  };
  for (const Case &c : cases) {
    // A new writer for each row counts from time 0, so the frame at 160 has an offset that fits
    // and the large RED case gets as far as its length check.
    RtpWriterAudio writer;
    RtpPacketList packets;
    packets.push_back(std::make_unique<RtpPacketRecord>()); // already in the list
    uint8_t payload_type = 8;
    EXPECT_EQ(writer.Write(c.frame_type, &payload_type, 160, data.data(), c.length, data.size(),
                           c.fragmentation, c.max_payload, &packets),
              c.result)
        << c.name;
    // A result of 0 does not imply a packet: the empty frame of type 0 succeeds and adds nothing.
    ASSERT_EQ(packets.size(), c.packet_length ? 2u : 1u) << c.name;
    if (c.packet_length) {
      EXPECT_EQ(packets[1]->length, c.packet_length) << c.name;
      EXPECT_EQ(packets[1]->bytes[12], data[4]) << c.name;
    }
    // Stays 8 throughout: the rows that succeed do not use RED, and the failed RED row must not
    // have changed it.
    EXPECT_EQ(payload_type, 8) << c.name;
  }
}

// The rows fail for different reasons, yet each must return -1 and leave the list with the one
// record it had.
TEST(VideoWriterTest, FailuresLeaveTheListAsItWas) {
  // A three-byte start code and a slice of three bytes, enough for a valid frame, so the rows that
  // use it fail for the reason they name.
  const std::vector<uint8_t> h264 = {0, 0, 1, 0x41, 0x9A, 0x55};
  const std::vector<uint8_t> no_start_code = {0x41, 0x9A, 0x55};
  RTPFragmentationHeader gap;
  gap.VerifyAndAllocateFragmentationHeader(2);
  gap.lengths[0] = 2;
  // Byte 2 belongs to neither partition: the first covers 0 and 1, the second 3 to 5.
  gap.offsets[1] = 3;
  gap.lengths[1] = 3;
  struct Case {
    const char *name;
    uint8_t payload_type;
    const std::vector<uint8_t> &data;
    const RTPFragmentationHeader *fragmentation;
    // Counts the whole packet. 22 is used up by the 20 bytes of RTP header and extension and the 2
    // of fragment headers; 23 leaves 3 bytes after the extension.
    size_t max_payload;
  } cases[] = {
      {"payload type 96", 96, h264, nullptr, 1200},
      {"no start code", RtpWriterVideo::kH264PayloadType, no_start_code, nullptr, 1200},
      {"no room for the FU-A header", RtpWriterVideo::kH264PayloadType, h264, nullptr, 22},
      {"partitions with a gap", RtpWriterVideo::kVp8PayloadType, h264, &gap, 1200},
      {"no room for the descriptor", RtpWriterVideo::kVp8PayloadType, h264, nullptr, 23},
  };
  for (const Case &c : cases) {
    RtpWriterVideo writer;
    RtpPacketList packets;
    packets.push_back(std::make_unique<RtpPacketRecord>());
    EXPECT_EQ(writer.Write(c.payload_type, c.data.data(), c.data.size(), c.fragmentation,
                           EncodedFrameInfo(), c.max_payload, &packets),
              -1)
        << c.name;
    EXPECT_EQ(packets.size(), 1u) << c.name;
  }
  RtpWriterVideo writer;
  RtpPacketList packets;
  // A valid pointer with length 0: an empty video frame is an error, unlike an empty audio frame
  // of type 0.
  EXPECT_EQ(writer.Write(RtpWriterVideo::kH264PayloadType, h264.data(), 0, nullptr,
                         EncodedFrameInfo(), 1200, &packets),
            -1);
}

} // namespace
} // namespace webrtc
