// Writes a closed-enumeration field of a record even when its value lies outside the schema's
// set: the value then travels as an unknown varint field, which a reader of the record drops.
#ifndef LIBVOIP_SRC_CALL_STAT_WIRE_ENUM_H_
#define LIBVOIP_SRC_CALL_STAT_WIRE_ENUM_H_

#include <cstdint>
#include <string>

namespace voip {
namespace call_stat {

void AppendVarintField(std::string *unknown_fields, int field_number, int64_t value);

// `set` takes the generated enum type; `is_valid` is the generated *_IsValid.
template <class Message, class Enum>
void SetEnumField(Message *message, void (Message::*set)(Enum), bool (*is_valid)(int),
                  int field_number, int value) {
  if (is_valid(value))
    (message->*set)(static_cast<Enum>(value));
  else
    AppendVarintField(message->mutable_unknown_fields(), field_number, value);
}

} // namespace call_stat
} // namespace voip

#endif // LIBVOIP_SRC_CALL_STAT_WIRE_ENUM_H_
