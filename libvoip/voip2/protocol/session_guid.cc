/*
 * Converts sixteen stored bytes between raw, hexadecimal and numeric-id forms. The zero value is
 * the character '0' repeated, so Clear and IsZero must agree on 0x30. FromNumericId stores
 * hexadecimal characters as the bytes themselves, so ToString then writes two digits for each of
 * those characters.
 */
#include "libvoip/voip2/protocol/session_guid.h"

#include <cstring>

#include "base/random.h"
#include "base/text_encoding.h"

namespace im {
namespace {

const char kHexDigits[] = "0123456789abcdef";

} // namespace

SessionGuid::SessionGuid() { Clear(); }

void SessionGuid::Clear() { std::memset(bytes_, '0', kSize); }

bool SessionGuid::IsZero() const {
  for (uint8_t byte : bytes_) {
    if (byte != '0')
      return false;
  }
  return true;
}

bool SessionGuid::operator==(const SessionGuid &other) const {
  return std::memcmp(bytes_, other.bytes_, kSize) == 0;
}

bool SessionGuid::operator<(const SessionGuid &other) const {
  return std::memcmp(bytes_, other.bytes_, kSize) < 0;
}

std::string SessionGuid::ToString() const {
  std::string text(2 * kSize, '0');
  for (size_t i = 0; i < kSize; ++i) {
    text[2 * i] = kHexDigits[bytes_[i] >> 4];
    text[2 * i + 1] = kHexDigits[bytes_[i] & 0x0F];
  }
  return text;
}

bool SessionGuid::FromString(const std::string &text) {
  for (size_t i = 0; i < kSize; ++i) {
    int nibbles[2];
    for (int half = 0; half < 2; ++half) {
      size_t position = 2 * i + half;
      // Text that ends early is padded with zero nibbles, so an empty text gives sixteen 0x00
      // bytes, which IsZero does not count as zero.
      nibbles[half] = position < text.size() ? talk_base::HexDigitValue(text[position]) : 0;
      if (nibbles[half] < 0)
        return false;
    }
    bytes_[i] = static_cast<uint8_t>(nibbles[0] << 4 | nibbles[1]);
  }
  return true;
}

void SessionGuid::FromNumericId(const std::string &id) {
  uint64_t value = 0;
  for (char c : id) {
    if (c == '@')
      break;
    // Not checked for digits: the id is the service's and always numeric.
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value == 0) {
    Clear();
    return;
  }
  // Takes the highest nibble first: 12345 is 0x3039, so the bytes become the characters
  // "0000000000003039".
  for (size_t i = 0; i < kSize; ++i)
    bytes_[i] = kHexDigits[(value >> (4 * (kSize - 1 - i))) & 0x0F];
}

bool SessionGuid::Generate() { return talk_base::CreateRandomData(bytes_, kSize); }

std::string SessionGuid::Bytes() const {
  return std::string(reinterpret_cast<const char *>(bytes_), kSize);
}

bool SessionGuid::FromBytes(const char *bytes, size_t length) {
  if (length != kSize)
    return false;
  std::memcpy(bytes_, bytes, kSize);
  return true;
}

} // namespace im
