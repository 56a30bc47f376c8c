// The fields at the head of every iSAC packet (frame length, bandwidth index) and the padding
// that brings a packet up to a minimum size. Pure functions over one packet's coder.
#ifndef AUDIO_CODECS_ISAC_PACKET_LAYOUT_H_
#define AUDIO_CODECS_ISAC_PACKET_LAYOUT_H_

#include <cstdint>

#include "audio/codecs/isac/arithmetic_coder.h"

namespace webrtc {

constexpr int16_t kIsacBadFrameLength = -6430;
constexpr int16_t kIsacFrameLengthUndecodable = -6640;
constexpr int16_t kIsacFrameLengthOutOfRange = -6630;
constexpr int16_t kIsacBandwidthUndecodable = -6650;
constexpr int kIsacBandwidthIndices = 24;
constexpr int16_t kIsacPaddingSeedStart = 4447;

// 480 (30 ms) or 960 (60 ms) samples (else kIsacBadFrameLength); bandwidth index 0..23 (else
// -1). 0, or kIsacPacketTooLong.
int16_t IsacPacket_EncodeFrameLength(IsacBitWriter *writer, int frame_samples);
int16_t IsacPacket_EncodeBandwidth(IsacBitWriter *writer, int bandwidth_index);
// The decoders return the coded-length estimate, or their error code.
int16_t IsacPacket_DecodeFrameLength(IsacBitReader *reader, int *frame_samples);
int16_t IsacPacket_DecodeBandwidth(IsacBitReader *reader, int *bandwidth_index);

// Pads a packet whose coded part has `coded` bytes up to `target` bytes (at most coded + 255):
// byte `coded` holds the count, the rest pseudo-random bytes from *seed (kept across packets).
// Returns the new length (`coded` when the target is not above it).
int IsacPacket_Pad(uint8_t *packet, int coded, int target, int16_t *seed);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_PACKET_LAYOUT_H_
