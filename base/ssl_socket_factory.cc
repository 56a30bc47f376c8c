#include "base/ssl_socket_factory.h"

#include "base/async_https_proxy_socket.h"
#include "base/async_socks_proxy_socket.h"
#include "base/logging_socket_adapter.h"
#include "base/proxy_socket_adapter.h"
#include "base/tls_socket_adapter.h"

namespace talk_base {

SslSocketFactory::SslSocketFactory(SocketFactory *factory, const std::string &user_agent)
    : factory_(factory), user_agent_(user_agent), autodetect_proxy_(true), force_connect_(false),
      logging_level_(1), raw_logging_(false), ignore_bad_certificate_(false),
      trust_store_("/etc/ssl/certs/ca-certificates.crt") {}

void SslSocketFactory::SetProxy(const ProxyInfo &proxy) {
  autodetect_proxy_ = false;
  proxy_ = proxy;
}

Socket *SslSocketFactory::CreateSocket(int type) { return factory_->CreateSocket(type); }

AsyncSocket *SslSocketFactory::CreateAsyncSocket(int type) {
  if (autodetect_proxy_)
    return new ProxySocketAdapter(this, type);
  return CreateProxySocket(proxy_, type);
}

AsyncSocket *SslSocketFactory::CreateProxySocket(const ProxyInfo &proxy, int type) {
  AsyncSocket *socket = factory_->CreateAsyncSocket(type);
  if (!socket)
    return nullptr;
  // Traffic to a proxy that we authenticate with would show the authorization line in the log.
  const bool logging = !logging_label_.empty() && proxy.username.empty();
  if (logging && raw_logging_)
    socket = new LoggingSocketAdapter(socket, logging_level_, logging_label_, true);
  if (proxy.type == ProxyKind::Socks5) {
    socket = new AsyncSocksProxySocket(socket, proxy.address, proxy.username, proxy.password);
  } else if (proxy.type != ProxyKind::None) {
    auto *https = new AsyncHttpsProxySocket(socket, user_agent_, proxy.address, proxy.username,
                                            proxy.password);
    https->SetForceConnect(force_connect_ || !tls_host_name_.empty());
    socket = https;
  }
  if (!tls_host_name_.empty())
    socket = new TlsSocketAdapter(socket, tls_host_name_, ignore_bad_certificate_, trust_store_);
  if (logging && !raw_logging_)
    socket = new LoggingSocketAdapter(socket, logging_level_, logging_label_, false);
  return socket;
}

} // namespace talk_base
