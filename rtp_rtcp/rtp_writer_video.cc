/*
 * Cuts an encoded frame into RTP payloads and places each behind a 20-byte prefix, of which it
 * fills the extension bit and the extension. Write picks the packetizer by payload type and
 * gathers the packets in a local list that reaches the caller only when the whole frame succeeded.
 * The H.264 path finds the NAL units and sends each whole or in fragments; the VP8 path turns
 * partitions into a packet plan and puts a descriptor before each payload. Both open a packet with
 * StartPacket before adding bytes through Append, which continues from the length set there. No
 * state is kept between frames.
 */
#include "rtp_rtcp/rtp_writer_video.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/vp8_partition_plan.h"

namespace webrtc {
namespace {

constexpr uint8_t kExtensionBit = 0x10;

// RFC 6184 NAL unit header and FU-A.
constexpr uint8_t kNalForbiddenAndNriMask = 0xE0;
constexpr uint8_t kNalTypeMask = 0x1F;
constexpr uint8_t kFuA = 28;
constexpr uint8_t kFuStart = 0x80;
constexpr uint8_t kFuEnd = 0x40;
constexpr size_t kFuAHeaderLength = 2;

// RFC 7741 payload descriptor.
constexpr uint8_t kVp8ExtendedBit = 0x80;
constexpr uint8_t kVp8NonReferenceBit = 0x20;
constexpr uint8_t kVp8StartBit = 0x10;
// The descriptor has three bits for the partition index, so higher indexes are sent as 7.
constexpr uint8_t kVp8MaxPartitionIndex = 7;
constexpr uint8_t kVp8PictureIdBit = 0x80;
constexpr uint8_t kVp8TidBit = 0x20;
constexpr uint8_t kVp8KeyIndexBit = 0x10;
constexpr uint8_t kVp8LongPictureIdBit = 0x80;
constexpr uint8_t kVp8LayerSyncBit = 0x20;
constexpr uint16_t kVp8ShortPictureIdLimit = 128;

// Points into the caller's frame without owning it, so it is valid only while that buffer lives.
struct NalUnit {
  const uint8_t *data;
  size_t length;
};

// Annex B: each NAL unit follows a start code of two or more zero bytes and a one; the zero run
// of the next start code is not part of it. Empty units are dropped.
std::vector<NalUnit> FindNalUnits(const uint8_t *data, size_t length) {
  std::vector<NalUnit> units;
  size_t unit_start = 0;
  // Stays false until the first start code, so bytes before it belong to no unit.
  bool in_unit = false;
  size_t zeros = 0;
  for (size_t i = 0; i < length; ++i) {
    if (data[i] == 0) {
      ++zeros;
      continue;
    }
    // The zeros just counted belong to this start code, so the previous unit ends at i - zeros. In
    // 00 00 01 67 42 00 00 01 68 the second one is at index 7 after two zeros: the unit starts at
    // 3, ends before 5 and is two bytes long.
    if (data[i] == 1 && zeros >= 2) {
      if (in_unit && i - zeros > unit_start)
        units.push_back({data + unit_start, i - zeros - unit_start});
      unit_start = i + 1;
      in_unit = true;
    }
    zeros = 0;
  }
  // No start code closes the last unit, so it runs to the end of the data.
  if (in_unit && length > unit_start)
    units.push_back({data + unit_start, length - unit_start});
  return units;
}

// Opens a packet with the extension bit and the one-word extension of `profile`; the caller
// writes the four extension bytes at 16-19.
RtpPacketRecord *StartPacket(RtpPacketList &packets, uint16_t profile) {
  // The list owns the record through a pointer, so the returned address stays valid while the list
  // grows.
  packets.push_back(std::make_unique<RtpPacketRecord>());
  RtpPacketRecord *packet = packets.back().get();
  packet->bytes[0] = kExtensionBit;
  StoreBigEndian16(packet->bytes + 12, profile);
  // The extension length counts 32-bit words after its own four-byte header, hence 1 for bytes
  // 16-19.
  StoreBigEndian16(packet->bytes + 14, 1);
  packet->length = RtpWriterVideo::kHeaderAndExtensionLength;
  return packet;
}

// Relies on its callers for the bound: they size each piece so that the packet stays within
// max_payload, which Write caps at the record's capacity.
void Append(RtpPacketRecord *packet, const uint8_t *data, size_t length) {
  std::memcpy(packet->bytes + packet->length, data, length);
  packet->length += static_cast<int32_t>(length);
}

// Layer value (the key-frame index), long-term refresh mark and the two layer flags, packed as
// the H.264 extension's third byte.
uint8_t H264FlagsByte(const EncodedFrameInfo &info) {
  const unsigned golden = info.frame_type == kVideoFrameGolden ? 1 : 0;
  // The index is left with the upper five bits. Index 3 in a golden frame with layer_flag 1 and
  // previous_layer_flag 0 gives 24 + 4 + 2 + 0 = 0x1E.
  return static_cast<uint8_t>(info.key_frame_index << 3 | golden << 2 | (info.layer_flag & 1) << 1 |
                              (info.previous_layer_flag & 1));
}

} // namespace

int32_t RtpWriterVideo::Write(uint8_t payload_type, const uint8_t *data, size_t length,
                              const RTPFragmentationHeader *fragmentation,
                              const EncodedFrameInfo &info, size_t max_payload,
                              RtpPacketList *packets) {
  if (data == nullptr || length == 0)
    return -1;
  // Both packetizers derive their payload sizes from this limit, so the cap keeps each packet
  // inside its record even if the caller allows more.
  max_payload = std::min(max_payload, RtpPacketRecord::kCapacity);
  // Built apart, so that a failure leaves the caller's list as it was.
  RtpPacketList frame_packets;
  int32_t result = -1;
  if (payload_type == kH264PayloadType)
    result = WriteH264(data, length, info, max_payload, &frame_packets);
  else if (payload_type == kVp8PayloadType)
    result = WriteVp8(data, length, fragmentation, info, max_payload, &frame_packets);
  // A VP8 frame whose partitions are all empty succeeds without producing a packet; it is refused
  // here, and back() below needs a non-empty list.
  if (result != 0 || frame_packets.empty())
    return -1;
  frame_packets.back()->marker = 1;
  for (auto &packet : frame_packets)
    packets->push_back(std::move(packet));
  return 0;
}

int32_t RtpWriterVideo::WriteH264(const uint8_t *data, size_t length, const EncodedFrameInfo &info,
                                  size_t max_payload, RtpPacketList *packets) {
  // A fragment must carry at least one byte, so the smallest limit accepted is 20 + 2 + 1 = 23.
  // This also keeps the subtractions below from wrapping and fragment_capacity, a divisor, above
  // zero.
  if (max_payload <= kHeaderAndExtensionLength + kFuAHeaderLength)
    return -1;
  const size_t single_capacity = max_payload - kHeaderAndExtensionLength;
  const size_t fragment_capacity = single_capacity - kFuAHeaderLength;
  const uint8_t flags = H264FlagsByte(info);
  auto start_packet = [&]() {
    RtpPacketRecord *packet = StartPacket(*packets, kH264ExtensionProfile);
    StoreBigEndian16(packet->bytes + 16, info.picture_id);
    packet->bytes[18] = flags;
    packet->bytes[19] = info.rotation;
    return packet;
  };

  const std::vector<NalUnit> units = FindNalUnits(data, length);
  if (units.empty())
    return -1;
  for (const NalUnit &unit : units) {
    // The unit goes out unchanged, its own first byte serving as the payload header.
    if (unit.length <= single_capacity) {
      Append(start_packet(), unit.data, unit.length);
      continue;
    }
    // The NAL header byte is not sent in the fragments; its parts are spread over the two FU-A
    // bytes, from which the receiver rebuilds it. For 0x65 the indicator is 0x7C and the type 5,
    // so the FU header is 0x85 in the first fragment, 0x05 in the middle and 0x45 in the last.
    const uint8_t nal_header = unit.data[0];
    const uint8_t indicator = (nal_header & kNalForbiddenAndNriMask) | kFuA;
    const uint8_t type = nal_header & kNalTypeMask;
    const uint8_t *body = unit.data + 1;
    const size_t body_length = unit.length - 1;
    // The fewest fragments that fit, of sizes that differ by at most one byte.
    const size_t fragments = (body_length + fragment_capacity - 1) / fragment_capacity;
    // With a body of 2500 bytes and room for 1178, there are 3 fragments, base is 833 and longer
    // is 1, so the sizes are 834, 833 and 833.
    const size_t base = body_length / fragments;
    const size_t longer = body_length % fragments;
    size_t offset = 0;
    for (size_t fragment = 0; fragment < fragments; ++fragment) {
      const size_t fragment_length = base + (fragment < longer ? 1 : 0);
      RtpPacketRecord *packet = start_packet();
      uint8_t fu_header = type;
      if (fragment == 0)
        fu_header |= kFuStart;
      // A body that gets here exceeds one fragment's capacity, so there are at least two fragments
      // and start and end are never set together, which RFC 6184 forbids.
      if (fragment + 1 == fragments)
        fu_header |= kFuEnd;
      const uint8_t fu[kFuAHeaderLength] = {indicator, fu_header};
      Append(packet, fu, kFuAHeaderLength);
      Append(packet, body + offset, fragment_length);
      offset += fragment_length;
    }
  }
  return 0;
}

int32_t RtpWriterVideo::WriteVp8(const uint8_t *data, size_t length,
                                 const RTPFragmentationHeader *fragmentation,
                                 const EncodedFrameInfo &info, size_t max_payload,
                                 RtpPacketList *packets) {
  std::vector<size_t> partitions;
  if (fragmentation == nullptr || fragmentation->fragment_count == 0) {
    partitions.push_back(length);
  } else {
    size_t end = 0;
    for (uint16_t i = 0; i < fragmentation->fragment_count; ++i) {
      // Fragments must lie back to back from offset 0, because the plan gets only their lengths:
      // after one of 100 bytes, the next must start at 100. Since end never passes length, length
      // - end cannot wrap.
      if (fragmentation->offsets[i] != end || fragmentation->lengths[i] > length - end)
        return -1;
      partitions.push_back(fragmentation->lengths[i]);
      end += fragmentation->lengths[i];
    }
  }

  // The descriptor's fields after its first byte are the same in every packet of the frame.
  uint8_t extension[4];
  // The longest case fills all four bytes: the flags, a two-byte picture id and the key index
  // byte.
  size_t extension_length = 0;
  const bool has_key_index = info.key_frame_index != EncodedFrameInfo::kNoKeyFrameIndex;
  extension[extension_length++] =
      kVp8PictureIdBit | kVp8TidBit | (has_key_index ? kVp8KeyIndexBit : 0);
  const uint16_t picture_id = info.picture_id & 0x7FFF;
  // The top bit of the first id byte tells the receiver which form follows. Id 100 is the single
  // byte 0x64; id 300 (0x012C) becomes 0x81 0x2C.
  if (picture_id < kVp8ShortPictureIdLimit) {
    extension[extension_length++] = static_cast<uint8_t>(picture_id);
  } else {
    extension[extension_length++] = kVp8LongPictureIdBit | static_cast<uint8_t>(picture_id >> 8);
    extension[extension_length++] = static_cast<uint8_t>(picture_id);
  }
  uint8_t tid_key_index = 0; // TID 0
  if (has_key_index) {
    tid_key_index |= info.key_frame_index & 0x1F;
    if (info.frame_type == kVideoFrameGolden)
      tid_key_index |= kVp8LayerSyncBit;
  }
  extension[extension_length++] = tid_key_index;
  const size_t descriptor_length = 1 + extension_length;
  // The descriptor is 4 or 5 bytes long depending on the picture id, so the smallest usable limit
  // varies with it. Past this check capacity is at least 1.
  if (max_payload <= kHeaderAndExtensionLength + descriptor_length)
    return -1;

  const uint8_t first_byte = kVp8ExtendedBit | (info.layer_flag ? kVp8NonReferenceBit : 0);
  const size_t capacity = max_payload - kHeaderAndExtensionLength - descriptor_length;
  for (const Vp8PacketPlan &planned : PlanVp8Packets(partitions, capacity)) {
    if (planned.length == 0)
      continue; // empty partitions carry nothing
    RtpPacketRecord *packet = StartPacket(*packets, 0);
    // The picture id already travels in the VP8 descriptor, so this extension carries only the
    // rotation.
    packet->bytes[16] = info.rotation;
    packet->bytes[17] = packet->bytes[18] = packet->bytes[19] = 0;
    const uint8_t index =
        static_cast<uint8_t>(std::min<int>(planned.partition_index, kVp8MaxPartitionIndex));
    const uint8_t descriptor = first_byte | (planned.partition_start ? kVp8StartBit : 0) | index;
    Append(packet, &descriptor, 1);
    Append(packet, extension, extension_length);
    // The planned offset is applied to the whole frame, which matches the partitions because they
    // were checked to be contiguous from its start.
    Append(packet, data + planned.offset, planned.length);
  }
  return 0;
}

} // namespace webrtc
