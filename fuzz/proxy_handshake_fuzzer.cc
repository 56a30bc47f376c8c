// Arbitrary proxy answers to the three handshakes (HTTPS CONNECT with authentication, SOCKS5
// with a password, the TLS-looking greeting), arriving in pieces: each handshake ends in at
// most one connect or close, and tunnelled bytes never exceed what arrived.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/async_https_proxy_socket.h"
#include "base/async_socks_proxy_socket.h"
#include "base/async_ssl_socket.h"
#include "testing/fake_async_socket.h"
#include "testing/socket_event_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace talk_base;
  if (size < 2)
    return 0;
  // The first byte picks the handshake and the size of the pieces.
  const int kind = data[0] % 3;
  const size_t piece = data[0] / 3 % 32 + 1;
  const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);

  auto *fake = new FakeAsyncSocket();
  const CryptString password(InsecureCryptStringImpl("secret"));
  const SocketAddress proxy("127.0.0.1", 3128);
  std::unique_ptr<AsyncSocket> socket;
  if (kind == 0) {
    auto *https = new AsyncHttpsProxySocket(fake, "fuzz", proxy, "user", password);
    socket.reset(https);
  } else if (kind == 1) {
    socket.reset(new AsyncSocksProxySocket(fake, proxy, "user", password));
  } else {
    socket.reset(new AsyncSSLSocket(fake));
  }
  SocketEventRecorder events;
  events.Watch(socket.get());
  socket->Connect(SocketAddress("example.org", 5222));
  fake->set_state(Socket::CS_CONNECTED);
  fake->FireConnect();
  // A closed connection delivers nothing more.
  for (size_t pos = 0; pos < input.size() && events.closes == 0; pos += piece) {
    fake->QueueInput(input.substr(pos, piece));
    fake->FireRead();
    // A reconnect to answer a challenge: the new connection comes up at once.
    if (fake->GetState() == Socket::CS_CONNECTING && kind == 0) {
      fake->set_state(Socket::CS_CONNECTED);
      fake->FireConnect();
    }
  }
  if (events.connects > 1 || events.closes > 1)
    abort();
  char buffer[4096];
  size_t tunnelled = 0;
  int count;
  while (events.connects == 1 && (count = socket->Recv(buffer, sizeof(buffer))) > 0)
    tunnelled += static_cast<size_t>(count);
  if (tunnelled > input.size())
    abort();
  return 0;
}
