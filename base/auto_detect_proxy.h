// Looks up the proxy the browser or system would use for a URL and, for a proxy of unknown
// kind, probes it (HTTPS CONNECT, then SOCKS5) on the worker thread, each probe bounded by two
// seconds. The result is read on the starting thread after SignalWorkDone.
#ifndef BASE_AUTO_DETECT_PROXY_H_
#define BASE_AUTO_DETECT_PROXY_H_

#include <memory>
#include <string>

#include "base/async_socket.h"
#include "base/proxy_info.h"
#include "base/signal_thread.h"

namespace talk_base {

class AutoDetectProxy : public SignalThread {
public:
  static constexpr uint32_t kTimeoutMessageId = 1;
  static constexpr int kProbeTimeoutMs = 2000;
  // The host the HTTPS probe asks the proxy to reach.
  static constexpr char kProbeHost[] = "www.example.com";

  explicit AutoDetectProxy(const std::string &user_agent);

  void set_server_url(const std::string &url) { server_url_ = url; }
  const ProxyInfo &proxy() const { return proxy_; }

  void OnMessage(Message *message) override;

protected:
  ~AutoDetectProxy() override;
  void DoWork() override;

private:
  void NextProbe();
  void Complete(ProxyKind kind);
  void OnConnectEvent(AsyncSocket *socket);
  void OnReadEvent(AsyncSocket *socket);
  void OnCloseEvent(AsyncSocket *socket, int error);

  std::string user_agent_;
  std::string server_url_;
  ProxyInfo proxy_;
  std::unique_ptr<AsyncSocket> probe_socket_;
  size_t next_probe_;
  bool probing_done_;
};

} // namespace talk_base

#endif // BASE_AUTO_DETECT_PROXY_H_
