// Makes the stream sockets of HTTP requests: the plain sockets of one socket server, stacked
// with a proxy adapter for the proxy record, TLS for a secure host, and logging on request.
// Until a proxy record is set, each socket first detects the proxy for its destination. Lives
// on the thread of the underlying socket server.
#ifndef BASE_SSL_SOCKET_FACTORY_H_
#define BASE_SSL_SOCKET_FACTORY_H_

#include <string>

#include "base/proxy_info.h"
#include "base/socket_factory.h"

namespace talk_base {

class SslSocketFactory : public SocketFactory {
public:
  SslSocketFactory(SocketFactory *factory, const std::string &user_agent);

  void SetProxy(const ProxyInfo &proxy);
  void SetAutoDetectProxy() { autodetect_proxy_ = true; }
  void DisableAutoDetectProxy() { autodetect_proxy_ = false; }
  void SetForceConnect(bool force) { force_connect_ = force; }
  // A non-empty host name makes every socket carry TLS to that host.
  void UseSSL(const std::string &host_name) { tls_host_name_ = host_name; }
  void SetIgnoreBadCertificate(bool ignore) { ignore_bad_certificate_ = ignore; }
  // The file or folder of trusted certificates (default: the system's CA bundle).
  void SetTrustStore(const std::string &path) { trust_store_ = path; }
  void SetLogging(int level, const std::string &label, bool raw) {
    logging_level_ = level;
    logging_label_ = label;
    raw_logging_ = raw;
  }

  const std::string &user_agent() const { return user_agent_; }

  Socket *CreateSocket(int type) override;
  AsyncSocket *CreateAsyncSocket(int type) override;
  // The stack for `proxy`; null when the bottom socket cannot be made.
  AsyncSocket *CreateProxySocket(const ProxyInfo &proxy, int type);

private:
  SocketFactory *factory_;
  std::string user_agent_;
  bool autodetect_proxy_;
  bool force_connect_;
  ProxyInfo proxy_;
  std::string tls_host_name_;
  std::string logging_label_;
  int logging_level_;
  bool raw_logging_;
  bool ignore_bad_certificate_;
  std::string trust_store_;
};

} // namespace talk_base

#endif // BASE_SSL_SOCKET_FACTORY_H_
