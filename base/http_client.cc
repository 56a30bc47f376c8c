#include "base/http_client.h"

#include <string.h>
#include <strings.h>

#include <cstdlib>
#include <ctime>

#include "base/disk_cache.h"
#include "base/null_stream.h"
#include "base/stream_tap.h"
#include "base/string_utils.h"
#include "base/url.h"

namespace talk_base {
namespace {

constexpr size_t kCacheCopyBuffer = 65536;
// Bodies announced as larger than this are not reserved up front: memory then follows what
// actually arrives, whatever a peer claims.
constexpr size_t kMaxReserve = 16 * 1024 * 1024;
constexpr uint32_t kStrongValidatorSeconds = 60;

enum HttpValidatorStrength { HVS_NONE = 0, HVS_WEAK = 1, HVS_STRONG = 2 };

bool IsRetryable(HttpError error) {
  return error == HE_DISCONNECTED || error == HE_CONNECT_FAILED || error == HE_SOCKET_ERROR;
}

bool DateHeader(const HttpData &data, HttpHeader header, uint32_t *seconds) {
  std::string value;
  return data.HasHeader(header, &value) && HttpDateToSeconds(value, seconds);
}

// A plain decimal number, else 0.
uint32_t DecimalOrZero(const std::string &text) {
  if (text.empty())
    return 0;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return 0;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// False when freshness cannot be judged (no usable "Date").
bool JudgeFreshness(const HttpResponseData &response, uint32_t now, bool *fresh) {
  uint32_t date;
  if (!DateHeader(response, HH_DATE, &date))
    return false;
  std::string text;
  const uint32_t age_header = response.HasHeader(HH_AGE, &text) ? DecimalOrZero(text) : 0;
  const uint32_t age = now + age_header - date;

  uint32_t lifetime;
  uint32_t expires, last_modified;
  HttpAttributeList control;
  if (response.HasHeader(HH_CACHE_CONTROL, &text))
    HttpParseAttributes(text.data(), text.size(), control);
  std::string max_age;
  if (HttpHasAttribute(control, "max-age", &max_age)) {
    lifetime = static_cast<uint32_t>(strtoul(max_age.c_str(), nullptr, 10));
  } else if (DateHeader(response, HH_EXPIRES, &expires)) {
    lifetime = expires - date;
  } else if (DateHeader(response, HH_LAST_MODIFIED, &last_modified)) {
    lifetime = (now - last_modified) / 10;
  } else {
    *fresh = false;
    return true;
  }
  *fresh = age < lifetime;
  return true;
}

HttpValidatorStrength ValidatorStrength(const HttpResponseData &response) {
  std::string etag;
  if (response.HasHeader(HH_ETAG, &etag))
    return strncasecmp(etag.c_str(), "W/", 2) == 0 ? HVS_WEAK : HVS_STRONG;
  uint32_t last_modified, date;
  const bool has_last_modified = DateHeader(response, HH_LAST_MODIFIED, &last_modified);
  if (!has_last_modified)
    return response.HasHeader(HH_LAST_MODIFIED, nullptr) ? HVS_WEAK : HVS_NONE;
  if (DateHeader(response, HH_DATE, &date) && last_modified + kStrongValidatorSeconds < date)
    return HVS_STRONG;
  return HVS_WEAK;
}

HttpValidatorStrength RequiredStrength(const HttpRequestData &request) {
  return request.verb == HV_GET && !request.HasHeader(HH_RANGE, nullptr) ? HVS_WEAK : HVS_STRONG;
}

// Query URLs are only cached with an explicit expiry, the rule of RFC 2616 section 13.9.
bool ShouldCache(const HttpRequestData &request, const HttpResponseData &response) {
  const bool verb_allows = request.verb == HV_GET || request.verb == HV_HEAD;
  const bool is_range = response.HasHeader(HH_CONTENT_RANGE, nullptr);
  const bool has_expires = response.HasHeader(HH_EXPIRES, nullptr);
  const bool request_allows = has_expires || request.path.find('?') == std::string::npos;
  const bool response_allows = has_expires || HttpCodeIsCacheable(response.scode);
  bool may_cache = verb_allows && request_allows && response_allows && !is_range;
  std::string control;
  if (response.HasHeader(HH_CACHE_CONTROL, &control)) {
    HttpAttributeList attributes;
    HttpParseAttributes(control.data(), control.size(), attributes);
    if (HttpHasAttribute(attributes, "no-store", nullptr))
      return false;
    if (HttpHasAttribute(attributes, "public", nullptr))
      return true;
  }
  return may_cache;
}

uint32_t Now() { return static_cast<uint32_t>(time(nullptr)); }

} // namespace

HttpClient::HttpClient(const std::string &user_agent, StreamPool *pool, HttpExchange *exchange)
    : user_agent_(user_agent), pool_(pool), exchange_(exchange), retries_(1), attempt_(0),
      redirects_(0), redirect_action_(REDIRECT_DEFAULT), cache_(nullptr), cache_state_(CS_READY) {
  if (!exchange_) {
    owned_exchange_ = std::make_unique<HttpExchange>();
    exchange_ = owned_exchange_.get();
  }
  base_.notify(this);
}

HttpClient::~HttpClient() {
  base_.notify(nullptr);
  base_.abort(HE_SHUTDOWN);
  CompleteCacheFile(HE_SHUTDOWN);
  Release();
}

void HttpClient::set_server(const SocketAddress &address) {
  server_ = address;
  request().SetHeader(HH_HOST, HttpAddress(server_, false));
}

void HttpClient::start() {
  if (base_.mode() != HM_NONE || request().HasHeader(HH_TRANSFER_ENCODING, nullptr))
    return;
  attempt_ = 0;
  request().SetHeader(HH_CONTENT_LENGTH, "0", false);
  if (!user_agent_.empty())
    request().SetHeader(HH_USER_AGENT, user_agent_, false);
  if (proxy_.type == ProxyKind::Https) {
    request().version = HVER_1_0;
    request().SetHeader(HH_PROXY_CONNECTION, "Keep-Alive", false);
    std::string uri;
    if (request().getAbsoluteUri(&uri))
      request().path = uri;
  } else {
    request().SetHeader(HH_CONNECTION, "Keep-Alive", false);
  }
  if (CheckCache())
    return;
  Connect();
}

void HttpClient::Connect() {
  int error = 0;
  StreamInterface *stream = pool_->RequestStream(server_, &error);
  if (!stream) {
    OnComplete(HM_CONNECT, HE_CONNECT_FAILED);
    return;
  }
  base_.attach(stream);
  if (stream->GetState() == SS_OPEN)
    base_.send(&request());
}

void HttpClient::Release() {
  StreamInterface *stream = base_.detach();
  if (stream)
    pool_->ReturnStream(stream);
}

bool HttpClient::RewindDocument() { return !request().document || request().document->Seek(0); }

void HttpClient::reset() {
  server_.Clear();
  context_.reset();
  redirects_ = 0;
  // The response is cleared once the transfer stopped using its document, and before the
  // completion is signalled.
  resetting_ = true;
  base_.abort(HE_OPERATION_CANCELLED);
  if (resetting_) {
    resetting_ = false;
    CompleteCacheFile(HE_OPERATION_CANCELLED);
    response().clear(true);
  }
}

void HttpClient::CompleteRequest(HttpError error) {
  CompleteCacheFile(error);
  if (resetting_) {
    resetting_ = false;
    response().clear(true);
  }
  Release();
  SignalRequestComplete(this, error);
}

void HttpClient::OnComplete(HttpMode mode, HttpError error) {
  if (IsRetryable(error) && response().scode == 500 && attempt_ < retries_) {
    ++attempt_;
    if (!RewindDocument()) {
      CompleteRequest(HE_STREAM);
      return;
    }
    Release();
    Connect();
    return;
  }
  if (error != HE_NONE) {
    CompleteRequest(error);
    return;
  }
  if (mode == HM_CONNECT) {
    base_.send(&request());
    return;
  }
  if (mode == HM_SEND || response().scode / 100 == 1) {
    if (mode == HM_RECV)
      response().clear(false); // an interim answer: the final one follows
    base_.recv(&response());
    return;
  }

  if (!HttpShouldKeepAlive(response()) && base_.stream())
    base_.stream()->Close();

  std::string location;
  if (ShouldRedirect(&location)) {
    if (!BeginRedirect(location))
      CompleteRequest(HE_STREAM);
    return;
  }
  HttpError auth_error = HE_NONE;
  if (AnswerProxyChallenge(&auth_error))
    return;
  if (auth_error == HE_NONE && cache_state_ == CS_VALIDATING && cache_)
    auth_error = ReadCacheBody(CacheId()); // a 304 answered from the stored body
  CompleteRequest(auth_error);
}

void HttpClient::OnClosed(HttpError) {}

bool HttpClient::ShouldRedirect(std::string *location) const {
  const uint32_t code = response().scode;
  if (redirect_action_ == REDIRECT_NEVER || code < 300 || code > 399 || redirects_ >= kMaxRedirects)
    return false;
  std::string target;
  if (!response().HasHeader(HH_LOCATION, &target))
    return false;
  // The connection's security is the socket factory's: a secure location is not followed over
  // a connection that may be plain.
  if (Url(target).secure())
    return false;
  if (location)
    *location = target;
  return redirect_action_ == REDIRECT_ALWAYS || code == 303 || request().verb == HV_GET ||
         request().verb == HV_HEAD;
}

bool HttpClient::BeginRedirect(const std::string &location) {
  Url url(location);
  if (!url.host().empty()) {
    set_server(SocketAddress(url.host(), url.port()));
    request().path = url.path() + url.query();
  } else {
    request().path = location; // a location relative to the same server
  }
  if (response().scode == 303) {
    request().verb = HV_GET;
    request().ClearHeader(HH_CONTENT_TYPE);
    request().ClearHeader(HH_CONTENT_LENGTH);
    request().document.reset();
  } else if (!RewindDocument()) {
    return false;
  }
  ++redirects_;
  context_.reset();
  response().clear(false);
  Release();
  start();
  return true;
}

bool HttpClient::AnswerProxyChallenge(HttpError *error) {
  if (response().scode != 407 || proxy_.type != ProxyKind::Https)
    return false;
  const std::string header = ToString(HH_PROXY_AUTHENTICATE);
  for (auto it = response().begin(header); it != response().end(header); ++it) {
    std::string authorization, scheme;
    HttpAuthContext *context = context_.release();
    const AuthChallengeResult result = AnswerAuthChallenge(
        it->second.data(), it->second.size(), proxy_.address, ToString(request().verb),
        request().path, proxy_.username, proxy_.password, context, authorization, scheme);
    context_.reset(context);
    if (result == ACR_IGNORE)
      continue;
    if (result != ACR_RESPONSE)
      break;
    request().SetHeader(HH_PROXY_AUTHORIZATION, authorization);
    explicit_bzero(&authorization[0], authorization.size());
    if (!RewindDocument()) {
      *error = HE_STREAM;
      continue;
    }
    response().clear(false);
    Release();
    start();
    return true;
  }
  return false;
}

HttpError HttpClient::OnHeaderComplete(bool chunked, size_t &data_size) {
  if (cache_state_ == CS_VALIDATING) {
    if (response().scode == 304) {
      const HttpError error = CompleteValidate();
      if (error != HE_NONE)
        return error;
      data_size = 0; // the 304 itself has no body; the stored one follows at completion
    } else {
      cache_state_ = CS_READY;
    }
  }
  if (request().verb == HV_HEAD || !HttpCodeHasBody(response().scode))
    data_size = 0;
  const bool discard =
      ShouldRedirect(nullptr) || (response().scode == 407 && proxy_.type == ProxyKind::Https);
  base_.set_ignore_data(discard);
  SignalHeadersReceived(this, !discard, discard ? 0 : data_size);
  if (!discard && !chunked && data_size != HttpParser::kSizeUnknown && data_size <= kMaxReserve &&
      response().document) {
    if (!response().document->Reserve(data_size))
      return HE_OVERFLOW;
  }
  if (!discard && cache_ && cache_state_ == CS_READY && ShouldCache(request(), response()))
    BeginCacheFile();
  return HE_NONE;
}

std::string HttpClient::CacheId() const {
  std::string uri;
  request().getAbsoluteUri(&uri);
  return std::string(ToString(request().verb)) + "_" + uri;
}

bool HttpClient::CheckCache() {
  cache_state_ = CS_READY;
  if (!cache_)
    return false;
  const std::string id = CacheId();
  if (!cache_->HasResource(id))
    return false;
  if (ReadCacheHeaders(id, true) != HE_NONE) {
    response().clear(false);
    return false;
  }
  response().scode = 200;
  bool fresh = false;
  if (JudgeFreshness(response(), Now(), &fresh) && fresh) {
    cache_state_ = CS_READING;
    if (ReadCacheBody(id) == HE_NONE) {
      cache_state_ = CS_READY;
      SignalRequestComplete(this, HE_NONE);
      return true;
    }
    cache_state_ = CS_READY;
    response().clear(false);
    return false; // fall back to a normal request
  }
  if (!PrepareValidate())
    response().clear(false);
  return false;
}

HttpError HttpClient::ReadCacheHeaders(const std::string &id, bool override_headers) {
  std::unique_ptr<StreamInterface> stream(cache_->ReadResource(id, 0));
  if (!stream)
    return HE_CACHE;
  std::string line;
  while (stream->ReadLine(&line) == SR_SUCCESS) {
    line = string_trim(line);
    if (line.empty())
      break;
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    const std::string name = string_trim(line.substr(0, colon));
    const std::string value = string_trim(line.substr(colon + 1));
    response().MergeHeader(name, value, override_headers ? HC_REPLACE : HC_AUTO);
  }
  return HE_NONE;
}

HttpError HttpClient::ReadCacheBody(const std::string &id) {
  std::unique_ptr<StreamInterface> stream(cache_->ReadResource(id, 1));
  if (!stream)
    return HE_CACHE;
  size_t size = 0;
  stream->GetSize(&size);
  SignalHeadersReceived(this, true, size);
  if (response().document && size <= kMaxReserve)
    response().document->Reserve(size);
  if (request().verb == HV_HEAD || !response().document)
    return HE_NONE;
  std::unique_ptr<char[]> buffer(new char[kCacheCopyBuffer]);
  size_t held = 0;
  const StreamResult result =
      Flow(stream.get(), buffer.get(), kCacheCopyBuffer, response().document.get(), &held);
  return result == SR_SUCCESS || result == SR_EOS ? HE_NONE : HE_STREAM;
}

bool HttpClient::PrepareValidate() {
  if (ValidatorStrength(response()) < RequiredStrength(request()))
    return false;
  std::string value;
  if (response().HasHeader(HH_ETAG, &value))
    request().SetHeader(HH_IF_NONE_MATCH, value);
  if (response().HasHeader(HH_LAST_MODIFIED, &value))
    request().SetHeader(HH_IF_MODIFIED_SINCE, value);
  response().clear(false);
  cache_state_ = CS_VALIDATING;
  return true;
}

HttpError HttpClient::CompleteValidate() {
  const HttpError error = ReadCacheHeaders(CacheId(), false);
  if (error != HE_NONE) {
    cache_state_ = CS_READY;
    return error;
  }
  response().scode = 200;
  response().message = "OK";
  return HE_NONE;
}

bool HttpClient::BeginCacheFile() {
  const std::string id = CacheId();
  if (!cache_->LockResource(id))
    return false;
  if (WriteCacheHeaders(id) != HE_NONE) {
    cache_->UnlockResource(id);
    cache_->DeleteResource(id);
    return false;
  }
  StreamInterface *body = cache_->WriteResource(id, 1);
  if (!body) {
    cache_->UnlockResource(id);
    cache_->DeleteResource(id);
    return false;
  }
  StreamInterface *document = response().document.release();
  response().document.reset(new StreamTap(document ? document : new NullStream(), body));
  had_document_ = document != nullptr;
  cache_state_ = CS_WRITING;
  cache_->UnlockResource(id); // completes when the body stream closes
  return true;
}

HttpError HttpClient::WriteCacheHeaders(const std::string &id) {
  std::unique_ptr<StreamInterface> stream(cache_->WriteResource(id, 0));
  if (!stream)
    return HE_CACHE;
  for (auto it = response().begin(); it != response().end(); ++it) {
    if (!HttpHeaderNameIsEndToEnd(it->first))
      continue;
    const std::string line = it->first + ": " + it->second + "\r\n";
    if (stream->WriteAll(line.data(), line.size(), nullptr, nullptr) != SR_SUCCESS)
      return HE_CACHE;
  }
  if (stream->WriteAll("\r\n", 2, nullptr, nullptr) != SR_SUCCESS)
    return HE_CACHE;
  return HE_NONE;
}

void HttpClient::CompleteCacheFile(HttpError error) {
  if (cache_state_ != CS_WRITING) {
    cache_state_ = CS_READY;
    return;
  }
  cache_state_ = CS_READY;
  auto *tap = static_cast<StreamTap *>(response().document.release());
  StreamInterface *document = tap->Detach();
  int tap_error = 0;
  // A cut-short body must not be served later as the whole resource.
  const bool failed = error != HE_NONE || tap->GetTapResult(&tap_error) != SR_SUCCESS;
  delete tap; // closes the body stream, which finishes the unlock
  if (had_document_)
    response().document.reset(document);
  else
    delete document;
  if (failed)
    cache_->DeleteResource(CacheId());
}

} // namespace talk_base
