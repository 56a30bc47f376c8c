// A registered payload type of the RTP sender's or receiver's registry, and the codec
// information the receiver hands its payload parsers. Plain values.
#ifndef RTP_RTCP_RTP_PAYLOAD_H_
#define RTP_RTCP_RTP_PAYLOAD_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

enum RtpVideoKind : int32_t {
  kRtpVideoKindNone = 0,
  kRtpVideoKindVp8 = 11,
  kRtpVideoKindH264 = 12,
};

struct RtpCodecInfo {
  // Audio.
  int32_t frequency = 0;
  uint8_t channels = 0;
  int32_t rate = 0;
  // Video.
  int32_t video_kind = kRtpVideoKindNone;
};

struct RtpPayload {
  // The sender takes names of up to 32 characters, the receiver up to 31.
  char name[33] = {};
  // False for video and for the RED entry of the receiver.
  bool audio = false;
  RtpCodecInfo codec;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_PAYLOAD_H_
