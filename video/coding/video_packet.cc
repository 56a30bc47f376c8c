/*
 * Turns a parsed RTP header and its payload pointer into the VideoPacket the jitter buffer works
 * with, translating the codec number and deriving the packet's place in its picture from the start
 * and marker flags.
 */
#include "video/coding/video_packet.h"

namespace webrtc {
namespace {

int32_t CodecOf(int32_t rtp_codec) {
  switch (rtp_codec) {
  case kRtpVideoH264:
    return kVideoCodecH264;
  case kRtpVideoVp8:
    return kVideoCodecVP8;
  default:
    return kVideoCodecUnknown;
  }
}

int32_t CompletenessOf(bool first, bool marker) {
  if (first)
    return marker ? kNalComplete : kNalStart;
  return marker ? kNalEnd : kNalIncomplete;
}

} // namespace

// Members are initialised in declaration order: completeness reads first_packet and marker_bit,
// and length_prefix reads codec, so those must stay declared ahead of them. The payload is pointed
// to, not copied, and an empty one overrides the header's frame type.
VideoPacket::VideoPacket(const uint8_t *payload, size_t payload_size, const WebRtcRTPHeader &header)
    : payload_type(header.payload_type), timestamp(header.timestamp),
      sequence_number(header.sequence_number), data(payload), size(payload_size),
      marker_bit(header.marker_bit != 0),
      frame_type(payload_size == 0 ? kVideoFrameEmpty : header.codec_header.frame_type),
      codec(CodecOf(header.codec_header.codec)),
      first_packet(header.codec_header.start_of_picture != 0),
      completeness(CompletenessOf(first_packet, marker_bit)),
      length_prefix(codec == kVideoCodecH264),
      picture_id(static_cast<uint16_t>(header.codec_header.picture_id)),
      layer_index(static_cast<uint16_t>(header.codec_header.layer_index)),
      extension_byte(header.codec_header.extension_byte),
      layer_flag(header.codec_header.extension_flags[0]),
      previous_layer_flag(header.codec_header.extension_flags[1]), resent(header.resent) {}

} // namespace webrtc
