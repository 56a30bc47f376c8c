// CAVLC residual decoding (ITU-T H.264 9.2) into packed coefficient lists, and their unpacking.
// Decoder thread only.
#ifndef VIDEO_H264_DECODER_CAVLC_H_
#define VIDEO_H264_DECODER_CAVLC_H_

#include <cstdint>

#include "video/h264/decoder/cavlc_tables.h"
#include "video/h264/decoder/macroblock_record.h"
#include "video/h264/decoder/rbsp_reader.h"

// Packed entry flag bits: position in bits 0..3.
constexpr uint8_t kPackedWideLevel = 0x10;
constexpr uint8_t kPackedLastEntry = 0x20;

// 0 on success, 1 on failure. Counts go to parsed->totalCoeff, coefficients to
// parsed->coefficients. The reader's cursor and bit offset move; bitsConsumed is left stale.
int ParseResidual(RbspReader *reader, ParsedMacroblock *parsed, MacroblockRecord *record,
                  int32_t typeCode, uint32_t codedBlockPattern);
int PredictTotalCoeff(MacroblockRecord *record, int block, const uint8_t *counts);
// 0, -2 (no matching code or inconsistent counts), -5 (bad argument). DecodeCavlcBlock looks at
// up to 16 bytes past the block's end, the two readers after it at up to 8 bytes from the cursor:
// the caller keeps them readable.
int DecodeCavlcBlock(const uint8_t **cursor, uint32_t *bitOffset, uint8_t *totalCoeff,
                     uint8_t **output, int selector, int maxNumCoeff);
uint32_t ReadRawBits(const uint8_t **cursor, uint32_t *bitOffset, uint32_t n);
uint32_t LookupVlcCode(const uint8_t **cursor, uint32_t *bitOffset, const VlcCodeEntry *list);
void UnpackCoefficients16(const uint8_t **packed, int16_t out[16]);
void UnpackCoefficients4(const uint8_t **packed, int16_t out[4]);

#endif // VIDEO_H264_DECODER_CAVLC_H_
