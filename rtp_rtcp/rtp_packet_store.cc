#include "rtp_rtcp/rtp_packet_store.h"

#include <cstring>

#include "rtp_rtcp/rtp_utility.h"

namespace webrtc {

RtpPacketStore::RtpPacketStore() : bytes_(kSlots * kSlotBytes, 0) {}

void RtpPacketStore::Store(const uint8_t *packet, size_t length, uint32_t ssrc) {
  if (length > kSlotBytes || length < kRtpFixedHeaderLength)
    return;
  uint8_t *slot = &bytes_[write_index_ * kSlotBytes];
  std::memcpy(slot, packet, length);
  StoreBigEndian32(slot + 8, ssrc);
  sequence_numbers_[write_index_] = LoadBigEndian16(slot + 2);
  lengths_[write_index_] = static_cast<uint16_t>(length);
  resend_ms_[write_index_] = 0;
  write_index_ = (write_index_ + 1) % kSlots;
}

int RtpPacketStore::Find(uint16_t sequence_number) const {
  // Packets are stored in sequence order, so the distance from the newest usually names the slot.
  const int newest = write_index_ == 0 ? kSlots - 1 : write_index_ - 1;
  const int distance = static_cast<int16_t>(sequence_number - sequence_numbers_[newest]);
  const int guess = ((newest + distance) % kSlots + kSlots) % kSlots;
  if (lengths_[guess] != 0 && sequence_numbers_[guess] == sequence_number)
    return guess;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (lengths_[slot] != 0 && sequence_numbers_[slot] == sequence_number)
      return slot;
  }
  return -1;
}

} // namespace webrtc
