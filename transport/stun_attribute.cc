/*
 * Parses and serialises the values of STUN attributes; the type and length header is handled by
 * the caller. For received data, CreateStunAttribute checks type and length against a table and
 * picks the class, whose Read then takes the value from the buffer. For outgoing data, the other
 * factories or the constructors make an object, setters fill it, and Write emits it. The stored
 * length excludes padding and has to match the value, so setters that change the size update it.
 */
#include "transport/stun_attribute.h"

#include <algorithm>
#include <limits>

namespace cricket {
namespace {

// One zero byte, one family byte, two port bytes and four IPv4 address bytes.
constexpr uint16_t kAddressLength = 8;
// The 32-bit word with class and number that precedes the reason text.
constexpr uint16_t kErrorCodeHeaderLength = 4;
// The length is held in 16 bits, which caps a value at 65535 bytes.
constexpr size_t kMaxValueLength = std::numeric_limits<uint16_t>::max();

enum class LengthRule { kExactly4, kExactly8, kExactly20, kMultipleOf4, kAtLeast4, kEven, kAny };
enum class Kind { kAddress, kXorAddress, kUInt32, kByteString, kErrorCode, kUInt16List };

// Ties a type number to the class that parses it and to the lengths it may have.
struct AcceptedType {
  uint16_t type;
  Kind kind;
  LengthRule rule;
};

// A type without a row here is refused on receipt, even if the enum names it:
// STUN_ATTR_SYSTEM_MARKER has none, so CreateStunAttribute returns null for it. A new type needs a
// row before it can be received.
constexpr AcceptedType kAcceptedTypes[] = {
    {STUN_ATTR_MAPPED_ADDRESS, Kind::kAddress, LengthRule::kExactly8},
    {STUN_ATTR_USERNAME, Kind::kByteString, LengthRule::kMultipleOf4},
    {STUN_ATTR_MESSAGE_INTEGRITY, Kind::kByteString, LengthRule::kExactly20},
    {STUN_ATTR_ERROR_CODE, Kind::kErrorCode, LengthRule::kAtLeast4},
    {STUN_ATTR_UNKNOWN_ATTRIBUTES, Kind::kUInt16List, LengthRule::kEven},
    {STUN_ATTR_CHANNEL_NUMBER, Kind::kUInt32, LengthRule::kExactly4},
    {STUN_ATTR_LIFETIME, Kind::kUInt32, LengthRule::kExactly4},
    {0x000F, Kind::kByteString, LengthRule::kMultipleOf4},
    {0x0010, Kind::kUInt32, LengthRule::kExactly4},
    {0x0011, Kind::kAddress, LengthRule::kExactly8},
    {STUN_ATTR_XOR_PEER_ADDRESS, Kind::kXorAddress, LengthRule::kExactly8},
    {STUN_ATTR_DATA, Kind::kByteString, LengthRule::kAny},
    {STUN_ATTR_REALM, Kind::kByteString, LengthRule::kAny},
    {STUN_ATTR_NONCE, Kind::kByteString, LengthRule::kAny},
    {STUN_ATTR_XOR_RELAYED_ADDRESS, Kind::kXorAddress, LengthRule::kExactly8},
    {STUN_ATTR_EVEN_PORT, Kind::kByteString, LengthRule::kAny},
    {STUN_ATTR_REQUESTED_TRANSPORT, Kind::kUInt32, LengthRule::kExactly4},
    {STUN_ATTR_XOR_MAPPED_ADDRESS, Kind::kXorAddress, LengthRule::kExactly8},
    {0x8001, Kind::kUInt32, LengthRule::kExactly4},
    {0x8002, Kind::kByteString, LengthRule::kMultipleOf4},
    {STUN_ATTR_ALTERNATE_SERVER, Kind::kAddress, LengthRule::kExactly8},
};

// Zero passes kMultipleOf4, kEven and kAny, so attributes under those rules may be empty.
bool LengthFits(LengthRule rule, uint16_t length) {
  switch (rule) {
  case LengthRule::kExactly4:
    return length == 4;
  case LengthRule::kExactly8:
    return length == kAddressLength;
  case LengthRule::kExactly20:
    return length == 20;
  case LengthRule::kMultipleOf4:
    return length % 4 == 0;
  case LengthRule::kAtLeast4:
    return length >= kErrorCodeHeaderLength;
  case LengthRule::kEven:
    return length % 2 == 0;
  case LengthRule::kAny:
    return true;
  }
  return false;
}

} // namespace

// Skips the bytes without looking at their value, so any padding is accepted. A 5-byte value is
// followed by 3 bytes, an 8-byte value by none.
bool StunAttribute::SkipPadding(talk_base::ByteBuffer *buffer) const {
  return buffer->Consume(PaddingFor(length_));
}

void StunAttribute::WritePadding(talk_base::ByteBuffer *buffer) const {
  for (size_t i = 0; i < PaddingFor(length_); ++i)
    buffer->WriteUInt8(kStunPaddingByte);
}

StunAddressAttribute::StunAddressAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length) {}

