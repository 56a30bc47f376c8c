// What the video receive path wants the RTP/RTCP module to send back after one packet: a
// key-frame request, a slice-loss report, the packets still missing and a picture to
// acknowledge. A plain value, filled by the stream decoder.
#ifndef MEDIA_VIDEO_STREAM_STATE_H_
#define MEDIA_VIDEO_STREAM_STATE_H_

#include <cstdint>

namespace webrtc {

struct VideoStreamState {
  static constexpr int kMaxMissing = 450;

  bool send_slice_loss = false;
  bool send_key_frame_request = false;
  // Entries of `missing` in use; never above kMaxMissing.
  int32_t missing_count = 0;
  uint16_t missing[kMaxMissing] = {};
  int32_t last_decoded_sequence_number = -1; // -1: none
  int32_t picture_id_to_ack = -1;            // negative: none
};

} // namespace webrtc

#endif // MEDIA_VIDEO_STREAM_STATE_H_
