/*
 * Lends out one stream and keeps it between requests, so that a repeated request for the same
 * server skips the connect while the stream is open. Once the stream is returned, the pool listens
 * to it and closes it on unexpected activity, which makes the next request reconnect.
 */
#include "base/reuse_socket_pool.h"

#include "base/socket_error.h"

namespace talk_base {

ReuseSocketPool::ReuseSocketPool(SocketFactory *factory)
    : factory_(factory), socket_(nullptr), checked_out_(false) {}

ReuseSocketPool::~ReuseSocketPool() = default;

StreamInterface *ReuseSocketPool::RequestStream(const SocketAddress &remote, int *error) {
  if (!stream_) {
    AsyncSocket *socket = factory_->CreateAsyncSocket(SocketFactory::kStream);
    if (!socket) {
      if (error)
        *error = -1;
      return nullptr;
    }
    socket_ = socket;
    stream_ = std::make_unique<SocketStream>(socket);
  }
  if (stream_->GetState() != SS_OPEN || remote != remote_) {
    remote_ = remote;
    stream_->Close();
    if (socket_->Connect(remote_) < 0) {
      const int connect_error = socket_->GetError();
      // These errors mean that a non-blocking connect is under way, not that it failed. The caller
      // then gets error 0 with a stream that may not be open yet.
      if (connect_error != kSocketErrorWouldBlock && connect_error != kSocketErrorInProgress &&
          connect_error != 11) {
        if (error)
          *error = connect_error;
        return nullptr;
      }
    }
  }
  stream_->SignalEvent.disconnect(this);
  checked_out_ = true;
  if (error)
    *error = 0;
  return stream_.get();
}

void ReuseSocketPool::ReturnStream(StreamInterface *stream) {
  if (stream != stream_.get())
    return;
  checked_out_ = false;
  // Disconnecting first leaves a single connection even when the stream is returned twice.
  stream_->SignalEvent.disconnect(this);
  stream_->SignalEvent.connect(this, &ReuseSocketPool::OnStreamEvent);
}

void ReuseSocketPool::OnStreamEvent(StreamInterface *stream, int events, int) {
  // An idle connection has nothing to say: data or a close from the peer ends it.
  if (stream == stream_.get() && !checked_out_ && events != SE_WRITE)
    stream_->Close();
}

} // namespace talk_base
