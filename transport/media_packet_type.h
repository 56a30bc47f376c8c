// Tells RTP from RTCP and audio from video by the second header byte, for the peer transport's
// shared channel: video RTCP travels there with the high bit cleared, RTP is told apart by the
// two video payload types. Pure functions, any thread.
#ifndef TRANSPORT_MEDIA_PACKET_TYPE_H_
#define TRANSPORT_MEDIA_PACKET_TYPE_H_

#include <cstdint>

namespace voip {

// The video payload types of the system.
constexpr uint8_t kVideoPayloadType = 120;
constexpr uint8_t kVideoPayloadTypeAlt = 122;

// True when `b` (high bit ignored) is in 0x40..0x5F and not 0x45. `audio` (optional): for RTCP
// the high bit of `b`, otherwise whether the payload type is not a video one.
bool ClassifyPacket(uint8_t b, bool *audio = nullptr);
// The second byte as received on the shared channel, brought back to its original value.
uint8_t RestoreRtcpType(uint8_t b, bool *audio = nullptr, bool *rtcp_like = nullptr);
// The second byte to send on the shared channel.
uint8_t MarkRtcpType(uint8_t b, bool audio);

} // namespace voip

#endif // TRANSPORT_MEDIA_PACKET_TYPE_H_
