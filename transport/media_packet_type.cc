#include "transport/media_packet_type.h"

namespace voip {
namespace {

bool IsRtcpLike(uint8_t t) { return t >= 0x40 && t <= 0x5F && t != 0x45; }

bool IsAudioPayload(uint8_t t) { return t != kVideoPayloadType && t != kVideoPayloadTypeAlt; }

} // namespace

bool ClassifyPacket(uint8_t b, bool *audio) {
  const uint8_t t = b & 0x7F;
  const bool rtcp = IsRtcpLike(t);
  if (audio)
    *audio = rtcp ? (b & 0x80) != 0 : IsAudioPayload(t);
  return rtcp;
}

uint8_t RestoreRtcpType(uint8_t b, bool *audio, bool *rtcp_like) {
  const uint8_t t = b & 0x7F;
  const bool rtcp = IsRtcpLike(t);
  if (audio)
    *audio = rtcp ? (b & 0x80) != 0 : IsAudioPayload(t);
  if (rtcp_like)
    *rtcp_like = rtcp;
  return rtcp ? (b | 0x80) : b;
}

uint8_t MarkRtcpType(uint8_t b, bool audio) {
  const uint8_t t = b & 0x7F;
  if (audio || !IsRtcpLike(t))
    return b;
  return t;
}

} // namespace voip
