// The socket a proxy-detecting factory hands out: on Connect it looks up and probes the proxy
// for the destination in the background, then builds the real stack with the factory and
// connects it. Lives on its owner's thread.
#ifndef BASE_PROXY_SOCKET_ADAPTER_H_
#define BASE_PROXY_SOCKET_ADAPTER_H_

#include "base/async_socket_adapter.h"
#include "base/socket_address.h"

namespace talk_base {

class AutoDetectProxy;
class SignalThread;
class SslSocketFactory;

class ProxySocketAdapter : public AsyncSocketAdapter {
public:
  ProxySocketAdapter(SslSocketFactory *factory, int type);
  ~ProxySocketAdapter() override;

  // Returns -1 at once; the connection completes with a connect or close event.
  int Connect(const SocketAddress &address) override;
  int GetError() const override;
  ConnState GetState() const override;
  int Close() override;

private:
  void OnDetectionComplete(SignalThread *thread);

  SslSocketFactory *factory_;
  int socket_type_;
  SocketAddress remote_;
  AutoDetectProxy *detector_;
};

} // namespace talk_base

#endif // BASE_PROXY_SOCKET_ADAPTER_H_
