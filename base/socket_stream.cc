#include "base/socket_stream.h"

#include "base/socket_error.h"

namespace talk_base {

SocketStream::SocketStream(AsyncSocket *socket) { Attach(socket); }

SocketStream::~SocketStream() = default;

void SocketStream::Attach(AsyncSocket *socket) {
  socket_.reset(socket);
  if (!socket_)
    return;
  socket_->SignalConnectEvent.connect(this, &SocketStream::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &SocketStream::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &SocketStream::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &SocketStream::OnCloseEvent);
}

StreamState SocketStream::GetState() const {
  if (!socket_)
    return SS_CLOSED;
  switch (socket_->GetState()) {
  case Socket::CS_CONNECTING:
    return SS_OPENING;
  case Socket::CS_CONNECTED:
    return SS_OPEN;
  default:
    return SS_CLOSED;
  }
}

StreamResult SocketStream::Read(void *buffer, size_t length, size_t *read, int *error) {
  if (!socket_)
    return Result(-1, read, error);
  const int count = socket_->Recv(buffer, length);
  // An empty read into an empty buffer is no end of stream.
  if (count == 0 && length != 0)
    return SR_EOS;
  return Result(count, read, error);
}

StreamResult SocketStream::Write(const void *data, size_t length, size_t *written, int *error) {
  if (!socket_)
    return Result(-1, written, error);
  return Result(socket_->Send(data, length), written, error);
}

StreamResult SocketStream::Result(int count, size_t *out_count, int *error) const {
  if (count >= 0) {
    if (out_count)
      *out_count = static_cast<size_t>(count);
    return SR_SUCCESS;
  }
  const int reason = socket_ ? socket_->GetError() : kSocketErrorNotSocket;
  if (IsBlockingError(reason))
    return SR_BLOCK;
  if (error)
    *error = reason;
  return SR_ERROR;
}

void SocketStream::Close() {
  if (socket_)
    socket_->Close();
}

void SocketStream::OnConnectEvent(AsyncSocket *) {
  SignalEvent(this, SE_OPEN | SE_READ | SE_WRITE, 0);
}

void SocketStream::OnReadEvent(AsyncSocket *) { SignalEvent(this, SE_READ, 0); }

void SocketStream::OnWriteEvent(AsyncSocket *) { SignalEvent(this, SE_WRITE, 0); }

void SocketStream::OnCloseEvent(AsyncSocket *, int error) { SignalEvent(this, SE_CLOSE, error); }

} // namespace talk_base
