// The parsed header of one received RTP packet (RFC 3550 fixed header, CSRC list and a short
// header extension) with the codec-specific part the receive side completes. A plain value.
#ifndef MEDIA_RTP_HEADER_H_
#define MEDIA_RTP_HEADER_H_

#include <cstdint>

namespace webrtc {

// The codec a video packet carries, as the payload parser found it.
enum RtpVideoCodec : int32_t {
  kRtpVideoNone = 0,
  kRtpVideoH264 = 2,
  kRtpVideoVp8 = 8,
};

// Filled by the payload parsers: the video fields by the video parser, the last two by the audio
// parser; the rest stays as the header parser cleared it.
struct RTPCodecHeader {
  uint8_t start_of_picture = 0;
  int32_t codec = kRtpVideoNone; // RtpVideoCodec
  int32_t vp8_partition_id = 0;
  uint8_t vp8_start_of_partition = 0;
  int16_t picture_id = -1;
  int16_t layer_index = -1;
  uint8_t extension_byte = 0;
  uint8_t extension_flags[2] = {};
  int32_t frame_type = 0; // VideoFrameType, 0 when no video parser set it
  // The picture size a VP8 key frame gives.
  uint16_t width = 0;
  uint16_t height = 0;
  bool comfort_noise = false;
  uint8_t channels = 0;
};

struct WebRtcRTPHeader {
  static constexpr int kMaxCsrcs = 15;
  static constexpr int kMaxExtensionBytes = 8;

  uint8_t marker_bit = 0;
  uint8_t payload_type = 0;
  uint16_t sequence_number = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  uint8_t csrc_count = 0;
  uint32_t csrcs[kMaxCsrcs] = {};
  uint8_t padding_length = 0;
  uint16_t header_length = 0;
  bool extension_present = false;
  uint16_t extension_profile = 0;
  uint16_t extension_length = 0;
  uint8_t extension[kMaxExtensionBytes] = {};
  RTPCodecHeader codec_header;
  // Set by the receiving RTP module: the packet came by re-send, a round trip or more after
  // its first sending (see RTPReceiver::CameByResend).
  bool resent = false;
};

} // namespace webrtc

#endif // MEDIA_RTP_HEADER_H_
