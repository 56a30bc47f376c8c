/*
 * Codes symbols by narrowing an interval, held as a low end and a width, to the slice that a
 * cumulative distribution gives each symbol. The writer emits the top byte whenever the width
 * falls below 24 bits, and the reader shifts in a byte at the same moments, so both widths stay
 * equal. That holds only if the decoder uses the same distributions in the same order as the
 * encoder. A packet runs from the init call through any mix of symbol and logistic calls to
 * termination, with the state carried in the writer or reader.
 */
#include "audio/codecs/isac/arithmetic_coder.h"

#include "audio/codecs/isac/newton_root.h"

namespace webrtc {
namespace {

// Between symbols the width is at least this, so one step of a 16-bit distribution still spans at
// least 256 values.
constexpr uint32_t kRenormalise = 1u << 24;
constexpr uint32_t kOneByteEnd = 1u << 25;

// The logistic distribution, 51 segments over -5.0 .. 5.0 in Q16.
constexpr int32_t kLogisticSlope[51] = {
    5,     5,     5,    5,    5,    5,   5,    5,    5,    5,     5,     5,     13,
    23,    47,    87,   154,  315,  700, 1088, 2471, 6064, 14221, 21463, 36634, 36924,
    19750, 13270, 5806, 2312, 1095, 660, 316,  145,  86,   41,    32,    5,     5,
    5,     5,     5,    5,    5,    5,   5,    5,    5,    5,     2,     0};
// Values at the left edges of the segments, each 0.2 wide; the slope table interpolates between
// them.
constexpr int32_t kLogisticCdf[51] = {
    0,     2,     4,     6,     8,     10,    12,    14,    16,    18,    20,    22,    24,
    29,    38,    57,    92,    153,   279,   559,   994,   1983,  4408,  10097, 18682, 33336,
    48105, 56005, 61313, 63636, 64560, 64998, 65262, 65389, 65447, 65481, 65497, 65510, 65512,
    65514, 65516, 65518, 65520, 65522, 65524, 65526, 65528, 65530, 65532, 65534, 65535};
constexpr int32_t kLogisticLimit = 327680;

// Exactly floor(width * cdf / 65536) without 64-bit arithmetic: splitting the width into halves
// keeps both products, and their sum, within 32 bits.
uint32_t Scaled(uint32_t width, uint32_t cdf) {
  return (width >> 16) * cdf + (((width & 0xFFFF) * cdf) >> 16);
}

// Clamping keeps the segment within 0 .. 50. For x = 65536 (1.0) the segment is (327680 + 1638400)
// >> 16 = 30, its edge is 65536, and the result is kLogisticCdf[30] = 64560.
uint32_t Logistic(int64_t x) {
  const int32_t clamped = static_cast<int32_t>(x > kLogisticLimit    ? kLogisticLimit
                                               : x < -kLogisticLimit ? -kLogisticLimit
                                                                     : x);
  const int segment = (5 * clamped + 1638400) >> 16;
  const int32_t edge = -kLogisticLimit + (65536 * segment) / 5;
  return static_cast<uint32_t>(kLogisticCdf[segment] +
                               (((clamped - edge) * kLogisticSlope[segment]) >> 15));
}

// Adds to L, carrying a wrap into the bytes already emitted.
void AddToLow(IsacBitWriter &writer, uint32_t amount) {
  const uint32_t sum = writer.low + amount;
  if (sum < writer.low) {
    // A wrapped sum is smaller than the old low end. The carry runs back through 0xFF bytes, so
    // emitted 12 FF becomes 13 00.
    for (int i = writer.bytes - 1; i >= 0 && ++writer.stream[i] == 0; --i) {
    }
  }
  writer.low = sum;
}

bool Emit(IsacBitWriter &writer) {
  if (writer.bytes >= kIsacMaxPacketBytes - 1) {
    return false;
  }
  writer.stream[writer.bytes++] = static_cast<uint8_t>(writer.low >> 24);
  writer.low <<= 8;
  return true;
}

// Narrows the interval to (lower, upper] of the scaled distribution and renormalises.
int16_t EncodeInterval(IsacBitWriter &writer, uint32_t cdf_low, uint32_t cdf_high) {
  // The slice excludes its lower end, hence the + 1, and the stored width is the slice's size less
  // one. From 0xFFFFFFFF, the slice 0 .. 32768 gives lower 1, upper 0x7FFFFFFF and width
  // 0x7FFFFFFE. cdf_high must exceed cdf_low, or the subtraction wraps.
  const uint32_t lower = Scaled(writer.range, cdf_low) + 1;
  const uint32_t upper = Scaled(writer.range, cdf_high);
  AddToLow(writer, lower);
  writer.range = upper - lower;
  while (writer.range < kRenormalise) {
    if (!Emit(writer)) {
      return kIsacPacketTooLong;
    }
    writer.range <<= 8;
  }
  return 0;
}

uint8_t NextByte(IsacBitReader &reader) {
  // Counts bytes past the end too, because CodedLength derives the length from this count.
  const int32_t index = reader.loaded++;
  return index < reader.length ? reader.stream[index] : 0;
}

void StartReading(IsacBitReader &reader) {
  // Only the first decode call of a packet fills the value; later calls carry on from where the
  // last one stopped.
  if (reader.loaded == 0) {
    for (int i = 0; i < 4; ++i) {
      reader.value = reader.value << 8 | NextByte(reader);
    }
  }
}

// Takes the symbol between the scaled values `lower_scaled` < V <= `upper_scaled`.
void Consume(IsacBitReader &reader, uint32_t lower_scaled, uint32_t upper_scaled) {
  const uint32_t lower = lower_scaled + 1;
  reader.range = upper_scaled - lower;
  // Mirrors EncodeInterval: the value is kept relative to the low end, which the reader therefore
  // need not store.
  reader.value -= lower;
  while (reader.range < kRenormalise) {
    reader.value = reader.value << 8 | NextByte(reader);
    reader.range <<= 8;
  }
}

int16_t CodedLength(const IsacBitReader &reader) {
  // Four bytes are loaded up front and one per renormalisation, while the encoder emits one per
  // renormalisation plus one or two at the end. Hence loaded - 4 + 1 or loaded - 4 + 2, chosen by
  // the same width test as in IsacCoder_Terminate.
  return static_cast<int16_t>(reader.loaded - (reader.range < kOneByteEnd ? 2 : 3));
}

} // namespace

void IsacCoder_InitWriter(IsacBitWriter *writer) {
  writer->range = 0xFFFFFFFF;
  writer->low = 0;
  writer->bytes = 0;
}

void IsacCoder_InitReader(IsacBitReader *reader, const uint8_t *stream, int32_t length) {
  // The stream is not copied and must outlive the reader.
  reader->stream = stream;
  reader->length = length < 0 ? 0 : length;
  reader->range = 0xFFFFFFFF;
  reader->value = 0;
  reader->loaded = 0;
}

int16_t IsacCoder_EncodeSymbols(IsacBitWriter *writer, const int16_t *symbols,
                                const uint16_t *const *cdfs, int16_t count) {
  for (int i = 0; i < count; ++i) {
    const uint16_t *cdf = cdfs[i];
    // Symbol s takes the slice between entries s and s + 1, so its table needs at least s + 2
    // entries.
    if (EncodeInterval(*writer, cdf[symbols[i]], cdf[symbols[i] + 1]) != 0) {
      return kIsacPacketTooLong;
    }
  }
  return 0;
}

int16_t IsacCoder_Terminate(IsacBitWriter *writer) {
  const bool one_byte = writer->range >= kOneByteEnd;
  // Raising the low end before cutting it to one or two bytes keeps the cut value above the old
  // low end. The width test leaves room for whatever bytes follow: with one byte, the value stays
  // less than 2^25 above the old low end.
  AddToLow(*writer, one_byte ? 1u << 24 : 1u << 16);
  if (!Emit(*writer) || (!one_byte && !Emit(*writer))) {
    return kIsacPacketTooLong;
  }
  return static_cast<int16_t>(writer->bytes);
}

int16_t IsacCoder_DecodeStepwise(int16_t *symbols, IsacBitReader *reader,
                                 const uint16_t *const *cdfs, const uint16_t *start_index,
                                 int16_t count) {
  StartReading(*reader);
  for (int i = 0; i < count; ++i) {
    if (reader->range == 0) {
      return -2;
    }
    const uint16_t *cdf = cdfs[i];
    int k = start_index[i];
    uint32_t scaled = Scaled(reader->range, cdf[k]);
    // The first comparison fixes the direction of the walk. The last scaled entry is kept as the
    // slice's other end, so each entry is scaled only once.
    if (scaled < reader->value) {
      uint32_t below = scaled;
      for (;;) {
        // 65535 marks the end of a table; there is no entry to step to after it.
        if (cdf[k] == 65535) {
          return -3;
        }
        scaled = Scaled(reader->range, cdf[++k]);
        if (scaled >= reader->value) {
          break;
        }
        below = scaled;
      }
      symbols[i] = static_cast<int16_t>(k - 1);
      Consume(*reader, below, scaled);
    } else {
      uint32_t above = scaled;
      for (;;) {
        if (--k < 0) {
          return -3;
        }
        scaled = Scaled(reader->range, cdf[k]);
        if (scaled < reader->value) {
          break;
        }
        above = scaled;
      }
      symbols[i] = static_cast<int16_t>(k);
      Consume(*reader, scaled, above);
    }
  }
  return CodedLength(*reader);
}

int16_t IsacCoder_DecodeBisect(int16_t *symbols, IsacBitReader *reader, const uint16_t *const *cdfs,
                               const uint16_t *table_sizes, int16_t count) {
  StartReading(*reader);
  for (int i = 0; i < count; ++i) {
    if (reader->range == 0) {
      return -2;
    }
    const uint16_t *cdf = cdfs[i];
    // With 8 entries the search starts at 3 and moves by 2, then 1, landing on 0, 2, 4 or 6. The
    // final comparison may step down once more, which reaches the odd symbols, or -1 when the
    // value lies below the whole table.
    int k = table_sizes[i] / 2 - 1;
    for (int step = table_sizes[i] / 4; step > 0; step /= 2) {
      k += Scaled(reader->range, cdf[k]) < reader->value ? step : -step;
    }
    if (Scaled(reader->range, cdf[k]) >= reader->value) {
      --k;
    }
    if (k < 0) {
      return -2;
    }
    symbols[i] = static_cast<int16_t>(k);
    Consume(*reader, Scaled(reader->range, cdf[k]), Scaled(reader->range, cdf[k + 1]));
    if (reader->range == 0) {
      return -2;
    }
  }
  return CodedLength(*reader);
}

int16_t IsacCoder_EncodeLogistic(IsacBitWriter *writer, int16_t *values, const uint16_t *envelope,
                                 int16_t count) {
  for (int i = 0; i < count; ++i) {
    const int64_t scale = envelope[i / 4];
    int32_t value = values[i];
    // Each value owns the 128-wide cell centred on it, matching the decoder's grid step.
    uint32_t low = Logistic((value - 64) * scale);
    uint32_t high = Logistic((value + 64) * scale);
    // Each step moves the value across zero or towards it; the widest interval is near zero,
    // so a value still too unlikely after crossing every grid point cannot be coded.
    for (int steps = 0; high <= low + 1; ++steps) {
      if (steps > 2 * 32768 / 128) {
        return kIsacPacketTooLong;
      }
      // With envelope 4096, value 300 has both cell ends beyond the clamp, as does 172; 44 reaches
      // across zero and is coded instead.
      value = value > 0 ? value - 128 : value + 128;
      low = Logistic((value - 64) * scale);
      high = Logistic((value + 64) * scale);
    }
    // The caller gets back the value actually coded, which is the one the decoder will produce.
    values[i] = static_cast<int16_t>(value);
    if (EncodeInterval(*writer, low, high) != 0) {
      return kIsacPacketTooLong;
    }
  }
  return 0;
}

int16_t IsacCoder_DecodeLogistic(int16_t *values, IsacBitReader *reader, const int32_t *envelope,
                                 int16_t count) {
  StartReading(*reader);
  int32_t root = isac_root::FirstGuess(count > 0 ? envelope[0] : 0);
  for (int i = 0; i < count; ++i) {
    if (i % 4 == 0) {
      // The envelope arrives squared, so its root gives the encoder's scale; the previous root is
      // handed on to the next computation.
      root = isac_root::SquareRoot(envelope[i / 4], root);
    }
    // The upper cell edge of the value -dither. With dither 20 the edge is 44, and the possible
    // results are -20, 108, 236 and so on upwards, -148 and so on downwards.
    int32_t candidate = 64 - values[i];
    uint32_t scaled = Scaled(reader->range, Logistic(int64_t{candidate} * root));
    if (scaled < reader->value) {
      uint32_t below = scaled;
      for (;;) {
        candidate += 128;
        scaled = Scaled(reader->range, Logistic(int64_t{candidate} * root));
        // No gain over the last step means the distribution has gone flat, so the walk would not
        // reach the value. The encoder codes no cell this narrow.
        if (scaled == below) {
          return -1;
        }
        if (scaled >= reader->value) {
          break;
        }
        below = scaled;
      }
      // The candidate is a cell edge; the centre, 64 below it here and 64 above it in the downward
      // walk, must fit in 16 bits.
      if (candidate - 64 > INT16_MAX) {
        return -1;
      }
      values[i] = static_cast<int16_t>(candidate - 64);
      Consume(*reader, below, scaled);
    } else {
      uint32_t above = scaled;
      for (;;) {
        candidate -= 128;
        scaled = Scaled(reader->range, Logistic(int64_t{candidate} * root));
        if (scaled == above) {
          return -1;
        }
        if (scaled < reader->value) {
          break;
        }
        above = scaled;
      }
      if (candidate + 64 < INT16_MIN) {
        return -1;
      }
      values[i] = static_cast<int16_t>(candidate + 64);
      Consume(*reader, scaled, above);
    }
  }
  return CodedLength(*reader);
}

} // namespace webrtc
