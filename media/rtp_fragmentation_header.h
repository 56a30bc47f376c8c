// The fragment table of one encoded frame: where each fragment lies in the frame's bytes, its
// time difference and payload type. A plain record, owned by whoever holds the frame.
#ifndef MEDIA_RTP_FRAGMENTATION_HEADER_H_
#define MEDIA_RTP_FRAGMENTATION_HEADER_H_

#include <cstdint>
#include <memory>

namespace webrtc {

class RTPFragmentationHeader {
public:
  RTPFragmentationHeader() = default;
  RTPFragmentationHeader(const RTPFragmentationHeader &) = delete;
  RTPFragmentationHeader &operator=(const RTPFragmentationHeader &) = delete;
  virtual ~RTPFragmentationHeader() = default;

  // Takes a copy of `other`'s table sized exactly to it; an empty `other` leaves this table as
  // it was.
  void CopyFrom(const RTPFragmentationHeader &other);
  // Grows the table to `count` entries, keeping the old ones and zeroing the new; never shrinks.
  void VerifyAndAllocateFragmentationHeader(uint16_t count);

  uint16_t fragment_count = 0;
  std::unique_ptr<uint32_t[]> offsets;
  std::unique_ptr<uint32_t[]> lengths;
  std::unique_ptr<uint16_t[]> time_diffs;
  std::unique_ptr<uint8_t[]> payload_types;
};

} // namespace webrtc

#endif // MEDIA_RTP_FRAGMENTATION_HEADER_H_
