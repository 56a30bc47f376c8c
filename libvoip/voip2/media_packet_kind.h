// Tells a received media packet's kind from its first bytes, for the holders that hand RTP and
// RTCP to different engine entries. Called on "network".
#ifndef LIBVOIP_VOIP2_MEDIA_PACKET_KIND_H_
#define LIBVOIP_VOIP2_MEDIA_PACKET_KIND_H_

namespace voip {

enum class MediaPacketKind {
  kTooShort, // shorter than an RTCP common header: neither engine can use it
  kRtp,
  kRtcp,
};

// RTP and RTCP share one port (RFC 5761): RTCP has packet types 192-223 in its second byte,
// where RTP has the marker bit and a payload type that must stay outside 64-95.
MediaPacketKind ClassifyMediaPacket(const unsigned char *data, unsigned size);

} // namespace voip

#endif // LIBVOIP_VOIP2_MEDIA_PACKET_KIND_H_
