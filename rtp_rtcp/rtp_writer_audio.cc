/*
 * Builds the packet of one audio frame behind 12 bytes left free for the RTP header. Write picks
 * the primary block, puts RED block headers and the previous frame before it when there is more
 * than one fragment, and appends the packet as its last step. The time of the last written frame
 * is kept between calls, since RED gives the redundant block's age as a distance from the
 * primary's timestamp.
 */
#include "rtp_rtcp/rtp_writer_audio.h"

#include <cstring>

#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

// RFC 2198: a block header with the F bit, 14 bits of timestamp offset, 10 bits of length.
constexpr uint8_t kMoreBlocksBit = 0x80;
constexpr uint32_t kMaxTimestampOffset = 0x3FFF;
constexpr uint32_t kMaxBlockLength = 1023;

struct Span {
  const uint8_t *data;
  size_t length;
};

bool Fragment(const uint8_t *data, size_t length, const RTPFragmentationHeader &fragmentation,
              int index, Span *span) {
  const uint32_t offset = fragmentation.offsets[index];
  const uint32_t fragment_length = fragmentation.lengths[index];
  // Written as a subtraction because the sum of two 32-bit values could wrap and pass: offset
  // 0xFFFFFFFF with length 2 would add up to 1.
  if (offset > length || fragment_length > length - offset)
    return false;
  *span = {data + offset, fragment_length};
  return true;
}

// Does no bounds check; Write compares the sum with kCapacity before it calls this.
void Append(RtpPacketRecord &packet, const Span &span) {
  std::memcpy(packet.bytes + packet.length, span.data, span.length);
  packet.length += static_cast<int32_t>(span.length);
}

} // namespace

int32_t RtpWriterAudio::Write(int frame_type, uint8_t *payload_type, uint32_t timestamp,
                              const uint8_t *data, size_t length, size_t data_size,
                              const RTPFragmentationHeader *fragmentation, size_t max_payload,
                              RtpPacketList *packets) {
  if (data == nullptr || length == 0)
    return frame_type == 0 ? 0 : -1;
  if (length > data_size)
    return -1;
  const uint16_t fragments = fragmentation ? fragmentation->fragment_count : 0;
  const bool red = fragments > 1;
  if (max_payload < length + kRtpFixedHeaderLength)
    return -1;

  auto packet = std::make_unique<RtpPacketRecord>();
  packet->length = kRtpFixedHeaderLength;
  Span primary = {data, length};
  if (fragments == 1 && !Fragment(data, data_size, *fragmentation, 0, &primary))
    return -1;
  if (red) {
    if (!Fragment(data, data_size, *fragmentation, 0, &primary))
      return -1;
    // Unsigned, so it holds across the timestamp wrap: from 0xFFFFFF60 to 0 is 160. A frame older
    // than the last one gives a huge offset and goes out without redundancy.
    const uint32_t offset = timestamp - previous_timestamp_;
    if (offset > kMaxTimestampOffset) {
      // Too far from the previous frame for a timestamp offset: the primary block alone.
      packet->bytes[packet->length++] = *payload_type & 0x7F;
    } else {
      Span redundant;
      if (fragments != 2 || !Fragment(data, data_size, *fragmentation, 1, &redundant) ||
          redundant.length > kMaxBlockLength)
        return -1;
      uint8_t *block_headers = packet->bytes + packet->length;
      block_headers[0] = kMoreBlocksBit | (fragmentation->payload_types[1] & 0x7F);
      // The offset sits above the 10 length bits: 160 and 160 give 0x0280A0.
      StoreBigEndian24(block_headers + 1,
                       ((offset & 0xFFFF) << 10) + static_cast<uint32_t>(redundant.length));
      block_headers[4] = fragmentation->payload_types[0] & 0x7F;
      // Four bytes of redundant block header and one for the primary, whose clear top bit ends the
      // list.
      packet->length += 5;
      if (packet->length + redundant.length + primary.length > RtpPacketRecord::kCapacity)
        return -1;
      Append(*packet, redundant);
    }
  }
  if (packet->length + primary.length > RtpPacketRecord::kCapacity)
    return -1;
  Append(*packet, primary);
  if (red)
    *payload_type = kRedPayloadType;
  // Updated after the last failing exit, so a refused frame does not move the base of the next
  // offset.
  previous_timestamp_ = timestamp;
  packet->marker = 0;
  packets->push_back(std::move(packet));
  return 0;
}

} // namespace webrtc
