// Opens a tunnel through an HTTP proxy with "CONNECT", answering the proxy's authentication
// challenges; to port 80 (unless forced) it passes the connection through untouched, for
// requests with absolute URIs. Lives on the thread of the wrapped socket.
#ifndef BASE_ASYNC_HTTPS_PROXY_SOCKET_H_
#define BASE_ASYNC_HTTPS_PROXY_SOCKET_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/buffered_read_adapter.h"
#include "base/crypt_string.h"
#include "base/http_auth.h"
#include "base/lifetime_token.h"
#include "base/socket_address.h"

namespace talk_base {

class AsyncHttpsProxySocket : public BufferedReadAdapter {
public:
  enum ProxyState {
    PS_INIT = 0,
    PS_LEADER = 1, // waiting for the status line
    PS_AUTHENTICATE = 2,
    PS_SKIP_HEADERS = 3,
    PS_ERROR_HEADERS = 4,
    PS_TUNNEL_HEADERS = 5,
    PS_SKIP_BODY = 6,
    PS_TUNNEL = 7,
    PS_WAIT_CLOSE = 8,
    PS_ERROR = 9,
  };

  AsyncHttpsProxySocket(AsyncSocket *socket, const std::string &user_agent,
                        const SocketAddress &proxy, const std::string &username,
                        const CryptString &password);
  ~AsyncHttpsProxySocket() override;

  void SetForceConnect(bool force) { force_connect_ = force; }

  int Connect(const SocketAddress &address) override;
  SocketAddress GetRemoteAddress() const override;
  int Close() override;
  ConnState GetState() const override;

protected:
  void OnConnectEvent(AsyncSocket *socket) override;
  void OnCloseEvent(AsyncSocket *socket, int error) override;
  void ProcessBufferedInput(char *data, size_t *length) override;

private:
  bool ShouldIssueConnect() const;
  void SendRequest();
  void ProcessLine(char *line, size_t length);
  void EndResponse();
  void Error(int error);

  SocketAddress proxy_;
  SocketAddress destination_;
  std::string user_agent_;
  std::string user_name_;
  std::string headers_;
  CryptString password_;
  bool force_connect_;
  uint64_t content_length_;
  int deferred_error_;
  bool expect_close_;
  ProxyState state_;
  std::unique_ptr<HttpAuthContext> auth_context_;
  std::string unknown_mechanisms_;
  unsigned int connect_generation_; // counts connections to the proxy
  LifetimeToken lifetime_;
};

} // namespace talk_base

#endif // BASE_ASYNC_HTTPS_PROXY_SOCKET_H_
