// The receive half of one RTP/RTCP module: checks each parsed packet's payload type against the
// registry, notices a new remote stream or payload type, keeps the RFC 3550 reception statistics
// (sequence cycles, loss, interarrival jitter), tells late retransmissions apart, hands the
// payload to the audio or video parser, and gives the figures of RTCP report blocks. The module's
// thread only (the module carries other threads' calls there), so no lock.
#ifndef RTP_RTCP_RTP_RECEIVER_H_
#define RTP_RTCP_RTP_RECEIVER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "base/media_clock.h"
#include "media/rtp_header.h"
#include "rtp_rtcp/rtp_payload.h"
#include "rtp_rtcp/rtp_receiver_audio.h"

namespace webrtc {

// What one RTCP report block says about the received stream (RFC 3550 6.4.1).
struct ReceiveReportFigures {
  uint8_t fraction_lost = 0;
  int32_t cumulative_lost = 0;
  uint32_t extended_highest_sequence = 0;
  uint32_t jitter = 0;
};

class RTPReceiver {
public:
  static constexpr uint8_t kNoPayloadType = 255;

  // `clock` (not owned) dates arrivals in RTP units.
  RTPReceiver(bool audio, Clock *clock);
  virtual ~RTPReceiver();

  // Forgets the stream, the statistics and every registered payload.
  void ResetReceiver();

  // Payload types RFC 5761 keeps for RTCP are refused, as are names the audio or video parser
  // does not take, audio of several channels other than Opus, and a second registration that
  // does not match the first. Audio streams are clocked as RTP stamps them (G.722 at 8000 Hz).
  int32_t AddReceivePayload(const char *name, uint8_t payload_type, int32_t frequency,
                            uint8_t channels, int32_t rate);

  // One packet whose header `header` parsed from `packet`: the payload to deliver (inside
  // `packet`; length 0 when the parser refused it or there is nothing to decode), whether the
  // remote stream (SSRC) or its payload type changed. `rtt_ms` and `now_ms` tell a late
  // retransmission. -1, with nothing delivered and the statistics untouched, for a length the
  // header does not fit or an unregistered payload type.
  int32_t ReceivePacket(WebRtcRTPHeader *header, const uint8_t *packet, uint16_t length,
                        uint16_t rtt_ms, uint32_t now_ms, bool *ssrc_changed, bool *payload_changed,
                        const uint8_t **payload, size_t *payload_length);

  // Whether `header`'s packet, arriving at `now_ms`, came by re-send: it trails the newest packet
  // in order by more than `round_trip_ms`. A packet the path merely reordered trails it by no more
  // than the path's jitter, which a round trip's average holds once each way. Asked before
  // ReceivePacket takes the packet; false before a round trip is known.
  bool CameByResend(const WebRtcRTPHeader &header, uint16_t round_trip_ms, uint32_t now_ms) const;

  // The next report block's figures; they start a new reporting interval. -1 before anything
  // was received.
  int32_t ReportFigures(ReceiveReportFigures *figures);

  uint32_t RemoteSSRC() const { return statistics_.last_ssrc; }
  uint32_t ReceivedPackets() const { return statistics_.received_packets; }
  uint32_t RetransmittedPackets() const { return statistics_.retransmitted_packets; }
  uint32_t ReceivedPayloadBytes() const { return statistics_.received_bytes; }
  // Jitter in RTP units (the interarrival jitter of RFC 3550 6.4.1).
  uint32_t Jitter() const { return statistics_.jitter_q4 >> 4; }
  uint32_t AverageHeaderLength() const { return statistics_.average_header_length; }
  // The stream's clock rate: the audio parser's current rate, 90000 for video.
  int32_t StreamFrequency() const;

private:
  struct Statistics {
    // A packet arrived since the last reset.
    bool started = false;
    uint32_t last_ssrc = 0;
    uint32_t jitter_q4 = 0;
    int32_t cumulative_lost = 0;
    uint32_t last_arrival_rtp = 0;
    uint32_t last_timestamp = 0;
    uint16_t last_sequence = 0;
    uint16_t base_sequence = 0;
    uint16_t highest_sequence = 0;
    uint16_t cycles = 0;
    uint32_t average_header_length = 12;
    uint32_t received_bytes = 0;
    uint32_t retransmitted_packets = 0;
    uint32_t received_packets = 0;
    // As at the last report.
    bool reported = false;
    uint32_t reported_received = 0;
    uint32_t reported_retransmitted = 0;
    uint16_t reported_highest = 0;
    uint8_t reported_fraction_lost = 0;
    int32_t reported_cumulative_lost = 0;
    uint32_t reported_extended_highest = 0;
    uint32_t reported_jitter = 0;
    // Whether losses are being undone by late duplicates (the cumulative loss went down).
    uint16_t checked_highest = 0;
    int32_t checked_cumulative_lost = 0;
    bool loss_decreasing = false;
  };

  bool InOrder(uint16_t sequence) const;
  // The registry lookup with RED, telephone events and comfort noise; false for an unknown type.
  bool CheckPayloadType(const WebRtcRTPHeader &header, const uint8_t *payload,
                        uint8_t *payload_type, bool *red, RtpCodecInfo *codec,
                        bool *payload_changed);
  // How many ms an out-of-order packet arrives behind the newest in order, in transit; -1 for
  // a packet in order.
  int64_t TrailMs(const WebRtcRTPHeader &header, uint32_t now_ms) const;
  bool IsRetransmission(const WebRtcRTPHeader &header, uint16_t rtt_ms, uint32_t now_ms) const;
  void UpdateStatistics(const WebRtcRTPHeader &header, size_t payload_length, bool old);
  // Keeps the stream's SSRC but restarts its counts.
  void ResetStatistics();

  Clock *const clock_;
  const bool audio_;
  std::unique_ptr<RTPReceiverAudio> audio_part_;

  uint32_t last_receive_ms_ = 0;
  uint16_t last_payload_length_ = 0;
  uint8_t last_payload_type_ = kNoPayloadType;
  RtpCodecInfo last_codec_;
  uint8_t red_payload_type_ = kNoPayloadType;
  std::map<uint8_t, std::unique_ptr<RtpPayload>> payloads_;
  Statistics statistics_;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_RECEIVER_H_
