// The last 800 sent video packets of one RTP sender, kept for re-sending on NACK, with the time
// each was last re-sent and the rate of re-sent bytes. Owned by its sender; the RTP thread only.
#ifndef RTP_RTCP_RTP_PACKET_STORE_H_
#define RTP_RTCP_RTP_PACKET_STORE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtp_rtcp/bitrate_meter.h"

namespace webrtc {

class RtpPacketStore {
public:
  static constexpr int kSlots = 800;
  static constexpr size_t kSlotBytes = 1500;

  RtpPacketStore();

  // Keeps a copy of `packet` (at most 1500 bytes) with `ssrc` in bytes 8-11, overwriting the
  // oldest.
  void Store(const uint8_t *packet, size_t length, uint32_t ssrc);
  // The slot holding `sequence_number`, or -1.
  int Find(uint16_t sequence_number) const;

  const uint8_t *Packet(int slot) const { return &bytes_[slot * kSlotBytes]; }
  uint16_t Length(int slot) const { return lengths_[slot]; }
  uint32_t LastResendMs(int slot) const { return resend_ms_[slot]; }
  void SetResendMs(int slot, uint32_t now_ms) { resend_ms_[slot] = now_ms; }

  BitrateMeter &ResendRate() { return resend_rate_; }
  const BitrateMeter &ResendRate() const { return resend_rate_; }

private:
  std::vector<uint8_t> bytes_;
  uint16_t sequence_numbers_[kSlots] = {};
  uint16_t lengths_[kSlots] = {};
  uint32_t resend_ms_[kSlots] = {};
  int write_index_ = 0;
  BitrateMeter resend_rate_;
};

} // namespace webrtc

#endif // RTP_RTCP_RTP_PACKET_STORE_H_
