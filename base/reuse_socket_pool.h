// A pool of one socket stream, reused while it stays open to the same server; anything the peer
// does while the stream sits idle in the pool closes it. Lives on the socket's thread.
#ifndef BASE_REUSE_SOCKET_POOL_H_
#define BASE_REUSE_SOCKET_POOL_H_

#include <memory>

#include "base/sigslot.h"
#include "base/socket_factory.h"
#include "base/socket_stream.h"
#include "base/stream_pool.h"

namespace talk_base {

class ReuseSocketPool : public StreamPool, public sigslot::has_slots {
public:
  explicit ReuseSocketPool(SocketFactory *factory);
  ~ReuseSocketPool() override;

  StreamInterface *RequestStream(const SocketAddress &remote, int *error) override;
  void ReturnStream(StreamInterface *stream) override;

private:
  void OnStreamEvent(StreamInterface *stream, int events, int error);

  SocketFactory *factory_;
  std::unique_ptr<SocketStream> stream_;
  AsyncSocket *socket_; // owned by stream_
  SocketAddress remote_;
  bool checked_out_;
};

} // namespace talk_base

#endif // BASE_REUSE_SOCKET_POOL_H_
