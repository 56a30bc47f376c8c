// Finds the first dotted IPv4 address in a text (a relay or server description). Pure.
#ifndef LIBVOIP_SRC_CALL_STAT_IPV4_SCAN_H_
#define LIBVOIP_SRC_CALL_STAT_IPV4_SCAN_H_

#include <cstdint>
#include <optional>
#include <string>

namespace voip {
namespace call_stat {

// a·2^24 + b·2^16 + c·2^8 + d of the first "a.b.c.d" whose four numbers all lie in 1..255;
// addresses with a 0 octet are passed over.
std::optional<uint32_t> ScanIpv4(const std::string &text);

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_IPV4_SCAN_H_
