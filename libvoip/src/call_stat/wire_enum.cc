#include "libvoip/src/call_stat/wire_enum.h"

namespace voip {
namespace call_stat {
namespace {

void AppendVarint(std::string *out, uint64_t value) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

} // namespace

void AppendVarintField(std::string *unknown_fields, int field_number, int64_t value) {
  AppendVarint(unknown_fields, static_cast<uint64_t>(field_number) << 3);
  // Negative enum values are sign-extended to ten bytes, as the runtime writes them.
  AppendVarint(unknown_fields, static_cast<uint64_t>(value));
}

} // namespace call_stat
} // namespace voip
