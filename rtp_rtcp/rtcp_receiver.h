// The receive side of one RTP/RTCP module's RTCP: takes each compound packet apart and keeps the
// remote party's last sender report, the report blocks about our stream with the round-trip
// times they give, the senders heard from in the last 6 s, and an estimate of the spacing of the
// packets the network delivers; tells the module, per compound, what arrived. The RTP thread
// only; no lock.
#ifndef RTP_RTCP_RTCP_RECEIVER_H_
#define RTP_RTCP_RTCP_RECEIVER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "base/media_clock.h"
#include "rtp_rtcp/rtcp_parser.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

class RTCPSender;

// What arrived in one compound packet (flags: RtcpInfoFlag).
enum RtcpInfoFlag : uint32_t {
  kRtcpInfoSenderReport = 0x2,
  kRtcpInfoReceiverReport = 0x4,
  kRtcpInfoBye = 0x8, // BYE from the remote SSRC
  kRtcpInfoPli = 0x10,
  kRtcpInfoNack = 0x20,
  kRtcpInfoFir = 0x40,
  kRtcpInfoSenderReportRequest = 0x200,
  kRtcpInfoVoipMetrics = 0x400,
  kRtcpInfoApp = 0x800,
  kRtcpInfoSli = 0x4000,
  kRtcpInfoRpsi = 0x8000,
  kRtcpInfoRemb = 0x10000,
};

struct RtcpPacketInformation {
  static constexpr int kMaxNackItems = 256;

  uint32_t flags = 0;
  uint16_t nack_list[kMaxNackItems] = {};
  uint16_t nack_count = 0;
  uint8_t app_subtype = 0;
  uint32_t app_name = 0;
  std::vector<uint8_t> app_data;
  bool report_block = false;
  uint8_t fraction_lost = 0;
  uint16_t rtt_ms = 0; // 0 when none was computed
  uint32_t extended_highest_sequence = 0;
  uint8_t sli_picture_id = 0;
  uint64_t rpsi_picture_id = 0;
  uint32_t remb_bitrate = 0;
};

class RTCPReceiver {
public:
  // `clock` (not owned) dates arrivals; `rtcp_sender` (not owned, may be null) knows when our
  // sender reports went out and is told the remote party's last one.
  RTCPReceiver(Clock *clock, RTCPSender *rtcp_sender);
  virtual ~RTCPReceiver() = default;

  void SetSSRC(uint32_t ssrc) { ssrc_ = ssrc; }
  // Forgets the last sender report.
  void SetRemoteSSRC(uint32_t ssrc);
  uint32_t RemoteSSRC() const { return remote_ssrc_; }

  // -1, with `information` untouched, when the compound is not RTCP.
  int32_t IncomingRTCPPacket(const uint8_t *packet, size_t length,
                             RtcpPacketInformation *information, uint32_t now_ms);

  // The remote party's last sender report and when it came; -1 before one came.
  int32_t GetSenderInfo(NTPTimers *timers) const;
  uint32_t SenderReportRtpTimestamp() const { return sender_report_rtp_timestamp_; }
  // Round-trip times of the remote SSRC's report blocks; -1 when there are none.
  int32_t GetRtt(uint16_t *last, uint16_t *average, uint16_t *minimum, uint16_t *maximum) const;
  // From the remote SSRC's report-block entry; 0 without one.
  uint8_t FractionLost() const;
  int32_t DeliveredPacketSpacingMs() const;
  uint32_t LastReportArrivalMs() const;
  bool KnowsSender(uint32_t ssrc) const { return known_senders_.count(ssrc) != 0; }

private:
  struct ReportBlockEntry {
    uint32_t largest_jitter = 0;
    uint16_t last_rtt = 0;
    uint16_t min_rtt = 0;
    uint16_t max_rtt = 0;
    uint16_t average_rtt = 0;
    uint32_t rtt_samples = 0;
    uint8_t fraction_lost = 0;
    int32_t spacing_ms = 0;
    uint32_t arrival_ms = 0;
  };
  struct KnownSender {
    uint32_t last_arrival_ms = 0;
    int32_t last_fir_sequence = -1;
    uint32_t last_fir_ms = 0;
  };
  // The delivered-packet spacing estimator's state.
  struct SpacingState {
    uint32_t last_extended_highest = 0;
    uint32_t last_cumulative_lost = 0;
    uint32_t last_report_ms = 0;
    float interval = 0; // w
    float packets = 0;  // F
    float spacing = 0;  // I
    float lost = 0;     // G
  };

  void HandleReportBlock(const RtcpElement &block, RtcpPacketInformation *information,
                         uint32_t now_ms);
  int32_t UpdateSpacing(const RtcpElement &block, uint32_t now_ms);
  void HandleNack(const RtcpElement &item, RtcpPacketInformation *information);
  KnownSender &Heard(uint32_t ssrc, uint32_t now_ms);

  Clock *const clock_;
  RTCPSender *const rtcp_sender_;
  uint32_t ssrc_ = 0;
  uint32_t remote_ssrc_ = 0;
  bool have_sender_report_ = false;
  NTPTimers sender_report_;
  uint32_t sender_report_rtp_timestamp_ = 0;
  uint32_t sender_report_packets_ = 0;
  uint32_t sender_report_octets_ = 0;
  std::map<uint32_t, ReportBlockEntry> report_blocks_;
  std::map<uint32_t, KnownSender> known_senders_;
  SpacingState spacing_;
  RTCPParser parser_;
};

} // namespace webrtc

#endif // RTP_RTCP_RTCP_RECEIVER_H_
