/*
 * Prepares planes for the encoder: a denoiser that blends a new plane into its own previous
 * result, and a bilinear scaler that pads its output. SwH264DenoisePlane works row by row, with
 * DenoiseEight for the bulk of a row and DenoiseSample for the rest; both must give the same
 * values, so a change to one belongs in the other. The weights come from a logarithm that the
 * scalar path reads from a table and the vector path derives from the bits of a float.
 */
#include "video/h264/encoder/sw_h264_preprocess.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

namespace {

struct LogTable {
  uint8_t value[256];
  // value[k] is floor(16 * log2(k + 1)): 0 for k = 0, 16 for 1, 64 for 15 and 128 for 255, so it
  // fits a byte.
  LogTable() {
    for (int k = 0; k < 256; ++k) {
      int t = static_cast<int>(std::floor(16.0 * std::log2(static_cast<double>(k + 1))));
      // Guard the floating-point floor against landing just below an exact power.
      while (std::exp2((t + 1) / 16.0) <= k + 1)
        ++t;
      value[k] = static_cast<uint8_t>(t);
    }
  }
};

// Built on first use; C++ guarantees a single initialization even when threads arrive together.
const LogTable &Table() {
  static const LogTable table;
  return table;
}

// One filtered sample; the picture's values above and below, the previous result's around.
uint8_t DenoiseSample(const uint8_t *in, const uint8_t *in_up, const uint8_t *in_down,
                      const uint8_t *prev, const uint8_t *prev_up, const uint8_t *prev_down,
                      int32_t x, const uint8_t *log) {
  // c is the new sample, d the previous result. The weight w of d, in 65536ths, falls with their
  // own difference (t) and with that of their four neighbours' means (s). For c = 100, d = 104 and
  // equal neighbours, t is 37, w is 218 * 255 = 55590 and the result is 103.
  const int32_t c = in[x], d = prev[x];
  const int32_t t = log[std::abs(c - d)];
  const int32_t sum_in = in[x - 1] + in[x + 1] + in_up[x] + in_down[x];
  const int32_t sum_prev = prev[x - 1] + prev[x + 1] + prev_up[x] + prev_down[x];
  const int32_t s = log[std::abs(sum_in - sum_prev) / 4];
  // Reaches zero once the neighbourhood differs by 15 or more on average (s = 64), and the new
  // sample then passes unchanged, so moving content leaves no trail.
  const int32_t spatial = 255 - 4 * s;
  // w <= 255 * 255, so the blend stays within 0..255.
  const int32_t w = (255 - t) * (spatial > 0 ? spatial : 0);
  return static_cast<uint8_t>((d * w + c * (65535 - w) + 32768) >> 16);
}

__m128i Load8(const uint8_t *p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                           _mm_setzero_si128());
}

__m128i Abs16(__m128i v) {
  const __m128i sign = _mm_srai_epi16(v, 15);
  return _mm_sub_epi16(_mm_xor_si128(v, sign), sign);
}

// The float of k + 1 (k 0..255) as (exponent << 8) | top 8 mantissa bits, exact since k + 1 has
// at most 9 significant bits.
__m128i ExponentAndMantissa(__m128i k) {
  const __m128i one = _mm_set1_epi32(1);
  const __m128i bias = _mm_set1_epi32(127 << 23);
  const __m128i low = _mm_add_epi32(_mm_unpacklo_epi16(k, _mm_setzero_si128()), one);
  const __m128i high = _mm_add_epi32(_mm_unpackhi_epi16(k, _mm_setzero_si128()), one);
  const __m128i low_bits =
      _mm_srli_epi32(_mm_sub_epi32(_mm_castps_si128(_mm_cvtepi32_ps(low)), bias), 15);
  const __m128i high_bits =
      _mm_srli_epi32(_mm_sub_epi32(_mm_castps_si128(_mm_cvtepi32_ps(high)), bias), 15);
  return _mm_packs_epi32(low_bits, high_bits);
}

