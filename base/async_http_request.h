// Runs one HTTP exchange without blocking its thread and reports the end (completion, failure
// or time-out) once through SignalWorkDone. It owns its socket factory, a one-connection pool
// and the client; all of it runs on the thread that creates and starts it. Always on the heap.
#ifndef BASE_ASYNC_HTTP_REQUEST_H_
#define BASE_ASYNC_HTTP_REQUEST_H_

#include <string>

#include "base/http_client.h"
#include "base/message_handler.h"
#include "base/proxy_info.h"
#include "base/reuse_socket_pool.h"
#include "base/sigslot.h"
#include "base/ssl_socket_factory.h"

namespace talk_base {

class AsyncHttpRequest : public sigslot::has_slots, public MessageHandler {
public:
  enum State { kIdle = 0, kRunning = 1, kReleased = 2, kFinished = 3, kDestroyed = 4 };
  static constexpr uint32_t kTimeoutMessageId = 1;

  explicit AsyncHttpRequest(const std::string &user_agent);
  ~AsyncHttpRequest() override;

  void set_proxy(const ProxyInfo &proxy) { proxy_ = proxy; }
  void set_host(const std::string &host) { host_ = host; }
  void set_port(int port) { port_ = port; }
  // TLS to the host, verified against the trust store.
  void set_secure(bool secure) { secure_ = secure; }
  void set_timeout(int timeout_ms) { timeout_ = timeout_ms; }
  SslSocketFactory &factory() { return factory_; }
  HttpClient &client() { return client_; }
  HttpRequestData &request() { return client_.request(); }
  HttpResponseData &response() { return client_.response(); }

  // From idle (or after a finished run).
  void Start();
  // The caller's reference goes: a running request deletes itself after it reported, a finished
  // one at once (through the thread's queue).
  void Release();
  // Deletes the request at once; nothing more is reported.
  void Destroy();

  sigslot::signal1<AsyncHttpRequest *> SignalWorkDone;

  void OnMessage(Message *message) override;

private:
  void OnRequestComplete(HttpClient *client, HttpError error);
  void ReportDone();

  ProxyInfo proxy_;
  std::string host_;
  int port_;
  bool secure_;
  int timeout_;
  SslSocketFactory factory_;
  ReuseSocketPool pool_;
  HttpClient client_;
  State state_;
  bool done_;
};

} // namespace talk_base

#endif // BASE_ASYNC_HTTP_REQUEST_H_
