// The 32-bit range coder of iSAC packets: symbols coded with 16-bit cumulative distribution
// tables (one table per symbol), three decoding searches, and a coder of spectral values driven
// by a piecewise-linear logistic distribution. Writer and reader belong to one packet being
// coded or decoded on one thread.
#ifndef AUDIO_CODECS_ISAC_ARITHMETIC_CODER_H_
#define AUDIO_CODECS_ISAC_ARITHMETIC_CODER_H_

#include <cstdint>

namespace webrtc {

constexpr int kIsacMaxPacketBytes = 400;
// The coded part may take at most 399 bytes.
constexpr int16_t kIsacPacketTooLong = -6440;

struct IsacBitWriter {
  uint8_t stream[kIsacMaxPacketBytes];
  uint32_t range; // W
  uint32_t low;   // L; its top byte is the next byte to emit
  int32_t bytes;  // emitted so far
};

// Reads a packet of `length` bytes; bytes past its end read as zero, so a truncated or hostile
// packet decodes to garbage or an error but never reads outside it.
struct IsacBitReader {
  const uint8_t *stream;
  int32_t length;
  uint32_t range; // W
  uint32_t value; // V
  int32_t loaded; // bytes loaded into V so far
};

// A fresh packet: W = 0xFFFFFFFF, L (V) = 0, nothing emitted (read).
void IsacCoder_InitWriter(IsacBitWriter *writer);
void IsacCoder_InitReader(IsacBitReader *reader, const uint8_t *stream, int32_t length);

// Codes `count` symbols, symbol i with table cdfs[i]; 0, or kIsacPacketTooLong.
int16_t IsacCoder_EncodeSymbols(IsacBitWriter *writer, const int16_t *symbols,
                                const uint16_t *const *cdfs, int16_t count);
// Flushes the interval; the packet length in bytes, or kIsacPacketTooLong.
int16_t IsacCoder_Terminate(IsacBitWriter *writer);

// The decoders return the coded-length estimate: the bytes the encoder had emitted when it
// terminated after the same symbol (so the last call of a packet gives its coded length).
// Walks each table from start_index[i]; -2 for a zero width, -3 when the walk leaves the table.
int16_t IsacCoder_DecodeStepwise(int16_t *symbols, IsacBitReader *reader,
                                 const uint16_t *const *cdfs, const uint16_t *start_index,
                                 int16_t count);
// Bisects each table of table_sizes[i] entries (a power of two; symbols 0 .. size - 2); -2 for
// a zero width.
int16_t IsacCoder_DecodeBisect(int16_t *symbols, IsacBitReader *reader, const uint16_t *const *cdfs,
                               const uint16_t *table_sizes, int16_t count);

// Codes spectral values (Q7) with one envelope value (Q8) per four values; a value whose
// interval would be narrower than 2 is pulled towards zero in steps of 128 and written back.
// 0, or kIsacPacketTooLong (also for a value no step makes codable).
int16_t IsacCoder_EncodeLogistic(IsacBitWriter *writer, int16_t *values, const uint16_t *envelope,
                                 int16_t count);
// Decodes spectral values; `values` holds the dither on entry. `envelope` holds the squares of
// the encoder's envelope, one per four values. The coded-length estimate, or -1.
int16_t IsacCoder_DecodeLogistic(int16_t *values, IsacBitReader *reader, const int32_t *envelope,
                                 int16_t count);

} // namespace webrtc

#endif // AUDIO_CODECS_ISAC_ARITHMETIC_CODER_H_
