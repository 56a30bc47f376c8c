// Opens a tunnel through a SOCKS version 5 proxy, with or without user name and password
// (RFC 1928, RFC 1929). Lives on the thread of the wrapped socket.
#ifndef BASE_ASYNC_SOCKS_PROXY_SOCKET_H_
#define BASE_ASYNC_SOCKS_PROXY_SOCKET_H_

#include <string>

#include "base/buffered_read_adapter.h"
#include "base/crypt_string.h"
#include "base/lifetime_token.h"
#include "base/socket_address.h"

namespace talk_base {

class AsyncSocksProxySocket : public BufferedReadAdapter {
public:
  enum SocksState {
    SS_INIT = 0,
    SS_HELLO = 1,
    SS_AUTH = 2,
    SS_CONNECT = 3,
    SS_TUNNEL = 4,
    SS_ERROR = 5,
  };
  // The one-byte length fields of the credentials message bound both texts.
  static constexpr size_t kMaxCredentialLength = 255;

  AsyncSocksProxySocket(AsyncSocket *socket, const SocketAddress &proxy,
                        const std::string &username, const CryptString &password);

  // Credentials too long for the protocol are refused here with the invalid-argument error.
  int Connect(const SocketAddress &address) override;
  SocketAddress GetRemoteAddress() const override;
  int Close() override;
  ConnState GetState() const override;

protected:
  void OnConnectEvent(AsyncSocket *socket) override;
  void ProcessBufferedInput(char *data, size_t *length) override;

private:
  void SendHello();
  void SendAuth();
  void SendConnect();
  void Error(int error);

  SocksState state_;
  SocketAddress proxy_;
  SocketAddress destination_;
  std::string user_name_;
  CryptString password_;
  LifetimeToken lifetime_;
};

} // namespace talk_base

#endif // BASE_ASYNC_SOCKS_PROXY_SOCKET_H_
