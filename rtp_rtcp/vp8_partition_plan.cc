/*
 * Walks the partitions once with a running frame offset that advances by exactly the bytes
 * planned, so the packets cover the frame in order without gaps. The open-packet flag says whether
 * the last entry may still grow; fragments clear it, so nothing joins them.
 */
#include "rtp_rtcp/vp8_partition_plan.h"

namespace webrtc {

std::vector<Vp8PacketPlan> PlanVp8Packets(const std::vector<size_t> &partition_lengths,
                                          size_t capacity) {
  std::vector<Vp8PacketPlan> plan;
  if (capacity == 0)
    return plan;
  bool packet_open = false;
  size_t offset = 0;
  for (size_t index = 0; index < partition_lengths.size(); ++index) {
    const size_t length = partition_lengths[index];
    if (length <= capacity) {
      if (packet_open && plan.back().length + length <= capacity) {
        plan.back().length += length;
      } else {
        plan.push_back({offset, length, static_cast<int>(index), true});
        packet_open = true;
      }
      offset += length;
      continue;
    }
    packet_open = false;
    const size_t fragments = (length + capacity - 1) / capacity;
    // A length of 2500 at capacity 1000 gives 3 fragments, base 833 and remainder 1: 834, 833,
    // 833.
    const size_t base = length / fragments;
    const size_t longer = length % fragments; // the first ones take one byte more
    for (size_t fragment = 0; fragment < fragments; ++fragment) {
      const size_t fragment_length = base + (fragment < longer ? 1 : 0);
      plan.push_back({offset, fragment_length, static_cast<int>(index), fragment == 0});
      offset += fragment_length;
    }
  }
  return plan;
}

} // namespace webrtc
