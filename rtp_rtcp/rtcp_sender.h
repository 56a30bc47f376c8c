// Builds and sends the RTCP traffic of one RTP/RTCP module: the periodic compound report (SR
// while sending, else RR, with at most one report block on the remote stream), extended on
// request with PLI, FIR, SLI, RPSI, NACK (RFC 4585, RFC 5104), BYE and APP, and stand-alone APP
// packets. Keeps the history of the sender reports it sent, from which the RTCP receiver
// derives round-trip times. The RTP thread only; no lock.
#ifndef RTP_RTCP_RTCP_SENDER_H_
#define RTP_RTCP_RTCP_SENDER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/media_clock.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {

class RTPReceiver;
class RTPSender;

// What a compound packet carries besides the report.
enum RtcpPacketFlag : uint32_t {
  kRtcpReport = 0x1,
  kRtcpReportRequested = 0x2,
  kRtcpBye = 0x8,
  kRtcpPli = 0x10,
  kRtcpNack = 0x20,
  kRtcpFir = 0x40,
  kRtcpApp = 0x800,
  kRtcpSli = 0x4000,
  kRtcpRpsi = 0x8000,
};

class RTCPSender {
public:
  static constexpr size_t kMaxAppData = 1388;
  static constexpr int kHistory = 60;

  // `rtp_sender` and `rtp_receiver` (not owned; may be null) give the counters and the report
  // block; `clock` the NTP time.
  RTCPSender(int32_t id, bool audio, Clock *clock, RTPSender *rtp_sender,
             RTPReceiver *rtp_receiver);
  virtual ~RTCPSender() = default;

  void RegisterTransport(Transport *transport) { transport_ = transport; }
  void SetSending(bool sending) { sending_ = sending; }
  bool Sending() const { return sending_; }
  void SetSSRC(uint32_t ssrc);
  void SetRemoteSSRC(uint32_t ssrc) { remote_ssrc_ = ssrc; }
  // The remote party's last sender report; report blocks quote it as LSR and DLSR.
  void SetLastReceivedSenderReport(const NTPTimers &report) { received_report_ = report; }

  bool TimeToSendReport(uint32_t now_ms) const;
  // One compound packet with what `flags` (RtcpPacketFlag) asks for. 0, or -1 when nothing was
  // sent.
  int32_t SendRTCP(uint32_t flags, uint16_t nack_count = 0, const uint16_t *nack_list = nullptr,
                   uint16_t rtt_ms = 0, int64_t picture_id = -1, uint8_t payload_type = 0);
  // Replaces the APP packet that goes out with the next compound. -2 when `length` is over
  // 1388 or the pending data over 512 bytes.
  int32_t QueueApp(uint8_t subtype, uint32_t name, const uint8_t *data, uint16_t length);
  // One APP packet alone, at once. -1 when the padded data reaches 1388 bytes or no transport is
  // registered.
  int32_t SendApp(uint8_t subtype, uint32_t name, const uint8_t *data, uint16_t length);

  // When the sender report whose middle NTP bits are `lsr` went out (NTP ms), or 0 when it is not
  // among the last 60.
  uint32_t SendTimeOfReport(uint32_t lsr) const;
  uint32_t NextReportMs() const { return next_report_ms_; }

private:
  class Writer;

  bool WriteReport(Writer &writer, uint32_t ntp_seconds, uint32_t ntp_fraction);
  bool WriteFir(Writer &writer, uint16_t rtt_ms, uint32_t now_ms);
  bool WriteRpsi(Writer &writer, uint64_t picture_id, uint8_t payload_type);
  bool WriteNack(Writer &writer, uint16_t count, const uint16_t *list);
  // False when the APP packet would reach 1400 bytes; then the pending data is dropped.
  bool WriteApp(Writer &writer, uint8_t subtype, uint32_t name, const uint8_t *data, size_t length);
  int32_t Send(const uint8_t *data, size_t length);

  const int32_t id_;
  const bool audio_;
  Clock *const clock_;
  RTPSender *const rtp_sender_;
  RTPReceiver *const rtp_receiver_;
  Transport *transport_ = nullptr;
  bool sending_ = false;
  uint32_t next_report_ms_;
  uint32_t ssrc_ = 0;
  uint32_t remote_ssrc_ = 0;
  NTPTimers received_report_;
  uint32_t report_ntp_[kHistory] = {};
  uint32_t report_ms_[kHistory] = {};
  uint8_t fir_sequence_ = 0;
  uint32_t last_fir_ms_ = 0;
  bool app_pending_ = false;
  uint8_t app_subtype_ = 0;
  uint32_t app_name_ = 0;
  std::vector<uint8_t> app_data_;
};

} // namespace webrtc

#endif // RTP_RTCP_RTCP_SENDER_H_