// floor(16 * log2(k + 1)) of two vectors of 8 values 0..255 at once: 16 times the exponent, plus
// the sixteenths of an octave the mantissa m reaches, m >= ceil(256 * 2^(i/16)) - 256.
void Log16(__m128i k_first, __m128i k_second, __m128i *log_first, __m128i *log_second) {
  static const uint8_t kSixteenths[15] = {12,  24,  36,  49,  62,  76,  91, 107,
                                          123, 139, 157, 175, 194, 214, 235};
  const __m128i first = ExponentAndMantissa(k_first);
  const __m128i second = ExponentAndMantissa(k_second);
  const __m128i low_byte = _mm_set1_epi16(0xFF);
  const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
  // Unsigned byte compares as signed ones, with the sign bit flipped on both sides.
  const __m128i mantissas = _mm_xor_si128(
      _mm_packus_epi16(_mm_and_si128(first, low_byte), _mm_and_si128(second, low_byte)), sign);
  // A compare gives -1 where the mantissa reaches the threshold, so subtracting it counts the
  // thresholds reached. For k = 5 the mantissa 128 reaches nine of them: 16 * 2 + 9 = 41.
  __m128i steps = _mm_setzero_si128();
  for (const uint8_t threshold : kSixteenths) {
    const __m128i below = _mm_set1_epi8(static_cast<char>((threshold - 1) ^ 0x80));
    steps = _mm_sub_epi8(steps, _mm_cmpgt_epi8(mantissas, below));
  }
  *log_first = _mm_add_epi16(_mm_slli_epi16(_mm_srli_epi16(first, 8), 4),
                             _mm_unpacklo_epi8(steps, _mm_setzero_si128()));
  *log_second = _mm_add_epi16(_mm_slli_epi16(_mm_srli_epi16(second, 8), 4),
                              _mm_unpackhi_epi8(steps, _mm_setzero_si128()));
}

// Samples x..x+7 of a row, as DenoiseSample filters each.
void DenoiseEight(const uint8_t *in, const uint8_t *in_up, const uint8_t *in_down,
                  const uint8_t *prev, const uint8_t *prev_up, const uint8_t *prev_down, int32_t x,
                  uint8_t *result) {
  const __m128i c = Load8(in + x), d = Load8(prev + x);
  const __m128i sum_in = _mm_add_epi16(_mm_add_epi16(Load8(in + x - 1), Load8(in + x + 1)),
                                       _mm_add_epi16(Load8(in_up + x), Load8(in_down + x)));
  const __m128i sum_prev = _mm_add_epi16(_mm_add_epi16(Load8(prev + x - 1), Load8(prev + x + 1)),
                                         _mm_add_epi16(Load8(prev_up + x), Load8(prev_down + x)));
  // The four-neighbour sums differ by at most 1020, so a quarter of that stays in the 0..255 that
  // Log16 accepts.
  const __m128i spatial_k = _mm_srli_epi16(Abs16(_mm_sub_epi16(sum_in, sum_prev)), 2);
  __m128i t, s;
  Log16(Abs16(_mm_sub_epi16(c, d)), spatial_k, &t, &s);
  const __m128i spatial =
      _mm_max_epi16(_mm_sub_epi16(_mm_set1_epi16(255), _mm_slli_epi16(s, 2)), _mm_setzero_si128());
  // d * w + c * (65535 - w) = 65536 c + (d - c) * (255 - t) * spatial - c, where
  // |(d - c) * (255 - t)| <= 32512 fits 16 bits.
  const __m128i weighted =
      _mm_mullo_epi16(_mm_sub_epi16(d, c), _mm_sub_epi16(_mm_set1_epi16(255), t));
  const __m128i minus_one = _mm_set1_epi16(-1);
  const __m128i round = _mm_set1_epi32(32768);
  // The multiply-add pairs weighted * spatial with c * -1. The arithmetic shift rounds down, so
  // adding c afterwards equals shifting the whole sum as DenoiseSample does: 100 against 104 gives
  // 872 * 255 - 100 + 32768, shifted to 3, and again 103.
  const __m128i low =
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(weighted, c),
                                                  _mm_unpacklo_epi16(spatial, minus_one)),
                                   round),
                     16);
  const __m128i high =
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(weighted, c),
                                                  _mm_unpackhi_epi16(spatial, minus_one)),
                                   round),
                     16);
  const __m128i value = _mm_add_epi16(c, _mm_packs_epi32(low, high));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(result + x),
                   _mm_packus_epi16(value, _mm_setzero_si128()));
}

} // namespace

// k must be within 0..255; the index is not checked.
int32_t SwH264DenoiseLog(int32_t k) { return Table().value[k]; }

