// Test-only writer of H.264 syntax: fixed-width and Exp-Golomb fields, RBSP trailing bits, and
// NAL units with start codes and emulation prevention. Builds streams that no encoder at hand
// produces (odd parameter sets, hand-picked macroblock types). Test thread only.
#ifndef VIDEO_H264_DECODER_BITSTREAM_COMPOSER_H_
#define VIDEO_H264_DECODER_BITSTREAM_COMPOSER_H_

#include <cstdint>
#include <vector>

class BitstreamComposer {
public:
  void U(uint32_t bits, uint32_t value) {
    for (uint32_t i = bits; i-- > 0;)
      Bit((value >> i) & 1);
  }
  void Ue(uint32_t value) {
    const uint64_t code = uint64_t{value} + 1;
    int length = 0;
    while ((code >> length) > 1)
      ++length;
    U(static_cast<uint32_t>(length), 0);
    for (int i = length; i >= 0; --i)
      Bit(static_cast<uint32_t>((code >> i) & 1));
  }
  void Se(int32_t value) {
    Ue(value > 0 ? static_cast<uint32_t>(2 * value - 1)
                 : static_cast<uint32_t>(-2 * int64_t{value}));
  }
  void Trailing() {
    Bit(1);
    while (bitCount_ % 8)
      Bit(0);
  }
  const std::vector<uint8_t> &Bytes() const { return bytes_; }
  uint32_t BitCount() const { return bitCount_; }

  // One NAL unit with a four-byte start code and emulation prevention.
  static std::vector<uint8_t> Nal(uint32_t refIdc, uint32_t type,
                                  const std::vector<uint8_t> &rbsp) {
    std::vector<uint8_t> out = {0, 0, 0, 1, static_cast<uint8_t>((refIdc << 5) | type)};
    int zeros = 0;
    for (uint8_t byte : rbsp) {
      if (zeros == 2 && byte <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
  }

private:
  void Bit(uint32_t bit) {
    if (bitCount_ % 8 == 0)
      bytes_.push_back(0);
    if (bit)
      bytes_.back() |= static_cast<uint8_t>(0x80 >> (bitCount_ % 8));
    ++bitCount_;
  }

  std::vector<uint8_t> bytes_;
  uint32_t bitCount_ = 0;
};

#endif // VIDEO_H264_DECODER_BITSTREAM_COMPOSER_H_
