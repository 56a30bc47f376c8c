// The byte buffer of the Brel transport: host order, which is little-endian on every machine the
// engine runs on.
#ifndef LIBVOIP_VOIP2_PROTOCOL_BREL_BYTE_BUFFER_H_
#define LIBVOIP_VOIP2_PROTOCOL_BREL_BYTE_BUFFER_H_

#include <cstddef>

#include "base/byte_buffer.h"

namespace voip2 {

class BrelByteBuffer : public talk_base::ByteBuffer {
public:
  BrelByteBuffer() : talk_base::ByteBuffer(ORDER_HOST) {}
  // Unread data holding a copy of the bytes.
  BrelByteBuffer(const char *bytes, size_t length) : talk_base::ByteBuffer(ORDER_HOST) {
    if (bytes != nullptr)
      WriteBytes(bytes, length);
  }
  ~BrelByteBuffer() = default;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_BREL_BYTE_BUFFER_H_
