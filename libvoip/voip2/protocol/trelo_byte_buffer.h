// The byte buffer of the Trelo transport: network order, every integer big-endian.
#ifndef LIBVOIP_VOIP2_PROTOCOL_TRELO_BYTE_BUFFER_H_
#define LIBVOIP_VOIP2_PROTOCOL_TRELO_BYTE_BUFFER_H_

#include <cstddef>

#include "base/byte_buffer.h"

namespace voip2 {

class TreloByteBuffer : public talk_base::ByteBuffer {
public:
  TreloByteBuffer() : talk_base::ByteBuffer(ORDER_NETWORK) {}
  // Unread data holding a copy of the bytes.
  TreloByteBuffer(const char *bytes, size_t length) : talk_base::ByteBuffer(bytes, length) {}
  ~TreloByteBuffer() = default;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROTOCOL_TRELO_BYTE_BUFFER_H_
