// Toward relays that expect a TLS-looking start: sends a fixed SSL 2.0-compatible ClientHello
// and accepts the connection only after the relay's fixed ServerHello; the bytes then flow
// unencrypted. Lives on the thread of the wrapped socket.
#ifndef BASE_ASYNC_SSL_SOCKET_H_
#define BASE_ASYNC_SSL_SOCKET_H_

#include <cstddef>
#include <cstdint>

#include "base/buffered_read_adapter.h"

namespace talk_base {

class AsyncSSLSocket : public BufferedReadAdapter {
public:
  static const uint8_t kClientHello[72];
  static const uint8_t kServerHello[79];

  explicit AsyncSSLSocket(AsyncSocket *socket);

  int Connect(const SocketAddress &address) override;

protected:
  void OnConnectEvent(AsyncSocket *socket) override;
  void ProcessBufferedInput(char *data, size_t *length) override;
};

} // namespace talk_base

#endif // BASE_ASYNC_SSL_SOCKET_H_
