// The stateless helpers every RTP and RTCP piece shares: the big-endian stores and loads of
// base/byte_order.h, NTP time conversions, payload-name comparison, the RTP/RTCP test and the
// RTP header parser. No state, no locks; any thread.
#ifndef RTP_RTCP_RTP_UTILITY_H_
#define RTP_RTCP_RTP_UTILITY_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_order.h"
#include "media/rtp_header.h"

namespace webrtc {

constexpr size_t kRtpFixedHeaderLength = 12;

// s * frequency + (f * frequency) >> 32, wrapping at 32 bits.
uint32_t NtpToRtp(uint32_t ntp_seconds, uint32_t ntp_fraction, uint32_t frequency);
// s * 1000 + (f * 1000) >> 32, wrapping at 32 bits.
uint32_t NtpToMs(uint32_t ntp_seconds, uint32_t ntp_fraction);
// The middle 32 bits of an NTP time stamp, as RTCP's LSR and DLSR fields carry them.
inline uint32_t NtpCompact(uint32_t ntp_seconds, uint32_t ntp_fraction) {
  return (ntp_seconds << 16) | (ntp_fraction >> 16);
}

// True when the first strlen(looked_for) characters of `name` equal `looked_for` ignoring ASCII
// case; a longer name that begins with it matches too.
bool PayloadNameStartsWith(const char *name, const char *looked_for);
// Same length and equal ignoring ASCII case.
bool PayloadNameEquals(const char *name, const char *other);
// The RTP clock an audio payload is stamped on: G.722's runs at 8000 Hz whatever its sampling
// rate (RFC 3551), the "opus-uwb" entry's at 48000; any other at its sampling rate.
uint32_t AudioRtpClockRate(const char *name, uint32_t sampling_rate);

// True for RTCP: a second byte of 192 (the old full intra request) or 200-207. For anything else
// the RTP header is parsed into `header` and `valid_rtp` tells whether that worked; for RTCP it
// is false and `header` untouched. The caller checks that at least 8 bytes are there.
bool IsRtcpPacket(const uint8_t *packet, size_t length, bool *valid_rtp, WebRtcRTPHeader *header);

// Parses the RFC 3550 fixed header, the CSRC list and a header extension into `header`, which is
// cleared first (codec fields at their "none" values). An extension of more than 8 bytes counts in
// the header length but is not stored. False for a packet too short for what its header declares
// or not of version 2.
bool ParseRtpHeader(const uint8_t *packet, size_t length, WebRtcRTPHeader *header);

} // namespace webrtc

#endif // RTP_RTCP_RTP_UTILITY_H_
