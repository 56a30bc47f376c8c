// The packets of one video frame in sequence order, joined into the frame's buffer, and whether
// they make the whole frame. Used on the jitter buffer's packet thread.
#ifndef VIDEO_CODING_SESSION_INFO_H_
#define VIDEO_CODING_SESSION_INFO_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "video/coding/video_packet.h"

namespace webrtc {

class VCMSessionInfo {
public:
  static constexpr int kMaxPackets = 800;

  VCMSessionInfo() { Reset(); }
  virtual ~VCMSessionInfo() = default;

  // Places the packet's payload in `buffer` (the frame's bytes, with room for the payload and
  // its prefix) after the payloads of lower sequence numbers. The bytes added, 0 for a packet
  // without payload or a duplicate, -1 when the packet lies outside the frame's 800 slots.
  int32_t InsertPacket(const VideoPacket &packet, uint8_t *buffer, bool *duplicate);
  void Reset();
  // The frame's buffer moved: the stored payload pointers follow it.
  void RebaseData(const uint8_t *old_buffer, uint8_t *new_buffer);

  bool complete() const { return complete_; }
  int32_t frame_type() const { return frame_type_; }
  int32_t highest_index() const { return highest_index_; }
  bool HasPackets() const { return highest_index_ >= 0; }
  // Valid for 0 <= index <= highest_index().
  const VideoPacket &packet(int index) const { return packets_[index]; }
  int32_t lowest_empty_sequence_number() const { return lowest_empty_; }
  int32_t highest_empty_sequence_number() const { return highest_empty_; }

private:
  size_t BytesBelow(int index) const;
  size_t BytesFrom(int index) const;
  bool ShiftUp(int count);
  void UpdateComplete();

  bool complete_ = false;
  int32_t frame_type_ = 0;
  int32_t highest_index_ = -1;
  std::array<VideoPacket, kMaxPackets> packets_;
  int32_t lowest_empty_ = -1;
  int32_t highest_empty_ = -1;
};

} // namespace webrtc

#endif // VIDEO_CODING_SESSION_INFO_H_
