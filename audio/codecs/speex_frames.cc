#include "audio/codecs/speex_frames.h"

#include <speex/speex.h>

namespace webrtc {
namespace {

// Reads the payload most significant bit first and never past its end.
class BitReader {
public:
  BitReader(const uint8_t *bytes, int length) : bytes_(bytes), bits_(int64_t{length} * 8) {}

  int64_t remaining() const { return bits_ - position_; }

  // The next `count` (at most 8) bits, or -1 past the end.
  int Read(int count) {
    if (remaining() < count) {
      return -1;
    }
    int value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
      value = value << 1 | ((bytes_[position_ >> 3] >> (7 - (position_ & 7))) & 1);
    }
    return value;
  }

  bool Skip(int64_t count) {
    if (count < 0 || remaining() < count) {
      return false;
    }
    position_ += count;
    return true;
  }

private:
  const uint8_t *bytes_;
  int64_t bits_;
  int64_t position_ = 0;
};

// Bits of a frame (header included) in `submode` of the narrow- or wide-band layer; -1 for a
// submode the library does not define.
int SubmodeBits(const SpeexMode *mode, int submode) {
  int query = submode;
  return speex_mode_query(mode, SPEEX_SUBMODE_BITS_PER_FRAME, &query) == 0 ? query : -1;
}

// Payload bits of an in-band request, by its 4-bit code.
int InbandBits(int code) {
  return code < 2 ? 1 : code < 8 ? 4 : code < 10 ? 8 : code < 12 ? 16 : code < 14 ? 32 : 64;
}

constexpr int kNarrowHeaderBits = 5;
constexpr int kWideHeaderBits = 4;
constexpr int kInbandRequest = 14;
constexpr int kUserInband = 13;
constexpr int kTerminator = 15;
constexpr int kHighestNarrowSubmode = 8;

} // namespace

int SpeexFrameCount(const uint8_t *payload, int length) {
  if (length < 0 || (length > 0 && payload == nullptr)) {
    return -1;
  }
  BitReader reader(payload, length);
  int frames = 0;
  // Fewer than a narrow-band header's bits left are padding.
  while (reader.remaining() >= kNarrowHeaderBits) {
    if (reader.Read(1) == 1) {
      const int bits = SubmodeBits(speex_lib_get_mode(SPEEX_MODEID_WB), reader.Read(3));
      if (bits < kWideHeaderBits || !reader.Skip(bits - kWideHeaderBits)) {
        return -1;
      }
      continue;
    }
    const int submode = reader.Read(4);
    if (submode == kTerminator) {
      break;
    }
    if (submode == kInbandRequest) {
      const int code = reader.Read(4);
      if (code < 0 || !reader.Skip(InbandBits(code))) {
        return -1;
      }
      continue;
    }
    if (submode == kUserInband) {
      const int size = reader.Read(4);
      if (size < 0 || !reader.Skip(5 + 8 * size)) {
        return -1;
      }
      continue;
    }
    if (submode > kHighestNarrowSubmode) {
      return -1;
    }
    const int bits = SubmodeBits(speex_lib_get_mode(SPEEX_MODEID_NB), submode);
    if (bits < kNarrowHeaderBits || !reader.Skip(bits - kNarrowHeaderBits)) {
      return -1;
    }
    ++frames;
  }
  return frames;
}

} // namespace webrtc
