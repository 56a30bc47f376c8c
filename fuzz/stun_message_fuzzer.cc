// STUN messages from the network: reading and the integrity check over arbitrary bytes must
// neither crash nor read past the packet; a message that reads has the attributes it claims.
#include <cstdint>
#include <cstdlib>

#include "base/byte_buffer.h"
#include "transport/stun_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  cricket::ValidateMessageIntegrity(bytes, size, "password");

  talk_base::ByteBuffer buffer(bytes, size);
  cricket::StunMessage message;
  if (!message.Read(&buffer))
    return 0;
  if (buffer.Length() != 0 || message.length() + cricket::kStunHeaderSize != size)
    abort();
  message.GetAddress(cricket::STUN_ATTR_MAPPED_ADDRESS);
  if (const cricket::StunErrorCodeAttribute *error = message.GetErrorCode())
    error->GetPeerCode();
  if (const cricket::StunByteStringAttribute *name =
          message.GetByteString(cricket::STUN_ATTR_USERNAME)) {
    if (name->GetString().size() != name->length())
      abort();
  }
  return 0;
}
