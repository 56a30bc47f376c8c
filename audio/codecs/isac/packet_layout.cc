/*
 * Codes each header field as one symbol over a near-uniform distribution, and pads the packet
 * after its coded bytes. The encoders reject a bad value before the writer is used, and the
 * decoders store a result only on success.
 */
#include "audio/codecs/isac/packet_layout.h"

namespace webrtc {
namespace {

// Symbol 0 holds a third of the range though the encoder never sends it: 480 samples become 1 and
// 960 become 2.
constexpr uint16_t kFrameLengthCdf[4] = {0, 21845, 43690, 65535};
constexpr uint16_t kFrameLengthStart = 1;

// round(65535 k / 24), k = 0..24.
constexpr uint16_t kBandwidthCdf[kIsacBandwidthIndices + 1] = {
    0,     2731,  5461,  8192,  10923, 13653, 16384, 19114, 21845, 24576, 27306, 30037, 32768,
    35498, 38229, 40959, 43690, 46421, 49151, 51882, 54613, 57343, 60074, 62804, 65535};
constexpr uint16_t kBandwidthStart = 7;

constexpr int kMaxPadding = 255;

} // namespace

int16_t IsacPacket_EncodeFrameLength(IsacBitWriter *writer, int frame_samples) {
  if (frame_samples != 480 && frame_samples != 960) {
    return kIsacBadFrameLength;
  }
  const int16_t symbol = static_cast<int16_t>(frame_samples / 480);
  const uint16_t *cdf = kFrameLengthCdf;
  return IsacCoder_EncodeSymbols(writer, &symbol, &cdf, 1);
}

int16_t IsacPacket_EncodeBandwidth(IsacBitWriter *writer, int bandwidth_index) {
  if (bandwidth_index < 0 || bandwidth_index >= kIsacBandwidthIndices) {
    return -1;
  }
  const int16_t symbol = static_cast<int16_t>(bandwidth_index);
  const uint16_t *cdf = kBandwidthCdf;
  return IsacCoder_EncodeSymbols(writer, &symbol, &cdf, 1);
}

int16_t IsacPacket_DecodeFrameLength(IsacBitReader *reader, int *frame_samples) {
  int16_t symbol = 0;
  const uint16_t *cdf = kFrameLengthCdf;
  const int16_t length = IsacCoder_DecodeStepwise(&symbol, reader, &cdf, &kFrameLengthStart, 1);
  if (length < 0) {
    return kIsacFrameLengthUndecodable;
  }
  // Symbol 0 can decode without a coder error, so it is rejected here.
  if (symbol != 1 && symbol != 2) {
    return kIsacFrameLengthOutOfRange;
  }
  *frame_samples = 480 * symbol;
  return length;
}

int16_t IsacPacket_DecodeBandwidth(IsacBitReader *reader, int *bandwidth_index) {
  int16_t symbol = 0;
  const uint16_t *cdf = kBandwidthCdf;
  const int16_t length = IsacCoder_DecodeStepwise(&symbol, reader, &cdf, &kBandwidthStart, 1);
  if (length < 0) {
    return kIsacBandwidthUndecodable;
  }
  *bandwidth_index = symbol;
  return length;
}

int IsacPacket_Pad(uint8_t *packet, int coded, int target, int16_t *seed) {
  // The count must fit one byte: coded 100 with target 400 is cut to 355.
  if (target > coded + kMaxPadding) {
    target = coded + kMaxPadding;
  }
  if (target > kIsacMaxPacketBytes) {
    target = kIsacMaxPacketBytes;
  }
  if (target <= coded) {
    return coded;
  }
  // Byte `coded` is filled too, so the seed advances once per padding byte; a seed of 0 would stay
  // 0.
  for (int i = coded; i < target; ++i) {
    *seed = static_cast<int16_t>((*seed * 147) & 0x7FFF);
    packet[i] = static_cast<uint8_t>(*seed & 0xFF);
  }
  // Must follow the loop, as it replaces the first filler byte. The count includes itself: padding
  // 50 bytes to 60 stores 10.
  packet[coded] = static_cast<uint8_t>(target - coded);
  return target;
}

} // namespace webrtc