// Keeps the address unmasked, also in the XOR subclass that inherits this constructor; masking
// happens in Read and Write only.
StunAddressAttribute::StunAddressAttribute(uint16_t type, const talk_base::SocketAddress &address)
    : StunAttribute(type, kAddressLength), port_(address.port()), ip_(address.ip()) {}

// Reads into locals first, so a failed read leaves the attribute's fields as they were, although
// the buffer may have advanced. The first byte is ignored, and a family other than IPv4 fails. An
// address value is 8 bytes, so no padding follows.
bool StunAddressAttribute::Read(talk_base::ByteBuffer *buffer) {
  uint8_t pad = 0;
  uint8_t family = 0;
  uint16_t port = 0;
  uint32_t ip = 0;
  if (!buffer->ReadUInt8(&pad) || !buffer->ReadUInt8(&family) || family != kStunAddressFamilyIPv4 ||
      !buffer->ReadUInt16(&port) || !buffer->ReadUInt32(&ip))
    return false;
  family_ = family;
  // The masks are virtual: zero for a plain address, the magic cookie or its upper half for the
  // XOR kind. Port 0x1234 goes out as 0x1234 ^ 0x2112 = 0x3326, and the same XOR restores it here.
  port_ = port ^ port_mask();
  ip_ = ip ^ ip_mask();
  return true;
}

void StunAddressAttribute::Write(talk_base::ByteBuffer *buffer) const {
  buffer->WriteUInt8(0);
  buffer->WriteUInt8(family_);
  buffer->WriteUInt16(port_ ^ port_mask());
  buffer->WriteUInt32(ip_ ^ ip_mask());
}

// The length is fixed at 4, which needs no padding, so Read and Write skip that step.
StunUInt32Attribute::StunUInt32Attribute(uint16_t type, uint32_t value)
    : StunAttribute(type, 4), value_(value) {}

bool StunUInt32Attribute::Read(talk_base::ByteBuffer *buffer) {
  return buffer->ReadUInt32(&value_);
}

void StunUInt32Attribute::Write(talk_base::ByteBuffer *buffer) const {
  buffer->WriteUInt32(value_);
}

StunByteStringAttribute::StunByteStringAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length) {}

// Starts with length 0; CopyBytes then sets the real one.
StunByteStringAttribute::StunByteStringAttribute(uint16_t type, const std::string &bytes)
    : StunAttribute(type, 0) {
  CopyBytes(bytes.data(), bytes.size());
}

StunByteStringAttribute::StunByteStringAttribute(uint16_t type, const char *bytes, size_t length)
    : StunAttribute(type, 0) {
  CopyBytes(bytes, length);
}

// Relies on length() as given at construction, both for the size of the value and for the padding
// after it.
bool StunByteStringAttribute::Read(talk_base::ByteBuffer *buffer) {
  bytes_.clear();
  return buffer->ReadString(&bytes_, length()) && SkipPadding(buffer);
}

void StunByteStringAttribute::Write(talk_base::ByteBuffer *buffer) const {
  buffer->WriteString(bytes_);
  WritePadding(buffer);
}

void StunByteStringAttribute::CopyBytes(const char *bytes, size_t length) {
  // Cutting comes before the cast to 16 bits; otherwise 65536 bytes would be recorded as length 0.
  length = std::min(length, kMaxValueLength);
  bytes_.assign(bytes, length);
  SetLength(static_cast<uint16_t>(length));
}

StunErrorCodeAttribute::StunErrorCodeAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length) {}

