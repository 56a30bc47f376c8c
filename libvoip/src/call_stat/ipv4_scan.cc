#include "libvoip/src/call_stat/ipv4_scan.h"

#include <cctype>

namespace voip {
namespace call_stat {
namespace {

// One decimal number at `*pos` (at most three digits, so that no value overflows).
bool ReadOctet(const std::string &text, size_t *pos, int *value) {
  size_t digits = 0;
  *value = 0;
  while (*pos < text.size() && digits < 4 && std::isdigit(static_cast<unsigned char>(text[*pos]))) {
    *value = *value * 10 + (text[*pos] - '0');
    ++*pos;
    ++digits;
  }
  return digits > 0 && digits <= 3;
}

std::optional<uint32_t> AddressAt(const std::string &text, size_t pos) {
  uint32_t address = 0;
  for (int octet_index = 0; octet_index < 4; ++octet_index) {
    if (octet_index > 0) {
      if (pos >= text.size() || text[pos] != '.')
        return std::nullopt;
      ++pos;
    }
    int octet = 0;
    if (!ReadOctet(text, &pos, &octet) || octet < 1 || octet > 255)
      return std::nullopt;
    address = (address << 8) | static_cast<uint32_t>(octet);
  }
  return address;
}

} // namespace

std::optional<uint32_t> ScanIpv4(const std::string &text) {
  // The shortest address, "1.1.1.1", needs seven characters; the last nine positions are not
  // starting points.
  if (text.size() <= 9)
    return std::nullopt;
  for (size_t start = 0; start + 9 < text.size(); ++start) {
    if (auto address = AddressAt(text, start))
      return address;
  }
  return std::nullopt;
}

} // namespace call_stat
} // namespace voip
