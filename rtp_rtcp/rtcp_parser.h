// Walks one received RTCP compound packet (RFC 3550, RFC 4585, RFC 5104, RFC 3611) element by
// element: reports and their blocks, SDES CNAMEs, BYE, NACK, TMMBR/TMMBN, PLI, SLI, RPSI, FIR,
// REMB, sender report requests, VoIP-metrics blocks and APP data. Every read is bounded by the
// packet; truncated packets and items end their packet. A plain value, one thread.
#ifndef RTP_RTCP_RTCP_PARSER_H_
#define RTP_RTCP_RTCP_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace webrtc {

enum class RtcpElementKind {
  kEnd = 0,
  kSenderReport,
  kReceiverReport,
  kReportBlock,
  kSdesCname,
  kBye,
  kNack,  // one PID/BLP item
  kTmmbr, // one item
  kTmmbn, // one item
  kPli,
  kSli, // one item
  kRpsi,
  kFir, // one item
  kRemb,
  kSenderReportRequest,
  kVoipMetrics,
  kApp, // subtype and name; its data follows as kAppData pieces
  kAppData,
};

struct RtcpElement {
  RtcpElementKind kind = RtcpElementKind::kEnd;
  // The packet's sender, and the media source of feedback.
  uint32_t sender_ssrc = 0;
  uint32_t media_ssrc = 0;
  // Report: sender information and block count. Block: the reportee in `media_ssrc`.
  uint32_t ntp_seconds = 0;
  uint32_t ntp_fraction = 0;
  uint32_t rtp_timestamp = 0;
  uint32_t packet_count = 0;
  uint32_t octet_count = 0;
  uint8_t report_count = 0;
  uint8_t fraction_lost = 0;
  uint32_t cumulative_lost = 0; // 24 bits
  uint32_t extended_highest_sequence = 0;
  uint32_t jitter = 0;
  uint32_t last_sr = 0;
  uint32_t delay_since_last_sr = 0;
  // NACK item.
  uint16_t pid = 0;
  uint16_t blp = 0;
  // SLI item.
  uint16_t sli_first = 0;
  uint16_t sli_number = 0;
  uint8_t sli_picture_id = 0;
  // RPSI: payload type and the bit string of `rpsi_bits` bits in `data`.
  uint8_t rpsi_payload_type = 0;
  uint32_t rpsi_bits = 0;
  // FIR item (its SSRC in `media_ssrc`).
  uint8_t fir_sequence = 0;
  // TMMBR/TMMBN (kbit/s) and REMB (bit/s).
  uint32_t bitrate = 0;
  // APP.
  uint8_t app_subtype = 0;
  uint32_t app_name = 0;
  // RPSI bit string or a piece of APP data (at most 128 bytes).
  const uint8_t *data = nullptr;
  size_t data_length = 0;
};

class RTCPParser {
public:
  // False for a compound that is not RTCP at all: under 4 bytes, not version 2, or a first
  // length field with its low 14 bits set.
  bool Begin(const uint8_t *packet, size_t length);
  // The next element; kEnd when none is left.
  const RtcpElement &Iterate();

private:
  void ParsePacket(const uint8_t *packet, size_t length);
  void Add(const RtcpElement &element) { elements_.push_back(element); }

  std::vector<RtcpElement> elements_;
  size_t next_ = 0;
  RtcpElement end_;
};

} // namespace webrtc

#endif // RTP_RTCP_RTCP_PARSER_H_
