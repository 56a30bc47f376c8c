/*
 * Decodes one block with the decoder's own CAVLC reader, then unpacks the packed levels into a
 * raster that is zero wherever nothing was coded.
 */
#include "video/h264/encoder/cavlc_read_back.h"

#include <cstring>

#include "video/h264/decoder/cavlc.h"

bool ReadResidualBlockBack(const uint8_t *bits, int32_t selector, int32_t count, int16_t raster[16],
                           int32_t *total, int32_t *bits_read) {
  const uint8_t *cursor = bits;
  uint32_t bit_offset = 0;
  uint8_t total_coeff = 0;
  uint8_t packed[64] = {};
  uint8_t *out = packed;
  if (DecodeCavlcBlock(&cursor, &bit_offset, &total_coeff, &out, selector, count) != 0)
    return false;
  *total = total_coeff;
  *bits_read = static_cast<int32_t>((cursor - bits) * 8 + bit_offset);
  // Cleared first, so a block with total_coeff 0, which skips both unpackers, still returns zeros.
  memset(raster, 0, 16 * sizeof(int16_t));
  const uint8_t *at = packed;
  if (total_coeff > 0 && count == 4)
    UnpackCoefficients4(&at, raster);
  else if (total_coeff > 0)
    UnpackCoefficients16(&at, raster);
  return true;
}
