/*
 * Converts NTP times to RTP ticks and milliseconds, matches payload names and sorts packets into
 * RTCP and RTP. IsRtcpPacket decides on the second byte and hands whatever is not RTCP to
 * ParseRtpHeader. The parser checks the length before each group of reads and then walks the
 * fields in wire order with one ByteReader, whose position therefore doubles as the header length.
 * PayloadNameEquals and AudioRtpClockRate both rest on PayloadNameStartsWith.
 */
#include "rtp_rtcp/rtp_utility.h"

#include <cstring>

#include "base/byte_reader.h"

namespace webrtc {
namespace {

constexpr uint8_t kVersionMask = 0xC0;
constexpr uint8_t kVersion2 = 0x80;
constexpr uint8_t kPaddingBit = 0x20;
constexpr uint8_t kExtensionBit = 0x10;
constexpr uint8_t kCsrcCountMask = 0x0F;
constexpr uint8_t kOldFullIntraRequest = 192;
constexpr uint8_t kFirstRtcpType = 200;
constexpr uint8_t kLastRtcpType = 207;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// The fraction is multiplied in 64 bits, since a 32-bit product would lose the very bits the shift
// keeps: 0x80000000, half a second, at 90000 Hz gives 45000 ticks.
uint32_t NtpToRtp(uint32_t ntp_seconds, uint32_t ntp_fraction, uint32_t frequency) {
  const uint64_t fraction_units = (static_cast<uint64_t>(ntp_fraction) * frequency) >> 32;
  return ntp_seconds * frequency + static_cast<uint32_t>(fraction_units);
}

uint32_t NtpToMs(uint32_t ntp_seconds, uint32_t ntp_fraction) {
  const uint64_t fraction_ms = (static_cast<uint64_t>(ntp_fraction) * 1000) >> 32;
  return ntp_seconds * 1000 + static_cast<uint32_t>(fraction_ms);
}

bool PayloadNameStartsWith(const char *name, const char *looked_for) {
  for (size_t i = 0; looked_for[i] != '\0'; ++i) {
    if (AsciiLower(name[i]) != AsciiLower(looked_for[i]))
      return false; // also where `name` ends first
  }
  return true;
}

bool PayloadNameEquals(const char *name, const char *other) {
  // With equal lengths a prefix match covers the whole name, so "g7221" does not pass for "g722".
  return std::strlen(name) == std::strlen(other) && PayloadNameStartsWith(name, other);
}

uint32_t AudioRtpClockRate(const char *name, uint32_t sampling_rate) {
  if (PayloadNameEquals(name, "g722"))
    return 8000;
  if (PayloadNameEquals(name, "opus-uwb"))
    return 48000;
  return sampling_rate;
}

bool IsRtcpPacket(const uint8_t *packet, size_t length, bool *valid_rtp, WebRtcRTPHeader *header) {
  const uint8_t type = packet[1];
  if (type == kOldFullIntraRequest || (type >= kFirstRtcpType && type <= kLastRtcpType)) {
    *valid_rtp = false;
    return true;
  }
  *valid_rtp = ParseRtpHeader(packet, length, header);
  return false;
}

bool ParseRtpHeader(const uint8_t *packet, size_t length, WebRtcRTPHeader *header) {
  // From a constant, so the header is cleared in place: a cleared temporary, copied at once,
  // stalls the copy on its clearing stores.
  static const WebRtcRTPHeader kCleared;
  *header = kCleared;
  ByteReader reader(packet, length);
  uint8_t first = 0;
  uint8_t second = 0;
  if (length < kRtpFixedHeaderLength || !reader.ReadUInt8(&first) ||
      (first & kVersionMask) != kVersion2)
    return false;
  const uint8_t csrc_count = first & kCsrcCountMask;
  // Covers the fixed header and the whole CSRC list, which is why the reads below ignore their
  // results: a count of 15 needs 12 + 60 = 72 bytes.
  if (length < kRtpFixedHeaderLength + 4u * csrc_count)
    return false;
  reader.ReadUInt8(&second);
  header->marker_bit = second >> 7;
  header->payload_type = second & 0x7F;
  reader.ReadUInt16(&header->sequence_number);
  reader.ReadUInt32(&header->timestamp);
  reader.ReadUInt32(&header->ssrc);
  header->csrc_count = csrc_count;
  for (uint8_t i = 0; i < csrc_count; ++i)
    reader.ReadUInt32(&header->csrcs[i]);
  header->padding_length = (first & kPaddingBit) ? packet[length - 1] : 0;
  header->header_length = static_cast<uint16_t>(reader.Position());
  if (!(first & kExtensionBit))
    return true;

  uint16_t profile = 0;
  uint16_t words = 0;
  // `words` does not count the 4 bytes just read, so the remaining bytes are compared with the
  // extension body alone.
  if (!reader.ReadUInt16(&profile) || !reader.ReadUInt16(&words) || reader.Remaining() < 4u * words)
    return false;
  const size_t extension_length = 4u * words;
  // Set before the size test, so that the payload is still found behind an extension that is not
  // stored: 3 words give 16 + 12 = 28.
  header->header_length = static_cast<uint16_t>(reader.Position() + extension_length);
  if (extension_length > WebRtcRTPHeader::kMaxExtensionBytes)
    return true;
  header->extension_present = true;
  header->extension_profile = profile;
  header->extension_length = static_cast<uint16_t>(extension_length);
  std::memcpy(header->extension, reader.Current(), extension_length);
  return true;
}

} // namespace webrtc
