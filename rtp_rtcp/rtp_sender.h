// The send side of one RTP stream inside an RTP/RTCP module: its SSRC, the payload types it may
// send, the counters of its sender reports, its send and re-send rates, and for video the store
// of the last 800 packets that NACKs are answered from. Packets come built by the manager; the
// sender stamps its SSRC and hands them to its transport. For audio, queued telephone events take
// the place of audio packets. The RTP thread only (the module carries other threads' calls).
#ifndef RTP_RTCP_RTP_SENDER_H_
#define RTP_RTCP_RTP_SENDER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "base/media_clock.h"
#include "rtp_rtcp/bitrate_meter.h"
#include "rtp_rtcp/rtp_payload.h"
#include "rtp_rtcp/rtp_rtcp.h"
#include "rtp_rtcp/rtp_sender_dtmf.h"
#include "rtp_rtcp/ssrc_database.h"

namespace webrtc {

class RtpPacketStore;

class RTPSender {
public:
  static constexpr size_t kMaxPacketLength = 1500;
  static constexpr uint8_t kNoPayloadType = 0xFF;
  static constexpr uint8_t kRedPayloadType = 127;
  static constexpr uint8_t kTelephoneEventPayloadType = 97;

  // `clock` (not owned) dates re-sends.
  RTPSender(int32_t id, bool audio, Clock *clock);
  virtual ~RTPSender();

  int32_t RegisterPayload(const char *name, int8_t payload_type, uint32_t frequency);
  int32_t SetSendPayloadType(int8_t payload_type);
  uint8_t SendPayloadType() const { return payload_type_; }
  // Stopping draws a new SSRC.
  void SetSendingStatus(bool sending);
  // Gives the SSRC back and draws another (after a collision with the peer's).
  void ChangeSSRC();
  bool Sending() const { return sending_; }
  virtual uint32_t SSRC() const { return ssrc_; }

  void RegisterTransport(Transport *transport) { transport_ = transport; }
  int32_t SendTelephoneEvent(uint8_t key, uint16_t duration_ms, uint8_t level);

  // Stores (video), lets an event replace it (audio), sends and counts one packet of at most
  // 1500 bytes. -1 when no transport is registered or it refuses the packet; the packet is stored
  // and counted all the same.
  int32_t SendToNetwork(const uint8_t *packet, size_t length);
  // Re-sends the stored packets of `sequence_numbers`; `results`, when given, gets 1 (sent), 0
  // (re-sent too recently) or -1 (not stored, no transport) per number. The bytes re-sent, or
  // -1 without a packet store (audio).
  int32_t OnReceivedNack(uint16_t count, const uint16_t *sequence_numbers, uint16_t rtt_ms,
                         int32_t *results = nullptr);
  // Closes an interval of both rate meters.
  void Process(uint32_t now_ms);

  // Packets sent, re-sent included.
  uint32_t PacketCount() const { return packets_sent_ + packets_resent_; }
  uint32_t PayloadByteCount() const { return payload_bytes_; }
  uint32_t RtpClockRate() const { return clock_rate_; }
  uint32_t SendBitRate() const { return send_rate_.BitRate(); }
  uint32_t RetransmitBitRate() const;
  uint32_t ResentPacketCount() const { return packets_resent_; }
  void ResetCounters();

private:
  struct Payload {
    RtpPayload entry;
    uint32_t frequency = 0;
  };

  uint32_t NowMs() const;

  const int32_t id_;
  const bool audio_;
  Clock *const clock_;
  std::unique_ptr<RTPSenderDtmf> dtmf_;
  std::unique_ptr<RtpPacketStore> store_;
  Transport *transport_ = nullptr;
  bool sending_ = false;
  uint8_t payload_type_ = kNoPayloadType;
  std::map<int8_t, Payload> payloads_;
  uint32_t packets_sent_ = 0;
  uint32_t packets_resent_ = 0;
  uint32_t payload_bytes_ = 0;
  uint32_t clock_rate_;
  SSRCDatabase *const ssrc_database_;
  uint32_t ssrc_;
  BitrateMeter send_rate_;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_SENDER_H_
