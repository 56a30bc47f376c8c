// The RTP/RTCP module of one media channel as the voice and video engines drive it, the records
// it fills, and the two interfaces it calls back: the channel's packet transport and its audio
// feedback. The module runs on the RTP thread; calls made elsewhere are carried there.
#ifndef RTP_RTCP_RTP_RTCP_H_
#define RTP_RTCP_RTP_RTCP_H_

#include <cstdint>

#include "media/rtp_header.h"
#include "media/video_stream_state.h"

namespace webrtc {

// What an RTCP packet told the receive side (sender report timing, reception report).
struct RtcpReceiveReport {
  uint32_t ntp_seconds = 0;
  uint32_t ntp_fraction = 0;
  uint32_t rtp_timestamp = 0;
  uint32_t round_trip_ms = 0;
};

// Per-second rates in kbit/s over a call: mean, extremes and percentiles.
struct RateSummary {
  int32_t mean = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t p5 = 0;
  int32_t p25 = 0;
  int32_t p50 = 0;
  int32_t p75 = 0;
  int32_t p95 = 0;
};

// The path measurements of one module for the call statistics; read once, at the call's end
// (reading clears the estimator and the rate samples).
struct BwEstimatorStatisticReport {
  int32_t confident_ms = 0;
  int32_t unconfident_ms = 0;
  int32_t mean_estimate = 0;
  int32_t minimum_estimate = 0;
  int32_t maximum_estimate = 0;
  int32_t mean_fifth_output = 0;
  int32_t mean_fourth_output = 0;
  int32_t maximum_fifth_output = 0;
  int32_t maximum_fourth_output = 0;
  int32_t minimum_rtt_ms = 0;
  int32_t maximum_rtt_ms = 0;
  int32_t average_rtt_ms = 0;
  RateSummary send_rate;
  RateSummary receive_rate;
};

// Sequence numbers the peer asked again for, the requests answered by a re-send that went out
// (not those re-sent just before or no longer stored) and the bytes re-sent; cleared when read.
struct VideoRetransmitStatistics {
  uint32_t requested = 0;
  uint32_t answered = 0;
  uint32_t bytes = 0;
};

// A sender report's NTP time and the NTP time it arrived.
struct NTPTimers {
  uint32_t sender_seconds = 0;
  uint32_t sender_fraction = 0;
  uint32_t arrival_seconds = 0;
  uint32_t arrival_fraction = 0;
};

// The sender-report timing a voice channel keeps for lip sync.
using RtcpTimingBlock = NTPTimers;

class Transport {
public:
  virtual int SendPacket(int channel, const void *data, int length) = 0;
  virtual int SendRTCPPacket(int channel, const void *data, int length) = 0;

protected:
  virtual ~Transport() = default;
};

// Hears of the RTCP APP packets that reach an audio module, on the RTP thread.
class RtpAudioChannelFeedback {
public:
  // `name` as the four name bytes with the first one lowest; `data` (may be null when `length`
  // is 0) is valid during the call.
  virtual void OnAudioFeedback(uint8_t subtype, uint32_t name, const uint8_t *data,
                               uint16_t length) = 0;

protected:
  virtual ~RtpAudioChannelFeedback() = default;
};

class RtpRtcp {
public:
  virtual ~RtpRtcp() = default;
  // Null unregisters.
  virtual int32_t RegisterAudioChannelFeedback(RtpAudioChannelFeedback *feedback) = 0;
  // Parses one received packet, RTP or RTCP. For RTP: whether the remote stream changed, the
  // header and the payload to decode (pointing into `packet`; length 0 when there is nothing to
  // decode). For RTCP: the sender report's timing when one came. -1 for a packet it cannot use.
  virtual int32_t IncomingPacket(const uint8_t *packet, uint16_t length, uint32_t arrival_ms,
                                 bool *remote_changed, WebRtcRTPHeader *header,
                                 const uint8_t **payload, uint32_t *payload_length,
                                 NTPTimers *timing, bool *sender_report_received) = 0;
  virtual int32_t RegisterTransport(Transport *transport) = 0;
  virtual int32_t SetSendingStatus(bool sending) = 0;
  // Video: turns the receive path's state into RTCP (PLI, SLI, RPSI, NACK; a PLI instead of a
  // NACK of more than 256 numbers). The result of the reference picture indication, else 0.
  virtual int32_t SendFeedback(const VideoStreamState *state, uint8_t payload_type,
                               uint32_t now_ms) = 0;
  virtual int32_t SendTelephoneEvent(uint8_t event, uint16_t length_ms, uint8_t level) = 0;
  // The mode mask; bit 0 set also switches a video module to feedback mode for good.
  virtual int32_t SetMode(uint32_t mask) = 0;
  // The audio path's measurements; reading clears the accumulated parts.
  virtual void GetStatistics(BwEstimatorStatisticReport &report) = 0;
  // The video path's, and the re-send counters.
  virtual void GetStatistics(BwEstimatorStatisticReport &report,
                             VideoRetransmitStatistics &retransmits) = 0;
  // Parses one received RTCP packet: a timing block when a sender report came, whether the
  // kept timing is no longer valid, and a report for the receive side when one came.
  virtual int32_t IncomingRtcpPacket(const uint8_t *packet, int length, uint32_t now_ms,
                                     RtcpTimingBlock *timing, bool *has_timing,
                                     bool *timing_invalid, RtcpReceiveReport *report,
                                     bool *has_report) = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RTCP_H_