// `filtered` holds the previous result on entry and the new one on return. Two rows of `width`
// bytes above it must be writable, and their content is lost.
void SwH264DenoisePlane(const uint8_t *input, uint8_t *filtered, int32_t width, int32_t height,
                        int32_t input_stride, int32_t filtered_stride) {
  const size_t row_bytes = static_cast<size_t>(width);
  // Planes this small are copied unfiltered, and the rows above are not touched.
  if (width < 5 || height < 5) {
    for (int32_t y = 0; y < height; ++y)
      memcpy(filtered + y * filtered_stride, input + y * input_stride, row_bytes);
    return;
  }
  const uint8_t *log = Table().value;
  // Two rows above the plane: the previous result of the row above, and the new row.
  uint8_t *previous_above = filtered - filtered_stride;
  uint8_t *result = filtered - 2 * filtered_stride;
  // Filtering needs old values on all sides, but the row above has already been replaced by the
  // time a row is filtered, so its old content is kept here.
  memcpy(previous_above, filtered, row_bytes);
  for (int32_t y = 1; y < height - 1; ++y) {
    const uint8_t *in = input + y * input_stride;
    const uint8_t *in_up = in - input_stride, *in_down = in + input_stride;
    const uint8_t *prev = filtered + y * filtered_stride;
    const uint8_t *prev_down = prev + filtered_stride;
    result[0] = in[0];
    result[width - 1] = in[width - 1];
    int32_t x = 1;
    // Eight samples read up to x + 8, which must stay inside the row.
    for (; x + 8 <= width - 1; x += 8)
      DenoiseEight(in, in_up, in_down, prev, previous_above, prev_down, x, result);
    for (; x < width - 1; ++x)
      result[x] = DenoiseSample(in, in_up, in_down, prev, previous_above, prev_down, x, log);
    // Saves the old row before the new one lands on it; the other way round, the next row would be
    // compared with values already filtered in this pass.
    memcpy(previous_above, prev, row_bytes);
    memcpy(filtered + y * filtered_stride, result, row_bytes);
  }
  // The border is taken from the input, as it lacks neighbours on one side. The last row has to
  // wait until here because the row above it reads its old values.
  memcpy(filtered, input, row_bytes);
  memcpy(filtered + (height - 1) * filtered_stride, input + (height - 1) * input_stride, row_bytes);
  for (int32_t y = 1; y < height - 1; ++y) {
    filtered[y * filtered_stride] = input[y * input_stride];
    filtered[y * filtered_stride + width - 1] = input[y * input_stride + width - 1];
  }
}

void SwH264ScalePlane(uint8_t *dst, int32_t dst_stride, int32_t dst_padded_height,
                      const uint8_t *src, int32_t src_stride, int32_t src_height, int32_t dst_width,
                      int32_t dst_height, int32_t src_width, int32_t src_rows) {
  (void)src_height;
  // Steps are in 4096ths of a source sample, and the mask limits them to ratios below 16.
  // dst_width and dst_height must not be zero.
  const int32_t fy = static_cast<int32_t>((int64_t{src_rows} * 4096 / dst_height) & 0xFFFF);
  const int32_t fx = static_cast<int32_t>((int64_t{src_width} * 4096 / dst_width) & 0xFFFF);
  // For a halving the step is 8192 and the start 2048, so output row 0 lies midway between source
  // rows 0 and 1, and row 1 between 2 and 3.
  int32_t row_position = fy / 4;
  for (int32_t y = 0; y < dst_height; ++y, row_position += fy) {
    const int32_t iy = row_position >> 12, ay = row_position & 4095;
    // Positions past the end fall back to the last row, where both rows are the same and the blend
    // returns it unchanged.
    const int32_t top_row = iy < src_rows ? iy : src_rows - 1;
    const int32_t bottom_row = top_row + 1 < src_rows ? top_row + 1 : top_row;
    const uint8_t *top = src + top_row * src_stride;
    const uint8_t *bottom = src + bottom_row * src_stride;
    uint8_t *out = dst + y * dst_stride;
    int32_t column_position = fx / 4;
    for (int32_t x = 0; x < dst_width; ++x, column_position += fx) {
      int32_t ix = column_position >> 12;
      const int32_t ax = column_position & 4095;
      if (ix > src_width - 1)
        ix = src_width - 1;
      const int32_t next = ix + 1 < src_width ? ix + 1 : ix;
      // Shifting by 11 instead of 12 keeps one fraction bit for the vertical blend, whose shift by
      // 13 takes it out with rounding: 100 and 103 at the middle give 203, and two such rows give
      // 102.
      const int32_t h_top = (ax * top[next] + (4096 - ax) * top[ix]) >> 11;
      const int32_t h_bottom = (ax * bottom[next] + (4096 - ax) * bottom[ix]) >> 11;
      out[x] = static_cast<uint8_t>(((4096 - ay) * h_top + ay * h_bottom + 4096) >> 13);
    }
    // Repeats the last sample up to the full stride, so dst rows must own all dst_stride bytes.
    if (dst_stride > dst_width)
      memset(out + dst_width, out[dst_width - 1], static_cast<size_t>(dst_stride - dst_width));
  }
  // Copies whole strides, so the rows below the picture take over the right-hand padding as well.
  for (int32_t y = dst_height; y < dst_padded_height; ++y)
    memcpy(dst + y * dst_stride, dst + (dst_height - 1) * dst_stride,
           static_cast<size_t>(dst_stride));
}
