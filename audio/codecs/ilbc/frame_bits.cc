/*
 * Turns a frame's coded values into payload bits and back, and maps the first codebook sub-block's
 * later indices between their payload form and the codebook's own numbering. Packing and unpacking
 * walk the values through the same visitor, once per class, so both directions share one order.
 * Each pass moves the bits of one class, while the writer or reader carries the bit position from
 * pass to pass. The index mapping is a separate step: a decoder expands after unpacking, an
 * encoder compacts before packing.
 */
#include "audio/codecs/ilbc/frame_bits.h"

#include <cstring>

namespace webrtc {
namespace ilbc {
namespace {

constexpr int kClasses = 3;

// Bits written most significant first into a payload of fixed size.
class BitWriter {
public:
  BitWriter(uint8_t *bytes, int size) : bytes_(bytes), size_(size) { std::memset(bytes, 0, size); }
  // The constructor has zeroed the buffer, so it is enough to OR in the 1 bits. Past the end a bit
  // is dropped, but the position still advances.
  void Write(int value, int bits) {
    for (int bit = bits - 1; bit >= 0; --bit, ++position_) {
      if (position_ / 8 < size_ && ((value >> bit) & 1) != 0)
        bytes_[position_ / 8] |= static_cast<uint8_t>(0x80 >> (position_ % 8));
    }
  }

private:
  uint8_t *bytes_;
  int size_;
  int position_ = 0;
};

// Bits read most significant first; past the end they read as zero.
class BitReader {
public:
  BitReader(const uint8_t *bytes, int size) : bytes_(bytes), size_(size) {}
  int Read(int bits) {
    int value = 0;
    for (int bit = 0; bit < bits; ++bit, ++position_) {
      const int set =
          position_ / 8 < size_ ? (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1 : 0;
      value = (value << 1) | set;
    }
    return value;
  }

private:
  const uint8_t *bytes_;
  int size_;
  int position_ = 0;
};

using ClassBits = int8_t[kClasses];

// Every coded value of a frame with its class bits, in the order of the RFC's Table 3.2.
template <typename Frame, typename Visit>
void ForEachValue(const FrameShape &shape, Frame &frame, Visit &&visit) {
  const BitAllocation &bits = *shape.bits;
  for (int k = 0; k < kLsfSplits * shape.lsf_vectors; ++k)
    visit(frame.lsf_index[k], bits.lsf[k]);
  visit(frame.start, bits.start);
  visit(frame.state_first, bits.state_first);
  visit(frame.scale_index, bits.scale);
  for (int k = 0; k < shape.state_short_samples; ++k)
    visit(frame.state_index[k], bits.state_sample);
  for (int stage = 0; stage < kStages; ++stage)
    visit(frame.extra_cb_index[stage], bits.extra_cb_index[stage]);
  for (int stage = 0; stage < kStages; ++stage)
    visit(frame.extra_gain_index[stage], bits.extra_cb_gain[stage]);
  for (int block = 0; block < shape.codebook_sub_blocks; ++block) {
    for (int stage = 0; stage < kStages; ++stage)
      visit(frame.cb_index[block][stage], bits.cb_index[block][stage]);
  }
  for (int block = 0; block < shape.codebook_sub_blocks; ++block) {
    for (int stage = 0; stage < kStages; ++stage)
      visit(frame.gain_index[block][stage], bits.cb_gain[block][stage]);
  }
}

// Bits of the value in the classes after `cls`.
int BitsBelow(const ClassBits &bits, int cls) {
  // For a value split into 2, 1 and 3 bits this gives 4, 3 and 0 for the classes 0, 1 and 2.
  int below = 0;
  for (int later = cls + 1; later < kClasses; ++later)
    below += bits[later];
  return below;
}

// The first codebook sub-block's 7-bit stages address base vectors 0..43, the augmented base
// vectors 108..127, expanded vectors 128..171 and augmented expanded vectors 236..255.
constexpr int kFirstBlockBaseVectors = 44;
constexpr int kAugmentedStart = 108;
constexpr int kExpandedSectionEnd = 172;
constexpr int kAugmentedExpandedStart = 236;
constexpr int kCompactAugmentedExpandedStart = 108;

} // namespace

void PackFrame(const FrameShape &shape, const FrameParameters &frame, uint8_t *payload) {
  BitWriter writer(payload, shape.frame_bytes);
  for (int cls = 0; cls < kClasses; ++cls) {
    // The shift drops the bits of later classes, the mask those already sent: 45 (101101) split
    // into 2, 1 and 3 bits goes out as 10, then 1, then 101.
    ForEachValue(shape, frame, [&](int value, const ClassBits &bits) {
      writer.Write((value >> BitsBelow(bits, cls)) & ((1 << bits[cls]) - 1), bits[cls]);
    });
  }
  writer.Write(frame.empty_frame, 1);
}

FrameParameters UnpackFrame(const FrameShape &shape, const uint8_t *payload) {
  FrameParameters frame;
  BitReader reader(payload, shape.frame_bytes);
  for (int cls = 0; cls < kClasses; ++cls) {
    // Each pass appends its bits below those already read, which relies on the values starting at
    // zero: the pieces 10, 1 and 101 build 2, then 5, then 45.
    ForEachValue(shape, frame, [&](int &value, const ClassBits &bits) {
      value = (value << bits[cls]) | reader.Read(bits[cls]);
    });
  }
  frame.empty_frame = reader.Read(1);
  return frame;
}

int ExpandFirstBlockIndex(int payload_index) {
  // Payload indices 44 to 107 move up by 64, to 108 to 171: 50 becomes 114.
  if (payload_index >= kFirstBlockBaseVectors && payload_index < kAugmentedStart)
    return payload_index + (kAugmentedStart - kFirstBlockBaseVectors);
  // Payload indices 108 to 127 move up by 128, to 236 to 255. The lower ones from 44 on have
  // already returned above.
  if (payload_index >= kCompactAugmentedExpandedStart)
    return payload_index + (kAugmentedExpandedStart - kCompactAugmentedExpandedStart);
  return payload_index;
}

// Undoes ExpandFirstBlockIndex: 114 becomes 50 and 240 becomes 112. An index in the gaps (44 to
// 107, 172 to 235) passes unchanged, so the caller must search only the ranges the payload can
// address.
int CompactFirstBlockIndex(int codebook_index) {
  if (codebook_index >= kAugmentedStart && codebook_index < kExpandedSectionEnd)
    return codebook_index - (kAugmentedStart - kFirstBlockBaseVectors);
  if (codebook_index >= kAugmentedExpandedStart)
    return codebook_index - (kAugmentedExpandedStart - kCompactAugmentedExpandedStart);
  return codebook_index;
}

} // namespace ilbc
} // namespace webrtc
