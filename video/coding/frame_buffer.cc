/*
 * Collects the packets of one frame into a growing buffer and moves the frame through its states.
 * InsertPacket takes the frame's details from the first packets, makes room and leaves placing the
 * bytes to the session, which keeps pointers into the buffer. A free frame takes no packets until
 * SetState moves it on, and returning it to free clears all but the allocated memory.
 */
#include "video/coding/frame_buffer.h"

#include <cstring>
#include <new>

#include "video/coding/sequence_number_util.h"

namespace webrtc {
namespace {

constexpr size_t kGrowthStep = 30000;
constexpr size_t kLengthPrefixBytes = 2;

// The sender counts 64ths of a turn; frames turn by whole quarter turns.
int32_t RotationDegrees(uint8_t extension_byte) {
  // The integer division rounds down to a quarter turn: 64 gives 23168 / 23040 = 1, so 90 degrees,
  // while 63 still gives 0 and 255 gives 270.
  return ((extension_byte * 360 + 128) / 23040) * 90;
}

int32_t LayerIndexOf(uint16_t sent) { return sent == 0xffff ? -1 : sent; }

} // namespace

void VCMFrameBuffer::SetState(int32_t state) {
  if (state == state_)
    return;
  if (state == kStateFree) {
    // The bytes stay allocated for the next frame.
    const size_t capacity = size;
    // Resets the whole base part, including buffer and size, which is why the capacity is saved
    // first and both are restored afterwards.
    static_cast<EncodedImage &>(*this) = EncodedImage();
    buffer = data_.get();
    size = capacity;
    arrival_time_ms = 0;
    first_packet_resent = false;
    payload_type = 0;
    picture_id = -1;
    layer_index = -1;
    previous_layer_flag = 0;
    session_.Reset();
    codec_ = kVideoCodecUnknown;
  } else if (state == kStateDecoding) {
    // The frame type is settled here, from the packets the session holds by the time decoding
    // starts.
    frame_type = session_.frame_type();
  }
  state_ = state;
}

// Adds `needed`, rounded up to the step, on top of the present capacity: with size 30000 and
// needed 30001 the new capacity is 90000. On failure the old buffer and its contents stay as they
// were.
bool VCMFrameBuffer::Grow(size_t needed) {
  const size_t growth = (needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  const size_t capacity = size + growth;
  if (capacity > kMaxFrameBytes)
    return false;
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
  if (!grown)
    return false;
  if (length > 0)
    std::memcpy(grown.get(), data_.get(), length);
  // Must come before data_ is replaced, since that frees the block the session's pointers still
  // refer to.
  session_.RebaseData(data_.get(), grown.get());
  data_ = std::move(grown);
  buffer = data_.get();
  size = capacity;
  return true;
}

bool VCMFrameBuffer::InsertPacket(const VideoPacket &packet, bool *complete, bool *duplicate) {
  *complete = false;
  *duplicate = false;
  if (state_ == kStateFree)
    return false;
  // Late packets for a finished frame are ignored and reported as success, with both flags false.
  if (state_ == kStateComplete || state_ == kStateDecoding)
    return true;
  const size_t prefix = packet.length_prefix ? kLengthPrefixBytes : 0;
  if (size + packet.size + prefix > kMaxFrameBytes)
    return false;
  if (packet.data != nullptr)
    payload_type = packet.payload_type;
  else if (packet.size > 0)
    return false;

  // An empty packet leaves the state at empty, so the next packet sets the timestamp and codec
  // again, and the first non-empty one supplies the picture details.
  if (state_ == kStateEmpty) {
    timestamp = packet.timestamp;
    codec_ = packet.codec;
    if (packet.frame_type != kVideoFrameEmpty) {
      picture_id = packet.picture_id;
      layer_index = LayerIndexOf(packet.layer_index);
      rotation = RotationDegrees(packet.extension_byte);
      layer_flag = packet.layer_flag;
      previous_layer_flag = packet.previous_layer_flag;
      state_ = kStateIncomplete;
    }
  }
  if (packet.timestamp != timestamp)
    return false;

  const size_t needed = length + packet.size + prefix;
  // Grows even when the packet would fill the buffer exactly.
  if (needed >= size && !Grow(needed))
    return false;

  // `buffer` is read after Grow, which may have moved it. The result is the number of bytes added,
  // or negative on failure.
  const int32_t added = session_.InsertPacket(packet, buffer, duplicate);
  if (added < 0)
    return false;
  if (*duplicate)
    return true;
  length += static_cast<size_t>(added);
  *complete = session_.complete();
  return true;
}

bool VCMFrameBuffer::HaveFirstPacket() const {
  return session_.HasPackets() && session_.packet(0).first_packet;
}

int32_t VCMFrameBuffer::LowSequenceNumber() const {
  if (session_.HasPackets())
    return session_.packet(0).sequence_number;
  return session_.lowest_empty_sequence_number();
}

int32_t VCMFrameBuffer::HighSequenceNumber() const {
  if (!session_.HasPackets())
    return session_.highest_empty_sequence_number();
  // The highest number may belong to an empty packet that follows the last one with data, so both
  // are compared.
  return LatestSequenceNumber(session_.packet(session_.highest_index()).sequence_number,
                              session_.highest_empty_sequence_number());
}

int32_t VCMFrameBuffer::PictureId() const {
  return session_.HasPackets() ? session_.packet(0).picture_id : -1;
}

int32_t VCMFrameBuffer::LayerIndex() const {
  return session_.HasPackets() ? LayerIndexOf(session_.packet(0).layer_index) : -1;
}

// Overwrites with -1 the candidates whose packets are held with data. It finds the first packet's
// number, then walks both lists in step: with candidates 10, 11, 12 and packets 11 and 12, where
// 12 has size 0, just 11 is marked. If the first number is not among the candidates, nothing
// changes.
void VCMFrameBuffer::MarkHeldSequenceNumbers(int32_t *candidates, int count) const {
  if (!session_.HasPackets())
    return;
  const int32_t first = session_.packet(0).sequence_number;
  int start = 0;
  while (start < count && candidates[start] != first)
    ++start;
  for (int i = 0; i <= session_.highest_index() && start + i < count; ++i) {
    if (session_.packet(i).size > 0)
      candidates[start + i] = -1;
  }
}

} // namespace webrtc
