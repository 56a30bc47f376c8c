// Runs one HTTP/1.x exchange at a time over a connection from a stream pool: completes the
// request's headers, connects, sends, receives, retries once after an early connection
// failure, follows redirects, answers an HTTP proxy's authentication challenges and reports the
// end through SignalRequestComplete. Lives on the thread of the pool's sockets.
#ifndef BASE_HTTP_CLIENT_H_
#define BASE_HTTP_CLIENT_H_

#include <cstddef>
#include <memory>
#include <string>

#include "base/http_auth.h"
#include "base/http_base.h"
#include "base/http_data.h"
#include "base/proxy_info.h"
#include "base/sigslot.h"
#include "base/socket_address.h"
#include "base/stream_pool.h"

namespace talk_base {

class DiskCache;

class HttpClient : public IHttpNotify, public sigslot::has_slots {
public:
  enum RedirectAction { REDIRECT_DEFAULT = 0, REDIRECT_ALWAYS = 1, REDIRECT_NEVER = 2 };
  enum CacheState { CS_READY = 0, CS_WRITING = 1, CS_READING = 2, CS_VALIDATING = 3 };
  static constexpr size_t kMaxRedirects = 5;

  // A null `exchange` makes the client own a fresh request/response pair.
  HttpClient(const std::string &user_agent, StreamPool *pool, HttpExchange *exchange = nullptr);
  ~HttpClient() override;
  HttpClient(const HttpClient &) = delete;
  HttpClient &operator=(const HttpClient &) = delete;

  HttpRequestData &request() { return exchange_->request; }
  const HttpRequestData &request() const { return exchange_->request; }
  HttpResponseData &response() { return exchange_->response; }
  const HttpResponseData &response() const { return exchange_->response; }

  // Also sets "Host": the host alone on port 80, else host and port.
  void set_server(const SocketAddress &address);
  const SocketAddress &server() const { return server_; }
  void set_proxy(const ProxyInfo &proxy) { proxy_ = proxy; }
  void set_redirect_action(RedirectAction action) { redirect_action_ = action; }
  // Not owned; null detaches.
  void set_cache(DiskCache *cache) { cache_ = cache; }

  void start();
  // Aborts the exchange with the cancelled error (signalled from inside) and clears the
  // response.
  void reset();

  // (client, has body, body size)
  sigslot::signal3<HttpClient *, bool, size_t> SignalHeadersReceived;
  sigslot::signal2<HttpClient *, HttpError> SignalRequestComplete;

protected:
  HttpError OnHeaderComplete(bool chunked, size_t &data_size) override;
  void OnComplete(HttpMode mode, HttpError error) override;
  void OnClosed(HttpError error) override;

private:
  void Connect();
  void Release();
  void CompleteRequest(HttpError error);
  bool ShouldRedirect(std::string *location) const;
  bool BeginRedirect(const std::string &location);
  // True when the answer to a challenge restarted the request.
  bool AnswerProxyChallenge(HttpError *error);
  bool RewindDocument();

  // Cache use; see DiskCache.
  bool CheckCache();
  HttpError ReadCacheHeaders(const std::string &id, bool override_headers);
  HttpError ReadCacheBody(const std::string &id);
  bool PrepareValidate();
  HttpError CompleteValidate();
  bool BeginCacheFile();
  HttpError WriteCacheHeaders(const std::string &id);
  // Puts the caller's document back; an error or a failed cache write drops the entry.
  void CompleteCacheFile(HttpError error);
  std::string CacheId() const;

  std::string user_agent_;
  StreamPool *pool_;
  HttpBase base_;
  SocketAddress server_;
  ProxyInfo proxy_;
  std::unique_ptr<HttpExchange> owned_exchange_;
  HttpExchange *exchange_;
  size_t retries_;
  size_t attempt_;
  size_t redirects_;
  RedirectAction redirect_action_;
  std::unique_ptr<HttpAuthContext> context_;
  DiskCache *cache_;
  CacheState cache_state_;
  bool resetting_ = false;
  bool had_document_ = false; // whether the tapped document was the caller's
  LifetimeToken lifetime_;
};

} // namespace talk_base

#endif // BASE_HTTP_CLIENT_H_
