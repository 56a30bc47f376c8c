/*
 * Sorts a packet by its size, then by its second byte alone; no state is kept.
 */
#include "libvoip/voip2/media_packet_kind.h"

namespace voip {
namespace {

constexpr unsigned kRtcpHeaderSize = 4;
constexpr unsigned char kFirstRtcpType = 192;
constexpr unsigned char kLastRtcpType = 223;

} // namespace

MediaPacketKind ClassifyMediaPacket(const unsigned char *data, unsigned size) {
  // The size check comes before data[1], so a null or empty buffer is never read.
  if (data == nullptr || size < kRtcpHeaderSize)
    return MediaPacketKind::kTooShort;
  const unsigned char type = data[1];
  return type >= kFirstRtcpType && type <= kLastRtcpType ? MediaPacketKind::kRtcp
                                                         : MediaPacketKind::kRtp;
}

} // namespace voip
