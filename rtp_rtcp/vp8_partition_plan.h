// How the VP8 writer lays one frame's partitions out over packets (RFC 7741 aggregate mode).
// Pure functions, any thread.
//
// The rule: partitions are taken in order. A partition that fits a packet's capacity is never
// split; it joins the open packet when the packet still has room for all of it, else it opens a
// new packet. A partition larger than the capacity closes the open packet and is cut into the
// fewest fragments that fit, of sizes that differ by at most one byte, each in a packet of its
// own. So every packet holds at most `capacity` bytes, whole partitions stay whole, and a large
// partition's fragments are balanced.
#ifndef RTP_RTCP_VP8_PARTITION_PLAN_H_
#define RTP_RTCP_VP8_PARTITION_PLAN_H_

#include <cstddef>
#include <vector>

namespace webrtc {

struct Vp8PacketPlan {
  // The packet's bytes, as a range of the frame.
  size_t offset;
  size_t length;
  // The partition of its first byte, and whether that byte begins the partition.
  int partition_index;
  bool partition_start;
};

// `partition_lengths` in frame order, the partitions back to back from offset 0. Empty for a
// capacity of 0.
std::vector<Vp8PacketPlan> PlanVp8Packets(const std::vector<size_t> &partition_lengths,
                                          size_t capacity);

} // namespace webrtc

#endif // RTP_RTCP_VP8_PARTITION_PLAN_H_
