// Queued telephone events turned into RFC 4733 event packets that take the place of outgoing
// audio packets: every audio packet within an event's duration carries it, its end goes out
// three times, and the next event starts at least 100 ms after. The RTP thread sends; any thread
// may queue events (the lock covers both).
#ifndef RTP_RTCP_RTP_SENDER_DTMF_H_
#define RTP_RTCP_RTP_SENDER_DTMF_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace webrtc {

class RTPSenderDtmf {
public:
  static constexpr size_t kEventPacketLength = 16;

  RTPSenderDtmf() = default;
  virtual ~RTPSenderDtmf() = default;

  // -1 when 21 events already wait or the duration is over 1365 ms (48 kHz times it must fit
  // the 16-bit duration field).
  int32_t AddEvent(uint8_t key, uint16_t duration_ms, uint8_t level);

  // Whether the audio packet of RTP time `timestamp` gives way to an event. Then `packet` (at
  // least 16 bytes) holds the event payload at bytes 12-15 and `length` is 16, or `length` is 0
  // when the packet falls before the event's start and is to be dropped; `start_timestamp` and
  // `marker` are what the event packet's header carries.
  bool NextPacket(uint32_t timestamp, uint32_t clock_rate, uint32_t *start_timestamp, bool *marker,
                  uint8_t *packet, size_t *length);

private:
  struct Event {
    uint8_t key;
    uint16_t duration_ms;
    uint8_t level;
  };

  std::mutex lock_;
  std::deque<Event> queue_;
  bool has_current_ = false;
  Event current_ = {};
  uint32_t duration_units_ = 0;
  bool first_packet_ = false;
  bool ended_ = false;
  int end_repetitions_ = 0;
  uint8_t end_payload_[4] = {};
  bool end_marker_ = false;
  uint32_t start_timestamp_ = 0;
  uint32_t last_end_ms_ = 0;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_SENDER_DTMF_H_
