/*
 * Turns STUN messages into bytes and back, and signs and checks them. Read parses the header, then
 * gets an object for each attribute from CreateAttribute and lets it read its own value; Write
 * walks the list in order. The header length is written as stored, so AddAttribute keeps length_
 * in step with the list. AddMessageIntegrity signs the bytes that Write produces, while
 * ValidateMessageIntegrity works on raw received bytes without a StunMessage.
 */
#include "transport/stun_message.h"

#include <cstring>

#include "base/byte_order.h"
#include "base/byte_reader.h"
#include "base/md5.h"
#include "transport/hmac_sha1.h"

namespace cricket {
namespace {

constexpr size_t kAttributeHeaderSize = 4;
constexpr size_t kIntegritySize = 20;
// Two bits of the type hold the class: neither set is a request, 0x0010 an indication, 0x0100 a
// success response and both an error response.
constexpr uint16_t kClassBits = 0x0110;
constexpr uint16_t kSuccessClass = 0x0100;
constexpr uint16_t kErrorClass = 0x0110;

} // namespace

const char STUN_ERROR_REASON_BAD_REQUEST[] = "BAD REQUEST";
const char STUN_ERROR_REASON_STALE_CREDENTIALS[] = "STALE CREDENTIALS";
const char STUN_ERROR_REASON_SERVER_ERROR[] = "SERVER ERROR";

// Twelve '0' characters, not zero bytes, so Write treats a fresh message as one with a cookie.
StunMessage::StunMessage() : transaction_id_(kStunTransactionIdLength, '0') {}

StunMessage::~StunMessage() = default;

void StunMessage::AddAttribute(std::unique_ptr<StunAttribute> attribute) {
  // Counts the value with its padding: a 5-byte string adds 4 + 8 = 12.
  length_ = static_cast<uint16_t>(length_ + kAttributeHeaderSize +
                                  StunAttribute::PaddedLength(attribute->length()));
  attributes_.push_back(std::move(attribute));
}

// With duplicates the first in the list wins. The message keeps ownership of the result.
const StunAttribute *StunMessage::GetAttribute(uint16_t type) const {
  for (const auto &attribute : attributes_) {
    if (attribute->type() == type)
      return attribute.get();
  }
  return nullptr;
}

const StunAddressAttribute *StunMessage::GetAddress(uint16_t type) const {
  const auto *address = dynamic_cast<const StunAddressAttribute *>(GetAttribute(type));
  if (!address && type == STUN_ATTR_MAPPED_ADDRESS)
    return GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
  return address;
}

const StunByteStringAttribute *StunMessage::GetByteString(uint16_t type) const {
  return dynamic_cast<const StunByteStringAttribute *>(GetAttribute(type));
}

const StunUInt32Attribute *StunMessage::GetUInt32(uint16_t type) const {
  return dynamic_cast<const StunUInt32Attribute *>(GetAttribute(type));
}

const StunErrorCodeAttribute *StunMessage::GetErrorCode() const {
  return dynamic_cast<const StunErrorCodeAttribute *>(GetAttribute(STUN_ATTR_ERROR_CODE));
}

std::unique_ptr<StunAttribute> StunMessage::CreateAttribute(uint16_t type, uint16_t length) const {
  return CreateStunAttribute(type, length);
}

bool StunMessage::Read(talk_base::ByteBuffer *buffer) {
  uint16_t type = 0;
  if (!buffer->ReadUInt16(&type) || (type & 0x8000))
    return false;
  uint16_t length = 0;
  std::string cookie;
  std::string id;
  if (!buffer->ReadUInt16(&length) || !buffer->ReadString(&cookie, 4) ||
      !buffer->ReadString(&id, kStunTransactionIdLength))
    return false;
  // Without the cookie, these four bytes are the start of a 16-byte id; the longer id later tells
  // Write to leave the cookie out.
  if (webrtc::LoadBigEndian32(reinterpret_cast<const uint8_t *>(cookie.data())) != kStunMagicCookie)
    id = cookie + id;
  if (length != buffer->Length())
    return false;
  type_ = type;
  length_ = length;
  transaction_id_ = id;

  attributes_.clear();
  while (buffer->Length() > 0) {
    uint16_t attribute_type = 0;
    uint16_t attribute_length = 0;
    if (!buffer->ReadUInt16(&attribute_type) || !buffer->ReadUInt16(&attribute_length))
      return false;
    std::unique_ptr<StunAttribute> attribute = CreateAttribute(attribute_type, attribute_length);
    // An unknown type, or a known one with an unsuitable length such as a 19-byte integrity, is
    // skipped with its padding rather than failing the message.
    if (!attribute) {
      if (!buffer->Consume(StunAttribute::PaddedLength(attribute_length)))
        return false;
      continue;
    }
    if (!attribute->Read(buffer))
      return false;
    // Not AddAttribute: length_ already counts this attribute from the header.
    attributes_.push_back(std::move(attribute));
  }
  return true;
}

void StunMessage::Write(talk_base::ByteBuffer *buffer) const {
  buffer->WriteUInt16(type_);
  buffer->WriteUInt16(length_);
  if (transaction_id_.size() != kStunLegacyTransactionIdLength)
    buffer->WriteUInt32(kStunMagicCookie);
  buffer->WriteString(transaction_id_);
  for (const auto &attribute : attributes_) {
    buffer->WriteUInt16(attribute->type());
    buffer->WriteUInt16(attribute->length());
    attribute->Write(buffer);
  }
}

void StunMessage::AddMessageIntegrity(const std::string &key) {
  AddMessageIntegrity(key.data(), key.size());
}

// Set the type, the id and the other attributes first, since all of them are hashed.
void StunMessage::AddMessageIntegrity(const char *key, size_t key_length) {
  auto integrity = std::make_unique<StunByteStringAttribute>(STUN_ATTR_MESSAGE_INTEGRITY,
                                                             std::string(kIntegritySize, '0'));
  StunByteStringAttribute *placeholder = integrity.get();
  // Added before hashing because the hash covers the header, whose length must already include
  // these 24 bytes. The raw pointer stays valid: moving the unique_ptr doesn't move the attribute.
  AddAttribute(std::move(integrity));

  talk_base::ByteBuffer written;
  Write(&written);
  uint8_t mac[talk_base::kSha1DigestLength];
  // With 20 bytes of earlier attributes, 64 bytes are written and the first 40 are hashed.
  talk_base::HmacSha1(key, key_length, written.Data(),
                      written.Length() - kAttributeHeaderSize - kIntegritySize, mac);
  placeholder->CopyBytes(reinterpret_cast<const char *>(mac), sizeof(mac));
}

int StunSuccessResponseType(int type) {
  // Either class bit rules the type out: 0x0001 gives 0x0101, while 0x0101 and the indication
  // 0x0011 give -1.
  if (type & 0x0110)
    return -1;
  return type | kSuccessClass;
}

int StunErrorResponseType(int type) {
  if (type & 0x0110)
    return -1;
  return type | kErrorClass;
}

bool IsStunSuccessResponseType(int type) { return (type & kClassBits) == kSuccessClass; }

bool ValidateMessageIntegrity(const char *data, size_t size, const std::string &password) {
  webrtc::ByteReader reader(reinterpret_cast<const uint8_t *>(data), size);
  uint16_t message_length = 0;
  if (size % 4 != 0 || !reader.Skip(2) || !reader.ReadUInt16(&message_length) ||
      size != kStunHeaderSize + message_length || !reader.Skip(kStunHeaderSize - 4))
    return false;

  // Attributes start on 4-byte boundaries of a message whose size is a multiple of 4, so each
  // attribute header is there whole.
  size_t position = 0;
  bool found = false;
  while (reader.Remaining() > 0) {
    position = reader.Position();
    uint16_t type = 0;
    uint16_t length = 0;
    if (!reader.ReadUInt16(&type) || !reader.ReadUInt16(&length))
      return false;
    if (type == STUN_ATTR_MESSAGE_INTEGRITY) {
      if (length != kIntegritySize || reader.Remaining() < kIntegritySize)
        return false;
      found = true;
      break;
    }
    if (!reader.Skip(StunAttribute::PaddedLength(length)))
      return false;
  }
  if (!found)
    return false;

  std::string covered(data, position);
  // When attributes follow the integrity, the hash is over a header length that stops at the end
  // of the integrity: position + 24 - 20. In a 72-byte message with the integrity at 40, the
  // length 52 becomes 44. The change is made in a copy, so the received bytes stay as they are.
  if (size > position + kAttributeHeaderSize + kIntegritySize)
    webrtc::StoreBigEndian16(reinterpret_cast<uint8_t *>(&covered[2]),
                             static_cast<uint16_t>(position + 4));
  uint8_t mac[talk_base::kSha1DigestLength];
  talk_base::HmacSha1(password.data(), password.size(), covered.data(), covered.size(), mac);
  return std::memcmp(mac, data + position + kAttributeHeaderSize, sizeof(mac)) == 0;
}

bool ComputeLongTermKey(const std::string &username, const std::string &realm,
                        const std::string &password, std::string *key) {
  const std::string joined = username + ":" + realm + ":" + password;
  talk_base::MD5Context context;
  talk_base::MD5Init(&context);
  talk_base::MD5Update(&context, joined.data(), static_cast<uint32_t>(joined.size()));
  uint8_t digest[talk_base::kMD5DigestLength];
  talk_base::MD5Final(digest, &context);
  // The raw digest may contain zero bytes, so the key must be passed on with its size.
  key->assign(reinterpret_cast<const char *>(digest), sizeof(digest));
  return true;
}

} // namespace cricket
