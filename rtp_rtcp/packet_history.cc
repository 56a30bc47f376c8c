/*
 * Stores packets round a fixed ring, overwriting the oldest slot once it is full, and finds them
 * again by the header fields copied into each slot. Storage must be enabled first, and each such
 * call discards whatever was kept. Fetches use the shared write position to work out where a
 * sequence number should lie.
 */
#include "rtp_rtcp/packet_history.h"

#include <cstring>

#include "base/tick_time.h"
#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {

void PacketHistory::SetStorePacketsStatus(bool enable, int count) {
  owner_.Check(__func__);
  slots_.clear();
  write_index_ = 0;
  allocated_length_ = 0;
  enabled_ = enable && count > 0;
  if (enabled_)
    slots_.resize(static_cast<size_t>(count));
}

bool PacketHistory::Enabled() const {
  owner_.Check(__func__);
  return enabled_;
}

int32_t PacketHistory::PutPacket(const uint8_t *packet, size_t length, size_t max_length,
                                 int64_t time_ms, StorageKind kind) {
  owner_.Check(__func__);
  if (kind == StorageKind::kDontStore)
    return 0;
  if (!enabled_)
    return 0;
  // Slot buffers grow to the largest max_length seen, so a later, smaller max_length does not
  // lower the accepted length.
  if (max_length > allocated_length_) {
    for (Slot &slot : slots_)
      slot.bytes.resize(max_length);
    allocated_length_ = max_length;
  }
  if (length > allocated_length_ || length < kRtpFixedHeaderLength)
    return -1;
  Slot &slot = slots_[write_index_];
  std::memcpy(slot.bytes.data(), packet, length);
  slot.sequence_number = LoadBigEndian16(packet + 2);
  slot.ssrc = LoadBigEndian32(packet + 8);
  slot.length = static_cast<uint16_t>(length);
  slot.stored_ms = time_ms < 1 ? TickTime::MillisecondTimestamp() : time_ms;
  slot.fetched_ms = 0;
  slot.kind = kind;
  write_index_ = (write_index_ + 1) % slots_.size();
  return 0;
}

// Guesses the slot by counting from the newest packet, then scans the ring if the guess misses.
// With 10 slots and number 5 newest in slot 2, 65534 is 7 back across the wrap, giving slot 5. The
// ring must not be empty.
int PacketHistory::Find(uint16_t sequence_number, uint32_t ssrc) const {
  const int count = static_cast<int>(slots_.size());
  const int newest = write_index_ == 0 ? count - 1 : static_cast<int>(write_index_) - 1;
  const int distance = static_cast<int16_t>(sequence_number - slots_[newest].sequence_number);
  const int guess = ((newest + distance) % count + count) % count;
  auto holds = [&](int slot) {
    return slots_[slot].sequence_number == sequence_number && slots_[slot].ssrc == ssrc;
  };
  if (holds(guess))
    return guess;
  for (int slot = 0; slot < count; ++slot) {
    if (holds(slot))
      return slot;
  }
  return -1;
}

bool PacketHistory::GetPacket(uint16_t sequence_number, uint32_t ssrc, uint32_t min_interval_ms,
                              bool retransmit, uint8_t *buffer, size_t *length,
                              int64_t *stored_ms) {
  owner_.Check(__func__);
  if (!enabled_ || slots_.empty())
    return false;
  const int found = Find(sequence_number, ssrc);
  if (found < 0)
    return false;
  Slot &slot = slots_[static_cast<size_t>(found)];
  // An unused slot reads as number 0 and SSRC 0, so a lookup can match one; its zero length
  // rejects it.
  if (slot.length == 0)
    return false;
  const int64_t now = TickTime::MillisecondTimestamp();
  if (min_interval_ms != 0 && now - slot.fetched_ms < min_interval_ms)
    return false;
  if (retransmit && slot.kind == StorageKind::kNeverRetransmit)
    return false;
  // Any successful fetch, not just a re-send, restarts the minimum interval.
  slot.fetched_ms = now;
  std::memcpy(buffer, slot.bytes.data(), slot.length);
  *length = slot.length;
  if (stored_ms)
    *stored_ms = slot.stored_ms;
  return true;
}

} // namespace webrtc
