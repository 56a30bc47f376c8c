/*
 * Flattens a compound RTCP packet into a list of elements. Begin walks the packets by their length
 * fields and hands each to ParsePacket, which adds one element per report block, feedback item or
 * other entry; Iterate then gives them out in order. A packet with bad contents loses only its
 * remaining entries, while a bad header ends the walk and keeps what came before. Application data
 * and RPSI elements point into the caller's buffer, so that buffer must outlive their use.
 */
#include "rtp_rtcp/rtcp_parser.h"

#include "base/byte_order.h"
#include "base/byte_reader.h"

namespace webrtc {
namespace {

constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kReceiverReport = 201;
constexpr uint8_t kSdes = 202;
constexpr uint8_t kBye = 203;
constexpr uint8_t kApp = 204;
constexpr uint8_t kTransportFeedback = 205;
constexpr uint8_t kPayloadFeedback = 206;
constexpr uint8_t kExtendedReport = 207;
constexpr uint8_t kSdesCname = 1;
constexpr uint8_t kVoipMetricsBlock = 7;
constexpr uint16_t kVoipMetricsWords = 8;
constexpr size_t kAppPiece = 128;
constexpr uint32_t kRembName = 0x52454D42; // "REMB"

// Allows the range from space to '{' without '%' and backslash, so '|', '}' and '~' are refused
// too.
bool CnameCharacterAllowed(uint8_t c) { return c >= 32 && c <= 123 && c != '%' && c != '\\'; }

} // namespace

bool RTCPParser::Begin(const uint8_t *packet, size_t length) {
  elements_.clear();
  next_ = 0;
  // The first byte must carry version 2 in its top two bits, which is the range 0x80 to 0xBF.
  if (packet == nullptr || length < 4 || packet[0] < 0x80 || packet[0] > 0xBF ||
      (LoadBigEndian16(packet + 2) & 0x3FFF) == 0x3FFF)
    return false;
  ByteReader compound(packet, length);
  while (compound.Remaining() >= 4) {
    const uint8_t *header = compound.Current();
    if ((header[0] & 0xC0) != 0x80)
      break;
    // The length field counts 32-bit words less one: 6 means 28 bytes. A result is therefore never
    // below the 4 bytes ParsePacket reads unchecked.
    const size_t packet_length = (static_cast<size_t>(LoadBigEndian16(header + 2)) + 1) * 4;
    ByteReader one(nullptr, 0);
    // Moves the walk past this packet and fails if its length runs beyond the buffer, so the bytes
    // given to ParsePacket are all there.
    if (!compound.Split(packet_length, &one))
      break;
    ParsePacket(header, packet_length);
  }
  // True means the start looked like RTCP; the list may still be empty.
  return true;
}

// After the last element it returns end_ again and again. Begin clears the list, so a reference
// from here must not be kept across it.
const RtcpElement &RTCPParser::Iterate() {
  return next_ < elements_.size() ? elements_[next_++] : end_;
}

// Elements are added as they are read, so an early return keeps those already in the list.
void RTCPParser::ParsePacket(const uint8_t *packet, size_t length) {
  ByteReader reader(packet, length);
  uint8_t first = 0;
  uint8_t type = 0;
  reader.ReadUInt8(&first);
  reader.ReadUInt8(&type);
  reader.Skip(2);
  // The low five bits mean a number of blocks or chunks, an application subtype or a feedback
  // format, depending on the type.
  const uint8_t count = first & 0x1F;
  RtcpElement element;

  switch (type) {
  case kSenderReport:
  case kReceiverReport: {
    const bool sender_report = type == kSenderReport;
    // A sender report has 20 bytes of sender info after the 8 that both kinds share.
    if (length < (sender_report ? 28u : 8u))
      return;
    element.kind =
        sender_report ? RtcpElementKind::kSenderReport : RtcpElementKind::kReceiverReport;
    reader.ReadUInt32(&element.sender_ssrc);
    if (sender_report) {
      reader.ReadUInt32(&element.ntp_seconds);
      reader.ReadUInt32(&element.ntp_fraction);
      reader.ReadUInt32(&element.rtp_timestamp);
      reader.ReadUInt32(&element.packet_count);
      reader.ReadUInt32(&element.octet_count);
    }
    element.report_count = count;
    Add(element);
    // The count in the header may promise more than the packet holds, so the loop also stops when
    // less than a whole 24-byte block is left. report_count keeps the promised number.
    for (uint8_t block = 0; block < count && reader.Remaining() >= 24; ++block) {
      RtcpElement report;
      report.kind = RtcpElementKind::kReportBlock;
      report.sender_ssrc = element.sender_ssrc;
      report.report_count = count;
      uint32_t lost_word = 0;
      reader.ReadUInt32(&report.media_ssrc);
      reader.ReadUInt32(&lost_word);
      // One word holds both figures: 0x19000010 is a fraction of 25, in 256ths, and a cumulative
      // loss of 16.
      report.fraction_lost = static_cast<uint8_t>(lost_word >> 24);
      report.cumulative_lost = lost_word & 0xFFFFFF;
      reader.ReadUInt32(&report.extended_highest_sequence);
      reader.ReadUInt32(&report.jitter);
      reader.ReadUInt32(&report.last_sr);
      reader.ReadUInt32(&report.delay_since_last_sr);
      Add(report);
    }
    return;
  }
  case kSdes: {
    if (length < 8)
      return;
    for (uint8_t chunk = 0; chunk < count; ++chunk) {
      uint32_t ssrc = 0;
      if (!reader.ReadUInt32(&ssrc))
        return;
      bool cname = false;
      for (;;) {
        uint8_t item = 0;
        if (!reader.ReadUInt8(&item))
          return;
        // A zero byte ends the items of a chunk and has no length byte after it.
        if (item == 0)
          break;
        uint8_t item_length = 0;
        if (!reader.ReadUInt8(&item_length) || reader.Remaining() < item_length)
          return;
        const uint8_t *text = reader.Current();
        if (item == kSdesCname) {
          for (uint8_t i = 0; i < item_length; ++i) {
            // One refused character gives up this chunk and those after it; CNAMEs of earlier
            // chunks stay.
            if (!CnameCharacterAllowed(text[i]))
              return;
          }
          cname = true;
        }
        reader.Skip(item_length);
      }
      // The chunk ends on a word boundary.
      reader.Skip((4 - reader.Position() % 4) % 4);
      // Added only once the chunk has ended properly. The element tells which source sent a CNAME,
      // not its text.
      if (cname) {
        element.kind = RtcpElementKind::kSdesCname;
        element.sender_ssrc = ssrc;
        Add(element);
      }
    }
    return;
  }
  case kBye:
    // Only the first source of the list is reported, however many the count names.
    if (count > 0 && reader.ReadUInt32(&element.sender_ssrc)) {
      element.kind = RtcpElementKind::kBye;
      Add(element);
    }
    return;
  case kApp: {
    if (length < 12)
      return;
    element.kind = RtcpElementKind::kApp;
    element.app_subtype = count;
    reader.ReadUInt32(&element.sender_ssrc);
    reader.ReadUInt32(&element.app_name);
    Add(element);
    while (reader.Remaining() > 0) {
      RtcpElement piece;
      piece.kind = RtcpElementKind::kAppData;
      piece.sender_ssrc = element.sender_ssrc;
      piece.data = reader.Current();
      // Long data is cut into pieces that follow the kApp element in order: 300 bytes become 128,
      // 128 and 44.
      piece.data_length = reader.Remaining() < kAppPiece ? reader.Remaining() : kAppPiece;
      reader.Skip(piece.data_length);
      Add(piece);
    }
    return;
  }
  case kTransportFeedback:
  case kPayloadFeedback: {
    if (length < 12)
      return;
    reader.ReadUInt32(&element.sender_ssrc);
    reader.ReadUInt32(&element.media_ssrc);
    if (type == kTransportFeedback) {
      if (count == 1) {
        element.kind = RtcpElementKind::kNack;
        // Each pair becomes its own element, a copy of the same one with the two SSRCs unchanged.
        while (reader.ReadUInt16(&element.pid) && reader.ReadUInt16(&element.blp))
          Add(element);
      } else if (count == 3 || count == 4) {
        element.kind = count == 3 ? RtcpElementKind::kTmmbr : RtcpElementKind::kTmmbn;
        uint32_t ssrc = 0;
        uint32_t word = 0;
        while (reader.ReadUInt32(&ssrc) && reader.ReadUInt32(&word)) {
          // The word is a 6-bit exponent, a 17-bit mantissa and 9 bits of overhead, which are
          // ignored. Mantissa 125000 with exponent 3 is 1000000 bit/s, stored as 1000 kbit/s.
          const uint32_t exponent = word >> 26;
          const uint64_t mantissa = (word >> 9) & 0x1FFFF;
          element.bitrate = static_cast<uint32_t>((mantissa << exponent) / 1000);
          Add(element);
        }
      } else if (count == 5) {
        element.kind = RtcpElementKind::kSenderReportRequest;
        Add(element);
      }
      return;
    }
    switch (count) {
    case 1:
      element.kind = RtcpElementKind::kPli;
      Add(element);
      return;
    case 2: {
      element.kind = RtcpElementKind::kSli;
      uint32_t item = 0;
      while (reader.ReadUInt32(&item)) {
        // From the top the item holds 13 bits, 13 bits and 6 bits.
        element.sli_first = static_cast<uint16_t>(item >> 19);
        element.sli_number = static_cast<uint16_t>((item >> 6) & 0x1FFF);
        element.sli_picture_id = static_cast<uint8_t>(item & 0x3F);
        Add(element);
      }
      return;
    }
    case 3: {
      const size_t item_length = reader.Remaining();
      uint8_t padding_bits = 0;
      // The last check keeps the subtraction for rpsi_bits from going below zero.
      if (item_length < 4 || item_length > 32 || !reader.ReadUInt8(&padding_bits) ||
          !reader.ReadUInt8(&element.rpsi_payload_type) || padding_bits > item_length * 8 - 16)
        return;
      element.kind = RtcpElementKind::kRpsi;
      element.rpsi_payload_type &= 0x7F;
      // The 16 bits are the padding count and the payload type. An item of 12 bytes with 8 padding
      // bits leaves 96 - 8 - 16 = 72, while data_length still includes the padding.
      element.rpsi_bits = static_cast<uint32_t>(item_length * 8 - padding_bits - 16);
      element.data = reader.Current();
      element.data_length = reader.Remaining();
      Add(element);
      return;
    }
    case 4: {
      element.kind = RtcpElementKind::kFir;
      uint32_t ssrc = 0;
      while (reader.ReadUInt32(&ssrc) && reader.ReadUInt8(&element.fir_sequence) &&
             reader.Skip(3)) {
        // The stream asked for is named in each entry, so this replaces the media SSRC read from
        // the feedback header.
        element.media_ssrc = ssrc;
        Add(element);
      }
      return;
    }
    case 15: {
      uint32_t name = 0;
      uint8_t ssrc_count = 0;
      uint32_t bitrate_word = 0;
      // Format 15 is shared by application-defined feedback, so the name must match before the
      // rest is read as a bitrate.
      if (!reader.ReadUInt32(&name) || name != kRembName || !reader.ReadUInt8(&ssrc_count) ||
          !reader.ReadUInt24(&bitrate_word))
        return;
      const uint32_t exponent = bitrate_word >> 18;
      const uint64_t mantissa = bitrate_word & 0x3FFFF;
      element.kind = RtcpElementKind::kRemb;
      // An 18-bit mantissa shifted by up to 45 stays within 64 bits; larger exponents count as the
      // maximum. Mantissa 250000 with exponent 2 gives 1000000. Unlike the TMMBR value this stays
      // in bit/s, capped at UINT32_MAX.
      const uint64_t bitrate = exponent < 46 ? mantissa << exponent : UINT64_MAX;
      element.bitrate = bitrate > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bitrate);
      Add(element);
      // The SSRC list is not needed; the walk goes on with the next packet (RFC 3550 asks that
      // every packet of a compound be handled).
      return;
    }
    default:
      return;
    }
  }
  case kExtendedReport: {
    uint8_t block_type = 0;
    uint16_t block_words = 0;
    // Only the first block is looked at, and it must be VoIP metrics of 8 words. The SSRC read
    // last is one of those words, so 28 bytes must remain. The element carries the two SSRCs but
    // none of the metrics.
    if (!reader.ReadUInt32(&element.sender_ssrc) || !reader.ReadUInt8(&block_type) ||
        !reader.Skip(1) || !reader.ReadUInt16(&block_words) || block_type != kVoipMetricsBlock ||
        block_words != kVoipMetricsWords || !reader.ReadUInt32(&element.media_ssrc) ||
        reader.Remaining() < 4u * kVoipMetricsWords - 4)
      return;
    element.kind = RtcpElementKind::kVoipMetrics;
    Add(element);
    return;
  }
  default:
    // Unknown types add nothing, and Begin goes on with the next packet.
    return;
  }
}

} // namespace webrtc
