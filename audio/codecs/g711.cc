/*
 * Converts between 16-bit samples and 8-bit A-law or mu-law codes, each made of a sign bit, three
 * segment bits and four mantissa bits. The exported functions pick a law by passing its one-sample
 * converter as a template argument to a shared loop. Nothing is carried between samples, so a
 * buffer may be split anywhere.
 */
#include "audio/codecs/g711.h"

namespace webrtc {
namespace {

// The segment of a magnitude: the index of its highest set bit, counted from bit 7 (so
// magnitudes below 256 are segment 0).
int Segment(int magnitude) {
  // Setting the low eight bits holds the result at segment 0 or above and keeps zero away from
  // __builtin_clz, which is undefined for it.
  int top = 31 - __builtin_clz(static_cast<unsigned>(magnitude | 0xFF));
  return top - 7;
}

uint8_t EncodeALaw(int16_t sample) {
  int magnitude = sample >= 0 ? sample : -sample - 1;
  int mask = sample >= 0 ? 0xD5 : 0x55;
  int segment = Segment(magnitude);
  // Segments 0 and 1 share a step of 16. For 1000 the segment is 2 and 1000 >> 5 is 31, so the
  // mantissa is 15 and 0x2F ^ 0xD5 gives 0xFA.
  int mantissa = (magnitude >> (segment ? segment + 3 : 4)) & 0x0F;
  return static_cast<uint8_t>(((segment << 4) | mantissa) ^ mask);
}

uint8_t EncodeULaw(int16_t sample) {
  int biased = sample < 0 ? 131 - sample : sample + 132;
  int mask = sample < 0 ? 0x7F : 0xFF;
  int segment = Segment(biased);
  // Samples from 32636 up reach 32768 once biased, an eighth segment that three bits cannot hold,
  // so they take the largest code.
  if (segment >= 8) {
    return static_cast<uint8_t>(0x7F ^ mask);
  }
  return static_cast<uint8_t>(((segment << 4) | ((biased >> (segment + 3)) & 0x0F)) ^ mask);
}

int16_t DecodeALaw(uint8_t code) {
  int bits = code ^ 0x55;
  int mantissa = (bits & 0x0F) << 4;
  int segment = (bits >> 4) & 7;
  // The 8 puts the result in the middle of its step, and 256 restores the leading bit the code
  // leaves out.
  int magnitude = segment == 0 ? mantissa + 8 : (mantissa + 264) << (segment - 1);
  return static_cast<int16_t>((bits & 0x80) ? magnitude : -magnitude);
}

int16_t DecodeULaw(uint8_t code) {
  int bits = ~code & 0xFF;
  int magnitude = (((bits & 0x0F) << 3) + 132) << ((bits >> 4) & 7);
  return static_cast<int16_t>((bits & 0x80) ? 132 - magnitude : magnitude - 132);
}

template <uint8_t (*Encode)(int16_t)>
int16_t EncodeAll(const int16_t *samples, int16_t count, uint8_t *codes) {
  if (count < 0) {
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    codes[i] = Encode(samples[i]);
  }
  return count;
}

template <int16_t (*Decode)(uint8_t)>
int16_t DecodeAll(const uint8_t *codes, int16_t length, int16_t *samples, int16_t *speech_type) {
  if (length < 0) {
    return -1;
  }
  for (int i = 0; i < length; ++i) {
    samples[i] = Decode(codes[i]);
  }
  *speech_type = 1;
  return length;
}

} // namespace

int16_t G711_EncodeA(const int16_t *samples, int16_t count, uint8_t *codes) {
  return EncodeAll<EncodeALaw>(samples, count, codes);
}

int16_t G711_EncodeU(const int16_t *samples, int16_t count, uint8_t *codes) {
  return EncodeAll<EncodeULaw>(samples, count, codes);
}

int16_t G711_DecodeA(void *, const uint8_t *codes, int16_t length, int16_t *samples,
                     int16_t *speech_type) {
  return DecodeAll<DecodeALaw>(codes, length, samples, speech_type);
}

int16_t G711_DecodeU(void *, const uint8_t *codes, int16_t length, int16_t *samples,
                     int16_t *speech_type) {
  return DecodeAll<DecodeULaw>(codes, length, samples, speech_type);
}

int16_t G711_DecodedSamples(void *, const uint8_t *, int16_t length) {
  return length < 0 ? -1 : length;
}

} // namespace webrtc
