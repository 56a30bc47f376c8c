// STUN attributes (RFC 5389, RFC 5766): a typed value read from and written to a byte buffer in
// network byte order. Plain values, owned by the message that holds them; used on the network
// thread.
#ifndef TRANSPORT_STUN_ATTRIBUTE_H_
#define TRANSPORT_STUN_ATTRIBUTE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "base/socket_address.h"

namespace cricket {

enum StunAttributeType : uint16_t {
  STUN_ATTR_MAPPED_ADDRESS = 0x0001,
  STUN_ATTR_USERNAME = 0x0006,
  STUN_ATTR_MESSAGE_INTEGRITY = 0x0008,
  STUN_ATTR_ERROR_CODE = 0x0009,
  STUN_ATTR_UNKNOWN_ATTRIBUTES = 0x000A,
  STUN_ATTR_CHANNEL_NUMBER = 0x000C,
  STUN_ATTR_LIFETIME = 0x000D,
  STUN_ATTR_XOR_PEER_ADDRESS = 0x0012,
  STUN_ATTR_DATA = 0x0013,
  STUN_ATTR_REALM = 0x0014,
  STUN_ATTR_NONCE = 0x0015,
  STUN_ATTR_XOR_RELAYED_ADDRESS = 0x0016,
  STUN_ATTR_EVEN_PORT = 0x0018,
  STUN_ATTR_REQUESTED_TRANSPORT = 0x0019,
  STUN_ATTR_XOR_MAPPED_ADDRESS = 0x0020,
  STUN_ATTR_ALTERNATE_SERVER = 0x8023,
  // Carries the system marker first in every message this system writes.
  STUN_ATTR_SYSTEM_MARKER = 0x8003,
};

// The fixed value of the marker attribute.
constexpr uint32_t kStunSystemMarker = 0x54454C56;

constexpr uint32_t kStunMagicCookie = 0x2112A442;
constexpr uint8_t kStunAddressFamilyIPv4 = 1;
// Padding bytes are the letter "p".
constexpr uint8_t kStunPaddingByte = 0x70;

class StunAttribute {
public:
  virtual ~StunAttribute() = default;
  // Reads a value of length() bytes and its padding; false when the buffer is short or the value
  // is invalid.
  virtual bool Read(talk_base::ByteBuffer *buffer) = 0;
  virtual void Write(talk_base::ByteBuffer *buffer) const = 0;

  uint16_t type() const { return type_; }
  // The value length without padding.
  uint16_t length() const { return length_; }

  // Padding that follows a value of `length` bytes.
  static size_t PaddingFor(size_t length) { return (4 - length % 4) % 4; }
  static size_t PaddedLength(size_t length) { return length + PaddingFor(length); }

protected:
  StunAttribute(uint16_t type, uint16_t length) : type_(type), length_(length) {}
  void SetLength(uint16_t length) { length_ = length; }
  bool SkipPadding(talk_base::ByteBuffer *buffer) const;
  void WritePadding(talk_base::ByteBuffer *buffer) const;

private:
  uint16_t type_;
  uint16_t length_;
};

class StunAddressAttribute : public StunAttribute {
public:
  StunAddressAttribute(uint16_t type, uint16_t length);
  StunAddressAttribute(uint16_t type, const talk_base::SocketAddress &address);

  bool Read(talk_base::ByteBuffer *buffer) override;
  void Write(talk_base::ByteBuffer *buffer) const override;

  uint8_t family() const { return family_; }
  void SetFamily(uint8_t family) { family_ = family; }
  uint16_t port() const { return port_; }
  void SetPort(uint16_t port) { port_ = port; }
  uint32_t ip() const { return ip_; }
  void SetIP(uint32_t ip) { ip_ = ip; }
  talk_base::SocketAddress address() const { return talk_base::SocketAddress(ip_, port_); }

protected:
  // The XOR kind masks the port and address on the wire.
  virtual uint16_t port_mask() const { return 0; }
  virtual uint32_t ip_mask() const { return 0; }

private:
  uint8_t family_ = kStunAddressFamilyIPv4;
  uint16_t port_ = 0;
  uint32_t ip_ = 0;
};

class StunXorAddressAttribute : public StunAddressAttribute {
public:
  using StunAddressAttribute::StunAddressAttribute;

protected:
  uint16_t port_mask() const override { return kStunMagicCookie >> 16; }
  uint32_t ip_mask() const override { return kStunMagicCookie; }
};

class StunUInt32Attribute : public StunAttribute {
public:
  explicit StunUInt32Attribute(uint16_t type, uint32_t value = 0);

  bool Read(talk_base::ByteBuffer *buffer) override;
  void Write(talk_base::ByteBuffer *buffer) const override;

  uint32_t value() const { return value_; }
  void SetValue(uint32_t value) { value_ = value; }

private:
  uint32_t value_;
};

class StunByteStringAttribute : public StunAttribute {
public:
  StunByteStringAttribute(uint16_t type, uint16_t length);
  StunByteStringAttribute(uint16_t type, const std::string &bytes);
  StunByteStringAttribute(uint16_t type, const char *bytes, size_t length);

  bool Read(talk_base::ByteBuffer *buffer) override;
  void Write(talk_base::ByteBuffer *buffer) const override;

  const char *bytes() const { return bytes_.data(); }
  std::string GetString() const { return bytes_; }
  // Replaces the value; values longer than a STUN length are cut to 65535 bytes.
  void CopyBytes(const char *bytes, size_t length);

private:
  std::string bytes_;
};

class StunErrorCodeAttribute : public StunAttribute {
public:
  StunErrorCodeAttribute(uint16_t type, uint16_t length);

  bool Read(talk_base::ByteBuffer *buffer) override;
  void Write(talk_base::ByteBuffer *buffer) const override;

  uint8_t error_class() const { return class_; }
  void SetErrorClass(uint8_t error_class) { class_ = error_class & 0x7; }
  uint8_t number() const { return number_; }
  void SetNumber(uint8_t number) { number_ = number; }
  const std::string &reason() const { return reason_; }
  void SetReason(const std::string &reason);

  // Codes between peers of this system: class = code / 256, number = code % 256.
  int GetPeerCode() const { return class_ * 256 + number_; }
  void SetPeerCode(int code);
  // Codes from TURN servers (RFC 5389): class × 100 + number.
  int GetServerCode() const { return class_ * 100 + number_; }

private:
  uint8_t class_ = 0;
  uint8_t number_ = 0;
  std::string reason_;
};

class StunUInt16ListAttribute : public StunAttribute {
public:
  StunUInt16ListAttribute(uint16_t type, uint16_t length);

  bool Read(talk_base::ByteBuffer *buffer) override;
  void Write(talk_base::ByteBuffer *buffer) const override;

  size_t Size() const { return values_.size(); }
  uint16_t GetType(size_t index) const { return values_[index]; }
  void AddType(uint16_t value);

private:
  std::vector<uint16_t> values_;
};

// The attribute object for a received type and length, or none for a type that is not accepted
// or a length that breaks its rule (such an attribute is skipped as unknown).
std::unique_ptr<StunAttribute> CreateStunAttribute(uint16_t type, uint16_t length);

std::unique_ptr<StunAddressAttribute> CreateStunAddressAttribute(uint16_t type);
std::unique_ptr<StunByteStringAttribute> CreateStunByteStringAttribute(uint16_t type);
std::unique_ptr<StunErrorCodeAttribute> CreateStunErrorCodeAttribute();
std::unique_ptr<StunUInt32Attribute> CreateStunUInt32Attribute(uint16_t type);

} // namespace cricket

#endif // TRANSPORT_STUN_ATTRIBUTE_H_
