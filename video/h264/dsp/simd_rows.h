// Row loads and stores of 2 to 16 bytes for the vector kernels, without reading or writing a
// byte beyond the row. Every function has internal linkage, so files built for different
// instruction sets never share a compiled copy.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

inline __m128i LoadRow2(const uint8_t *p) {
  uint16_t word;
  std::memcpy(&word, p, sizeof(word));
  return _mm_cvtsi32_si128(word);
}

inline __m128i LoadRow4(const uint8_t *p) {
  int32_t word;
  std::memcpy(&word, p, sizeof(word));
  return _mm_cvtsi32_si128(word);
}

inline __m128i LoadRow8(const uint8_t *p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
}

inline __m128i LoadRow16(const uint8_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// The first kWidth bytes at p, in the low bytes of the vector.
template <int kWidth> __m128i LoadRow(const uint8_t *p) {
  static_assert(kWidth == 2 || kWidth == 4 || kWidth == 8 || kWidth == 16, "row width");
  if constexpr (kWidth == 2)
    return LoadRow2(p);
  else if constexpr (kWidth == 4)
    return LoadRow4(p);
  else if constexpr (kWidth == 8)
    return LoadRow8(p);
  else
    return LoadRow16(p);
}

// Stores the low kWidth bytes of v at p.
template <int kWidth> void StoreRow(uint8_t *p, __m128i v) {
  static_assert(kWidth == 2 || kWidth == 4 || kWidth == 8 || kWidth == 16, "row width");
  if constexpr (kWidth == 2) {
    const uint16_t word = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &word, sizeof(word));
  } else if constexpr (kWidth == 4) {
    const int32_t word = _mm_cvtsi128_si32(v);
    std::memcpy(p, &word, sizeof(word));
  } else if constexpr (kWidth == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
  }
}

} // namespace
