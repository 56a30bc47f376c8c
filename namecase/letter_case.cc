/*
 * Maps a cp1251 letter to its other case by adding or subtracting 0x20 inside the two contiguous
 * alphabets and by searching the pair table for the rest; a byte found in neither comes back
 * unchanged.
 */
#include "namecase/letter_case.h"

namespace namecase {
namespace {

// Capital and small pairs outside the two contiguous alphabets (Latin, and А-Я at 0xC0).
constexpr unsigned char kPairs[][2] = {
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
};

} // namespace

unsigned char ToUpperCp1251(unsigned char byte) {
  // No upper bound is needed: small а to я fill 0xE0 to 0xFF.
  if ((byte >= 'a' && byte <= 'z') || byte >= 0xE0)
    return static_cast<unsigned char>(byte - 0x20);
  for (const auto &pair : kPairs) {
    if (pair[1] == byte)
      return pair[0];
  }
  return byte;
}

unsigned char ToLowerCp1251(unsigned char byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDF))
    return static_cast<unsigned char>(byte + 0x20);
  for (const auto &pair : kPairs) {
    if (pair[0] == byte)
      return pair[1];
  }
  return byte;
}

} // namespace namecase
