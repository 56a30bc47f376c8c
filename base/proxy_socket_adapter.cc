#include "base/proxy_socket_adapter.h"

#include "base/auto_detect_proxy.h"
#include "base/socket_error.h"
#include "base/ssl_socket_factory.h"
#include "base/url.h"

namespace talk_base {

ProxySocketAdapter::ProxySocketAdapter(SslSocketFactory *factory, int type)
    : AsyncSocketAdapter(nullptr), factory_(factory), socket_type_(type), detector_(nullptr) {}

ProxySocketAdapter::~ProxySocketAdapter() { Close(); }

int ProxySocketAdapter::Connect(const SocketAddress &address) {
  remote_ = address;
  if (remote_.IsAny() && remote_.hostname().empty())
    return -1;
  const uint16_t port = remote_.port();
  const Url url(remote_.IPAsString(), port, "/");
  detector_ = new AutoDetectProxy(factory_->user_agent());
  detector_->set_server_url(url.Text());
  detector_->SignalWorkDone.connect(this, &ProxySocketAdapter::OnDetectionComplete);
  detector_->Start();
  return -1;
}

int ProxySocketAdapter::GetError() const {
  if (socket_)
    return socket_->GetError();
  return detector_ ? kSocketErrorWouldBlock : kSocketErrorAddressNotAvailable;
}

Socket::ConnState ProxySocketAdapter::GetState() const {
  if (socket_)
    return socket_->GetState();
  return detector_ ? CS_CONNECTING : CS_CLOSED;
}

int ProxySocketAdapter::Close() {
  if (socket_)
    return socket_->Close();
  if (detector_) {
    detector_->Destroy(false);
    detector_ = nullptr;
  }
  return 0;
}

void ProxySocketAdapter::OnDetectionComplete(SignalThread *) {
  AsyncSocket *stack = factory_->CreateProxySocket(detector_->proxy(), socket_type_);
  detector_->Release();
  detector_ = nullptr;
  if (!stack) {
    SignalCloseEvent(this, kSocketErrorAddressNotAvailable);
    return;
  }
  Attach(stack);
  if (socket_->Connect(remote_) == 0) {
    // A connect still resolving or opening reports itself through the stack's events.
    if (socket_->GetState() == CS_CONNECTED)
      SignalConnectEvent(this);
    return;
  }
  const int error = socket_->GetError();
  if (error != kSocketErrorWouldBlock && error != kSocketErrorInProgress && error != 11)
    SignalCloseEvent(this, error);
}

} // namespace talk_base
