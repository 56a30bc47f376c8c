/*
 * Forwards each call to the owned socket and passes that socket's events upward. Calls travel down
 * the stack and events travel up it, one adapter at a time, with each adapter naming itself as the
 * source. The forwarding methods use the socket without checking it, so one has to be attached
 * before any of them is called.
 */
#include "base/async_socket_adapter.h"

namespace talk_base {

AsyncSocketAdapter::AsyncSocketAdapter(AsyncSocket *socket) { Attach(socket); }

AsyncSocketAdapter::~AsyncSocketAdapter() = default;

void AsyncSocketAdapter::Attach(AsyncSocket *socket) {
  // Deletes a socket attached earlier. Null is accepted and leaves the adapter empty, with no
  // signals connected.
  socket_.reset(socket);
  if (!socket_)
    return;
  // The handlers are virtual, so a call through these member pointers reaches a subclass's
  // override. That is how a subclass can hold back the connect event until its handshake is done.
  socket_->SignalConnectEvent.connect(this, &AsyncSocketAdapter::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AsyncSocketAdapter::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncSocketAdapter::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &AsyncSocketAdapter::OnCloseEvent);
}

SocketAddress AsyncSocketAdapter::GetLocalAddress() const { return socket_->GetLocalAddress(); }

SocketAddress AsyncSocketAdapter::GetRemoteAddress() const { return socket_->GetRemoteAddress(); }

int AsyncSocketAdapter::Bind(const SocketAddress &address) { return socket_->Bind(address); }

int AsyncSocketAdapter::Connect(const SocketAddress &address) { return socket_->Connect(address); }

int AsyncSocketAdapter::Send(const void *data, size_t length) {
  return socket_->Send(data, length);
}

int AsyncSocketAdapter::SendTo(const void *data, size_t length, const SocketAddress &address) {
  return socket_->SendTo(data, length, address);
}

int AsyncSocketAdapter::Recv(void *buffer, size_t length) { return socket_->Recv(buffer, length); }

int AsyncSocketAdapter::RecvFrom(void *buffer, size_t length, SocketAddress *address) {
  return socket_->RecvFrom(buffer, length, address);
}

int AsyncSocketAdapter::Listen(int backlog) { return socket_->Listen(backlog); }

AsyncSocket *AsyncSocketAdapter::Accept(SocketAddress *address) { return socket_->Accept(address); }

int AsyncSocketAdapter::Close() { return socket_->Close(); }

int AsyncSocketAdapter::GetError() const { return socket_->GetError(); }

void AsyncSocketAdapter::SetError(int error) { socket_->SetError(error); }

Socket::ConnState AsyncSocketAdapter::GetState() const { return socket_->GetState(); }

int AsyncSocketAdapter::EstimateMTU(uint16_t *mtu) { return socket_->EstimateMTU(mtu); }

int AsyncSocketAdapter::GetOption(Option option, int *value) {
  return socket_->GetOption(option, value);
}

int AsyncSocketAdapter::SetOption(Option option, int value) {
  return socket_->SetOption(option, value);
}

// The source passed in is the socket beneath, which the listener does not know; it is replaced by
// this adapter, the object the listener connected to.
void AsyncSocketAdapter::OnConnectEvent(AsyncSocket *) { SignalConnectEvent(this); }

void AsyncSocketAdapter::OnReadEvent(AsyncSocket *) { SignalReadEvent(this); }

void AsyncSocketAdapter::OnWriteEvent(AsyncSocket *) { SignalWriteEvent(this); }

void AsyncSocketAdapter::OnCloseEvent(AsyncSocket *, int error) { SignalCloseEvent(this, error); }

} // namespace talk_base
