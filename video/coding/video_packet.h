// One received video RTP packet as the jitter buffer keeps it: the header fields it orders and
// joins by, and a pointer to the payload (first the network's bytes, then the frame's copy).
// A plain value, used on the packet thread.
#ifndef VIDEO_CODING_VIDEO_PACKET_H_
#define VIDEO_CODING_VIDEO_PACKET_H_

#include <cstddef>
#include <cstdint>

#include "media/rtp_header.h"
#include "media/video_codec.h"

namespace webrtc {

// 0 marks a packet without payload; the others are VideoFrameType values.
constexpr int32_t kVideoFrameEmpty = 0;

enum NalCompleteness : int32_t {
  kNalComplete = 1,   // first of its picture and marker
  kNalStart = 2,      // first only
  kNalIncomplete = 3, // neither
  kNalEnd = 4,        // marker only
};

struct VideoPacket {
  VideoPacket() = default;
  VideoPacket(const uint8_t *payload, size_t payload_size, const WebRtcRTPHeader &header);

  uint8_t payload_type = 0;
  uint32_t timestamp = 0;
  uint16_t sequence_number = 0;
  const uint8_t *data = nullptr;
  size_t size = 0;
  bool marker_bit = false;
  int32_t frame_type = kVideoFrameEmpty;
  int32_t codec = kVideoCodecUnknown; // VideoCodecKind
  bool first_packet = false;
  int32_t completeness = kNalIncomplete; // NalCompleteness
  // H.264 payloads are stored behind their 2-byte big-endian length.
  bool length_prefix = false;
  uint16_t picture_id = 0;
  uint16_t layer_index = 0;   // the sender's key-frame index
  uint8_t extension_byte = 0; // the sender's rotation
  uint8_t layer_flag = 0;
  uint8_t previous_layer_flag = 0;
  bool resent = false; // came by re-send
};

} // namespace webrtc

#endif // VIDEO_CODING_VIDEO_PACKET_H_
