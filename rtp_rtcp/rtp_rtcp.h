// The RTP/RTCP module of one voice channel as the voice engine drives it, and the two interfaces
// it calls back: the channel's packet transport and its audio feedback. The module runs on the
// RTP thread; calls made elsewhere are carried there.
#ifndef RTP_RTCP_RTP_RTCP_H_
#define RTP_RTCP_RTP_RTCP_H_

#include <cstdint>

namespace webrtc {

// What an RTCP packet told the receive side (sender report timing, reception report).
struct RtcpReceiveReport {
  uint32_t ntp_seconds = 0;
  uint32_t ntp_fraction = 0;
  uint32_t rtp_timestamp = 0;
  uint32_t round_trip_ms = 0;
};

struct RtcpTimingBlock {
  uint8_t bytes[16] = {};
};

struct RtpStatistics {
  uint32_t packets_sent = 0;
  uint32_t bytes_sent = 0;
  uint32_t packets_received = 0;
  uint32_t bytes_received = 0;
  uint32_t packets_lost = 0;
  uint32_t jitter = 0;
};

class Transport {
public:
  virtual int SendPacket(int channel, const void *data, int length) = 0;
  virtual int SendRTCPPacket(int channel, const void *data, int length) = 0;

protected:
  virtual ~Transport() = default;
};

class RtpAudioChannelFeedback {
public:
  virtual void OnAudioFeedback(int32_t a, int32_t b, int32_t c, int32_t d) = 0;

protected:
  virtual ~RtpAudioChannelFeedback() = default;
};

class RtpRtcp {
public:
  virtual ~RtpRtcp() = default;
  // Null unregisters.
  virtual int32_t RegisterAudioCallback(RtpAudioChannelFeedback *feedback) = 0;
  virtual int32_t RegisterSendTransport(Transport *transport) = 0;
  // Parses one received RTCP packet: a timing block when a sender report came, whether the
  // kept timing is no longer valid, and a report for the receive side when one came.
  virtual int32_t IncomingRtcpPacket(const uint8_t *packet, int length, uint32_t now_ms,
                                     RtcpTimingBlock *timing, bool *has_timing,
                                     bool *timing_invalid, RtcpReceiveReport *report,
                                     bool *has_report) = 0;
  virtual void GetStatistics(RtpStatistics &statistics) = 0;
  virtual int32_t SendTelephoneEvent(uint8_t event, uint16_t length_ms, uint8_t level) = 0;
  virtual int32_t SetSendingStatus(bool sending) = 0;
  // Bit 0 set also raises a flag that stays raised.
  virtual int32_t SetOption(int value) = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RTCP_H_
