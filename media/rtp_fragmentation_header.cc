/*
 * Resizes the four parallel arrays together by building zeroed replacements, so that index i names
 * the same fragment in each and all hold fragment_count entries.
 */
#include "media/rtp_fragmentation_header.h"

#include <algorithm>

namespace webrtc {
namespace {

// A zeroed array of `count` entries holding the first `keep` entries of `old`.
template <typename T>
std::unique_ptr<T[]> Resized(const std::unique_ptr<T[]> &old, uint16_t keep, uint16_t count) {
  // The trailing () zeroes the entries; keep must not exceed count.
  std::unique_ptr<T[]> resized(new T[count]());
  // old is null in a header that has not yet held a table.
  if (old)
    std::copy(old.get(), old.get() + keep, resized.get());
  return resized;
}

} // namespace

void RTPFragmentationHeader::CopyFrom(const RTPFragmentationHeader &other) {
  if (&other == this || other.fragment_count == 0)
    return;
  const uint16_t count = other.fragment_count;
  offsets = Resized(other.offsets, count, count);
  lengths = Resized(other.lengths, count, count);
  time_diffs = Resized(other.time_diffs, count, count);
  payload_types = Resized(other.payload_types, count, count);
  fragment_count = count;
}

void RTPFragmentationHeader::VerifyAndAllocateFragmentationHeader(uint16_t count) {
  if (fragment_count >= count)
    return;
  offsets = Resized(offsets, fragment_count, count);
  lengths = Resized(lengths, fragment_count, count);
  time_diffs = Resized(time_diffs, fragment_count, count);
  payload_types = Resized(payload_types, fragment_count, count);
  // Set last, because each call above takes the old count as the number of entries to keep.
  fragment_count = count;
}

} // namespace webrtc
