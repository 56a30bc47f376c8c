// Hands out connected streams to HTTP clients and takes them back for reuse. One thread.
#ifndef BASE_STREAM_POOL_H_
#define BASE_STREAM_POOL_H_

#include "base/socket_address.h"
#include "base/stream_interface.h"

namespace talk_base {

class StreamPool {
public:
  virtual ~StreamPool() = default;
  // A stream to `remote` (open, or opening), still owned by the pool; null with `*error` set.
  virtual StreamInterface *RequestStream(const SocketAddress &remote, int *error) = 0;
  virtual void ReturnStream(StreamInterface *stream) = 0;
};

} // namespace talk_base

#endif // BASE_STREAM_POOL_H_
