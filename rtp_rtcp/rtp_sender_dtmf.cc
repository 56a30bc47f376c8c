/*
 * Holds queued events and, asked once per outgoing audio packet, either overwrites that packet's
 * payload with the current event or lets it go as audio. An event is taken from the queue, sent
 * until its duration has passed, has its end repeated and is then dropped so that the next can
 * start. One lock covers the queue and this progress state.
 */
#include "rtp_rtcp/rtp_sender_dtmf.h"

#include <algorithm>
#include <cstring>

#include "base/tick_time.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {
namespace {

constexpr size_t kMaxQueuedEvents = 20;
constexpr uint16_t kMaxDurationMs = 1365;
constexpr uint32_t kMaxDurationUnits = 0xFFFF;
constexpr uint32_t kMinEventGapMs = 100;
constexpr int kEndRepetitions = 2;
constexpr uint8_t kEndBit = 0x80;

uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

int32_t RTPSenderDtmf::AddEvent(uint8_t key, uint16_t duration_ms, uint8_t level) {
  std::lock_guard<std::mutex> guard(lock_);
  if (queue_.size() > kMaxQueuedEvents || duration_ms > kMaxDurationMs)
    return -1;
  queue_.push_back({key, duration_ms, level});
  return 0;
}

bool RTPSenderDtmf::NextPacket(uint32_t timestamp, uint32_t clock_rate, uint32_t *start_timestamp,
                               bool *marker, uint8_t *packet, size_t *length) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!has_current_ && !queue_.empty()) {
    // Moves on with each audio packet while an event waits for the gap to pass, so the event
    // starts at the packet that first carries it.
    start_timestamp_ = timestamp;
    if (NowMs() - last_end_ms_ > kMinEventGapMs) {
      current_ = queue_.front();
      queue_.pop_front();
      has_current_ = true;
      duration_units_ = std::min(clock_rate / 1000 * current_.duration_ms, kMaxDurationUnits);
      first_packet_ = true;
      ended_ = false;
      end_repetitions_ = 0;
    }
  }
  if (!has_current_)
    return false;
  *start_timestamp = start_timestamp_;
  // The signed difference keeps the order right when RTP timestamps wrap: from 0xFFFFFFF0 to 0x10
  // is +32.
  if (static_cast<int32_t>(timestamp - start_timestamp_) < 0) {
    *length = 0;
    return true;
  }
  if (!ended_)
    ended_ = duration_units_ <= timestamp - start_timestamp_;

  uint8_t *payload = packet + kRtpFixedHeaderLength;
  if (end_repetitions_ > 0) {
    // The end again, in a packet of its own sequence number (RFC 3550: one number per packet).
    std::memcpy(payload, end_payload_, sizeof(end_payload_));
    *marker = end_marker_;
    *length = kEventPacketLength;
    // The repeats count down from 2; at 0 the event is over, and the gap to the next one is
    // measured from this moment.
    if (--end_repetitions_ == 0 && ended_) {
      has_current_ = false;
      last_end_ms_ = NowMs();
    }
    return true;
  }
  payload[0] = current_.key;
  payload[1] = static_cast<uint8_t>(current_.level | (ended_ ? kEndBit : 0));
  StoreBigEndian16(payload + 2, static_cast<uint16_t>(duration_units_));
  *marker = first_packet_;
  *length = kEventPacketLength;
  first_packet_ = false;
  if (ended_) {
    std::memcpy(end_payload_, payload, sizeof(end_payload_));
    end_marker_ = *marker;
    end_repetitions_ = kEndRepetitions;
  }
  return true;
}

} // namespace webrtc
