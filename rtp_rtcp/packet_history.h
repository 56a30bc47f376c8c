// A ring of sent RTP packets kept by sequence number and SSRC, from which the outgoing queue
// releases them and re-sends are fetched; each slot knows when it was stored and last fetched
// and whether it may be re-sent. Lives on the thread that first uses it (the outgoing queue's RTP
// thread), which every operation checks.
#ifndef RTP_RTCP_PACKET_HISTORY_H_
#define RTP_RTCP_PACKET_HISTORY_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/thread_checker.h"

namespace webrtc {

enum class StorageKind : int32_t {
  kDontStore = 0,
  kNeverRetransmit = 1,
  kRetransmittable = 2,
};

class PacketHistory {
public:
  // Enabling sizes the ring to `count` empty slots (anew when it was enabled); disabling empties
  // it.
  void SetStorePacketsStatus(bool enable, int count);
  bool Enabled() const;

  // Keeps `packet` (its sequence number and SSRC read from the header) in the next slot, stored
  // at `time_ms` (now when below 1). 0, also when disabled or for kDontStore; -1 for a packet
  // over the slots' length.
  int32_t PutPacket(const uint8_t *packet, size_t length, size_t max_length, int64_t time_ms,
                    StorageKind kind);
  // Copies the stored packet out (`buffer` holds at least its length). False when it is not
  // stored, was fetched less than `min_interval_ms` ago, or must not be re-sent and
  // `retransmit` asks to.
  bool GetPacket(uint16_t sequence_number, uint32_t ssrc, uint32_t min_interval_ms, bool retransmit,
                 uint8_t *buffer, size_t *length, int64_t *stored_ms);

private:
  struct Slot {
    std::vector<uint8_t> bytes;
    uint16_t sequence_number = 0;
    uint32_t ssrc = 0;
    uint16_t length = 0;
    int64_t stored_ms = 0;
    int64_t fetched_ms = 0;
    StorageKind kind = StorageKind::kDontStore;
  };

  int Find(uint16_t sequence_number, uint32_t ssrc) const;

  talk_base::ThreadChecker owner_{"PacketHistory"};
  bool enabled_ = false;
  size_t write_index_ = 0;
  size_t allocated_length_ = 0;
  std::vector<Slot> slots_;
};

} // namespace webrtc

#endif // RTP_RTCP_PACKET_HISTORY_H_