bool StunErrorCodeAttribute::Read(talk_base::ByteBuffer *buffer) {
  uint32_t word = 0;
  // Without the length check, the subtraction below would go negative and turn into a huge read
  // size.
  if (length() < kErrorCodeHeaderLength || !buffer->ReadUInt32(&word))
    return false;
  // The class sits in bits 8 to 10 and the number in the low byte: 0x00000401 gives class 4 and
  // number 1. Higher bits are ignored.
  class_ = (word >> 8) & 0x7;
  number_ = word & 0xFF;
  reason_.clear();
  return buffer->ReadString(&reason_, length() - kErrorCodeHeaderLength) && SkipPadding(buffer);
}

void StunErrorCodeAttribute::Write(talk_base::ByteBuffer *buffer) const {
  buffer->WriteUInt32(static_cast<uint32_t>(class_) << 8 | number_);
  buffer->WriteString(reason_);
  WritePadding(buffer);
}

void StunErrorCodeAttribute::SetReason(const std::string &reason) {
  // Leaves room for the 4-byte word, so the reason is cut to 65531 bytes and the total stays
  // within 65535.
  reason_ = reason.substr(0, kMaxValueLength - kErrorCodeHeaderLength);
  SetLength(static_cast<uint16_t>(kErrorCodeHeaderLength + reason_.size()));
}

// Code 401 becomes class 1 and number 145, and GetPeerCode returns 256 + 145 = 401. The class
// keeps three bits, so codes from 0 to 2047 survive the round trip.
void StunErrorCodeAttribute::SetPeerCode(int code) {
  SetErrorClass(static_cast<uint8_t>(code / 256));
  SetNumber(static_cast<uint8_t>(code % 256));
}

StunUInt16ListAttribute::StunUInt16ListAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length) {}

// Two bytes make one entry. If the buffer runs short, the entries read so far remain in the list.
bool StunUInt16ListAttribute::Read(talk_base::ByteBuffer *buffer) {
  values_.clear();
  for (size_t i = 0; i < length() / 2u; ++i) {
    uint16_t value = 0;
    if (!buffer->ReadUInt16(&value))
      return false;
    values_.push_back(value);
  }
  return SkipPadding(buffer);
}

void StunUInt16ListAttribute::Write(talk_base::ByteBuffer *buffer) const {
  for (uint16_t value : values_)
    buffer->WriteUInt16(value);
  WritePadding(buffer);
}

void StunUInt16ListAttribute::AddType(uint16_t value) {
  values_.push_back(value);
  // Recomputed from the list, so a length passed to the constructor no longer counts once a type
  // is added.
  SetLength(static_cast<uint16_t>(values_.size() * 2));
}

std::unique_ptr<StunAttribute> CreateStunAttribute(uint16_t type, uint16_t length) {
  for (const AcceptedType &accepted : kAcceptedTypes) {
    if (accepted.type != type)
      continue;
    if (!LengthFits(accepted.rule, length))
      return nullptr;
    switch (accepted.kind) {
    case Kind::kAddress:
      return std::make_unique<StunAddressAttribute>(type, length);
    case Kind::kXorAddress:
      return std::make_unique<StunXorAddressAttribute>(type, length);
    case Kind::kUInt32:
      // The length is not passed on, because the rule has already ensured that it is 4.
      return std::make_unique<StunUInt32Attribute>(type);
    case Kind::kByteString:
      return std::make_unique<StunByteStringAttribute>(type, length);
    case Kind::kErrorCode:
      return std::make_unique<StunErrorCodeAttribute>(type, length);
    case Kind::kUInt16List:
      return std::make_unique<StunUInt16ListAttribute>(type, length);
    }
  }
  return nullptr;
}

std::unique_ptr<StunAddressAttribute> CreateStunAddressAttribute(uint16_t type) {
  if (type == STUN_ATTR_XOR_MAPPED_ADDRESS)
    return std::make_unique<StunXorAddressAttribute>(type, kAddressLength);
  return std::make_unique<StunAddressAttribute>(type, kAddressLength);
}

std::unique_ptr<StunByteStringAttribute> CreateStunByteStringAttribute(uint16_t type) {
  return std::make_unique<StunByteStringAttribute>(type, uint16_t{0});
}

std::unique_ptr<StunErrorCodeAttribute> CreateStunErrorCodeAttribute() {
  // Four bytes cover the code word with an empty reason; SetReason raises the length later.
  return std::make_unique<StunErrorCodeAttribute>(STUN_ATTR_ERROR_CODE, kErrorCodeHeaderLength);
}

std::unique_ptr<StunUInt32Attribute> CreateStunUInt32Attribute(uint16_t type) {
  return std::make_unique<StunUInt32Attribute>(type);
}

} // namespace cricket
