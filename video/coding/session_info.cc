#include "video/coding/session_info.h"

#include <cstring>

#include "media/video_frame_type.h"
#include "video/coding/sequence_number_util.h"

namespace webrtc {
namespace {

constexpr size_t kLengthPrefixBytes = 2;

// The earlier of two sequence numbers (either may be kNoSequenceNumber).
int32_t EarliestSequenceNumber(int32_t a, int32_t b) {
  if (a == kNoSequenceNumber || b == kNoSequenceNumber)
    return a == kNoSequenceNumber ? b : a;
  return LatestSequenceNumber(a, b) == a ? b : a;
}

} // namespace

void VCMSessionInfo::Reset() {
  for (int i = 0; i <= highest_index_; ++i)
    packets_[i].size = 0;
  lowest_empty_ = -1;
  highest_empty_ = -1;
  complete_ = false;
  frame_type_ = kVideoFrameDelta;
  highest_index_ = -1;
}

void VCMSessionInfo::RebaseData(const uint8_t *old_buffer, uint8_t *new_buffer) {
  for (int i = 0; i <= highest_index_; ++i) {
    if (packets_[i].size > 0)
      packets_[i].data = new_buffer + (packets_[i].data - old_buffer);
  }
}

size_t VCMSessionInfo::BytesBelow(int index) const {
  size_t bytes = 0;
  for (int i = 0; i < index && i <= highest_index_; ++i)
    bytes += packets_[i].size;
  return bytes;
}

size_t VCMSessionInfo::BytesFrom(int index) const {
  size_t bytes = 0;
  for (int i = index; i <= highest_index_; ++i)
    bytes += packets_[i].size;
  return bytes;
}

bool VCMSessionInfo::ShiftUp(int count) {
  if (highest_index_ + count >= kMaxPackets)
    return false;
  for (int i = highest_index_; i >= 0; --i)
    packets_[i + count] = packets_[i];
  for (int i = 0; i < count; ++i)
    packets_[i] = VideoPacket();
  highest_index_ += count;
  return true;
}

int32_t VCMSessionInfo::InsertPacket(const VideoPacket &packet, uint8_t *buffer, bool *duplicate) {
  *duplicate = false;
  if (packet.first_packet || frame_type_ == kVideoFrameEmpty)
    frame_type_ = packet.frame_type;
  if (packet.size == 0) {
    lowest_empty_ = EarliestSequenceNumber(lowest_empty_, packet.sequence_number);
    highest_empty_ = LatestSequenceNumber(highest_empty_, packet.sequence_number);
    return 0;
  }

  int position = 0;
  if (HasPackets())
    position = SequenceNumberDiff(packet.sequence_number, packets_[0].sequence_number);
  if (position < 0) {
    if (!ShiftUp(-position))
      return -1;
    position = 0;
  }
  if (position >= kMaxPackets)
    return -1;
  if (position <= highest_index_ && packets_[position].size > 0) {
    *duplicate = true;
    return 0;
  }

  const size_t prefix = packet.length_prefix ? kLengthPrefixBytes : 0;
  if (prefix > 0 && packet.size > 0xffff)
    return -1;
  const size_t added = packet.size + prefix;
  uint8_t *destination = buffer + BytesBelow(position);
  const size_t moved = BytesFrom(position + 1);
  if (moved > 0)
    std::memmove(destination + added, destination, moved);
  for (int i = position + 1; i <= highest_index_; ++i) {
    if (packets_[i].size > 0)
      packets_[i].data += added;
  }
  if (prefix > 0) {
    destination[0] = static_cast<uint8_t>(packet.size >> 8);
    destination[1] = static_cast<uint8_t>(packet.size);
  }
  std::memcpy(destination + prefix, packet.data, packet.size);

  packets_[position] = packet;
  packets_[position].data = destination;
  packets_[position].size = added;
  if (position > highest_index_)
    highest_index_ = position;
  UpdateComplete();
  return static_cast<int32_t>(added);
}

void VCMSessionInfo::UpdateComplete() {
  if (!packets_[0].first_packet || !packets_[highest_index_].marker_bit)
    return;
  for (int i = 0; i <= highest_index_; ++i) {
    if (packets_[i].size == 0) {
      complete_ = false;
      return;
    }
  }
  complete_ = true;
}

} // namespace webrtc
