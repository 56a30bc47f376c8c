// A STUN message (RFC 5389, with the 16-byte transaction id of RFC 3489 accepted on reading):
// type, transaction id and an ordered list of owned attributes. Built, written and read on the
// thread of the port or request that owns it.
#ifndef TRANSPORT_STUN_MESSAGE_H_
#define TRANSPORT_STUN_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_buffer.h"
#include "transport/stun_attribute.h"

namespace cricket {

enum StunMessageType : uint16_t {
  STUN_BINDING_REQUEST = 0x0001,
  STUN_BINDING_RESPONSE = 0x0101,
  STUN_BINDING_ERROR_RESPONSE = 0x0111,
};

constexpr size_t kStunHeaderSize = 20;
constexpr size_t kStunTransactionIdLength = 12;
constexpr size_t kStunLegacyTransactionIdLength = 16;

// Codes sent between peers of this system in binding error responses.
constexpr int STUN_ERROR_BAD_REQUEST = 400;
constexpr int STUN_ERROR_STALE_CREDENTIALS = 430;
constexpr int STUN_ERROR_SERVER_ERROR = 500;
extern const char STUN_ERROR_REASON_BAD_REQUEST[];
extern const char STUN_ERROR_REASON_STALE_CREDENTIALS[];
extern const char STUN_ERROR_REASON_SERVER_ERROR[];

class StunMessage {
public:
  StunMessage();
  virtual ~StunMessage();
  StunMessage(const StunMessage &) = delete;
  StunMessage &operator=(const StunMessage &) = delete;

  uint16_t type() const { return type_; }
  void SetType(uint16_t type) { type_ = type; }
  // The length of the attribute section.
  uint16_t length() const { return length_; }
  const std::string &transaction_id() const { return transaction_id_; }
  void SetTransactionId(const std::string &id) { transaction_id_ = id; }

  void AddAttribute(std::unique_ptr<StunAttribute> attribute);
  const StunAttribute *GetAttribute(uint16_t type) const;
  const std::vector<std::unique_ptr<StunAttribute>> &attributes() const { return attributes_; }
  // MAPPED-ADDRESS falls back to XOR-MAPPED-ADDRESS.
  const StunAddressAttribute *GetAddress(uint16_t type) const;
  const StunByteStringAttribute *GetByteString(uint16_t type) const;
  const StunUInt32Attribute *GetUInt32(uint16_t type) const;
  const StunErrorCodeAttribute *GetErrorCode() const;

  // The header length must match the bytes that follow it exactly. A message that fails keeps the
  // attributes read so far; callers discard it.
  bool Read(talk_base::ByteBuffer *buffer);
  void Write(talk_base::ByteBuffer *buffer) const;

  // Appends MESSAGE-INTEGRITY keyed with `key` (a password, or a long-term key); always last.
  void AddMessageIntegrity(const std::string &key);
  void AddMessageIntegrity(const char *key, size_t key_length);

protected:
  // The attribute object for a received attribute; a derived message may accept more types.
  virtual std::unique_ptr<StunAttribute> CreateAttribute(uint16_t type, uint16_t length) const;

private:
  uint16_t type_ = 0;
  uint16_t length_ = 0;
  std::string transaction_id_;
  std::vector<std::unique_ptr<StunAttribute>> attributes_;
};

// -1 when `type` is no request.
int StunSuccessResponseType(int type);
int StunErrorResponseType(int type);
bool IsStunSuccessResponseType(int type);

// Checks MESSAGE-INTEGRITY of raw received bytes against a short-term password.
bool ValidateMessageIntegrity(const char *data, size_t size, const std::string &password);

// The RFC 5389 long-term key: MD5 of "username:realm:password", 16 raw bytes.
bool ComputeLongTermKey(const std::string &username, const std::string &realm,
                        const std::string &password, std::string *key);

} // namespace cricket

#endif // TRANSPORT_STUN_MESSAGE_H_
