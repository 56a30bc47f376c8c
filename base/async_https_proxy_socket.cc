#include "base/async_https_proxy_socket.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/socket_error.h"

namespace talk_base {
namespace {

constexpr char kAuthenticateHeader[] = "Proxy-Authenticate:";
constexpr size_t kAuthenticateHeaderLength = sizeof(kAuthenticateHeader) - 1;
constexpr char kContentLengthHeader[] = "Content-Length:";
constexpr char kKeepAliveHeader[] = "Proxy-Connection: Keep-Alive";

// Shown once per process (proxy sockets live on several threads): the user on the target is
// asked to report the proxy's schemes.
std::atomic<bool> proxy_notice_shown(false);

void ShowIncompatibleProxyNotice(const std::string &mechanisms) {
  if (proxy_notice_shown.exchange(true))
    return;
  fprintf(stderr,
          "Oops! The connection failed because of an incompatibility with your proxy. Please "
          "report the following through the issue form of the messenger's support site: %s\n",
          mechanisms.c_str());
}

bool StartsWithNoCase(const char *line, const char *prefix) {
  return strncasecmp(line, prefix, strlen(prefix)) == 0;
}

} // namespace

AsyncHttpsProxySocket::AsyncHttpsProxySocket(AsyncSocket *socket, const std::string &user_agent,
                                             const SocketAddress &proxy,
                                             const std::string &username,
                                             const CryptString &password)
    : BufferedReadAdapter(socket), proxy_(proxy), user_agent_(user_agent), user_name_(username),
      password_(password), force_connect_(false), content_length_(0), deferred_error_(0),
      expect_close_(true), state_(PS_ERROR), connect_generation_(0) {}

AsyncHttpsProxySocket::~AsyncHttpsProxySocket() = default;

bool AsyncHttpsProxySocket::ShouldIssueConnect() const {
  return force_connect_ || destination_.port() != 80;
}

int AsyncHttpsProxySocket::Connect(const SocketAddress &address) {
  destination_ = address;
  state_ = PS_INIT;
  ++connect_generation_;
  if (ShouldIssueConnect())
    SetBuffering(true);
  return BufferedReadAdapter::Connect(proxy_);
}

SocketAddress AsyncHttpsProxySocket::GetRemoteAddress() const { return destination_; }

int AsyncHttpsProxySocket::Close() {
  headers_.clear();
  state_ = PS_ERROR;
  destination_.Clear();
  auth_context_.reset();
  return BufferedReadAdapter::Close();
}

Socket::ConnState AsyncHttpsProxySocket::GetState() const {
  if (state_ < PS_TUNNEL)
    return CS_CONNECTING;
  return state_ == PS_TUNNEL ? CS_CONNECTED : CS_CLOSED;
}

void AsyncHttpsProxySocket::OnConnectEvent(AsyncSocket *) {
  if (!ShouldIssueConnect()) {
    state_ = PS_TUNNEL;
    SignalConnectEvent(this);
    return;
  }
  SendRequest();
}

void AsyncHttpsProxySocket::OnCloseEvent(AsyncSocket *socket, int error) {
  if (state_ == PS_WAIT_CLOSE && error == 0) {
    state_ = PS_ERROR;
    Connect(destination_);
    return;
  }
  BufferedReadAdapter::OnCloseEvent(socket, error);
}

void AsyncHttpsProxySocket::SendRequest() {
  std::string request = "CONNECT " + destination_.ToString() + " HTTP/1.0\r\n";
  request += "User-Agent: " + user_agent_ + "\r\n";
  request += "Host: " + destination_.IPAsString() + "\r\n";
  request += "Content-Length: 0\r\n";
  request += "Proxy-Connection: Keep-Alive\r\n";
  request += headers_;
  request += "\r\n";
  socket_->Send(request.data(), request.size());
  // The request may carry an authorization line; overwrite it before it is freed.
  for (char &c : request)
    c = 0;
  for (char &c : headers_)
    c = 0;
  state_ = PS_LEADER;
  expect_close_ = true;
  content_length_ = 0;
  headers_.clear();
}

void AsyncHttpsProxySocket::ProcessBufferedInput(char *data, size_t *length) {
  const auto alive = lifetime_.Watch();
  const unsigned int generation = connect_generation_;
  size_t start = 0;
  size_t pos = 0;
  while (state_ < PS_TUNNEL && pos < *length) {
    if (state_ == PS_SKIP_BODY) {
      const uint64_t left = *length - pos;
      const size_t consume = static_cast<size_t>(left < content_length_ ? left : content_length_);
      pos += consume;
      start = pos;
      content_length_ -= consume;
      if (content_length_ == 0)
        EndResponse();
    } else {
      if (data[pos++] != '\n')
        continue;
      size_t line_length = pos - start - 1;
      if (line_length > 0 && data[start + line_length - 1] == '\r')
        --line_length;
      data[start + line_length] = '\0';
      ProcessLine(data + start, line_length);
      start = pos;
    }
    if (!*alive)
      return;
    if (generation != connect_generation_ || state_ == PS_ERROR) {
      *length = 0; // failed, or reconnecting: the old connection's bytes are void
      return;
    }
  }

  *length -= start;
  if (start > 0 && *length > 0)
    memmove(data, data + start, *length);

  if (state_ == PS_TUNNEL)
    FinishHandshake();
  else if (*length >= kBufferSize)
    Error(0); // a line longer than the buffer: not an HTTP proxy's answer
}

void AsyncHttpsProxySocket::ProcessLine(char *line, size_t length) {
  if (length == 0) {
    if (state_ == PS_TUNNEL_HEADERS) {
      state_ = PS_TUNNEL;
    } else if (state_ == PS_ERROR_HEADERS) {
      Error(deferred_error_);
    } else if (state_ == PS_SKIP_HEADERS) {
      if (content_length_ != 0)
        state_ = PS_SKIP_BODY;
      else
        EndResponse();
    } else {
      if (!unknown_mechanisms_.empty())
        ShowIncompatibleProxyNotice(unknown_mechanisms_);
      Error(0);
    }
    return;
  }

  if (state_ == PS_LEADER) {
    unsigned int code;
    if (sscanf(line, "HTTP/%*u.%*u %u", &code) != 1) {
      Error(0);
      return;
    }
    if (code == 200) {
      state_ = PS_TUNNEL_HEADERS;
    } else if (code == 407) {
      state_ = PS_AUTHENTICATE;
    } else {
      deferred_error_ = 0;
      state_ = PS_ERROR_HEADERS;
    }
    return;
  }

  if (state_ == PS_AUTHENTICATE && StartsWithNoCase(line, kAuthenticateHeader)) {
    std::string response, scheme;
    HttpAuthContext *context = auth_context_.release();
    const AuthChallengeResult result = AnswerAuthChallenge(
        line + kAuthenticateHeaderLength, length - kAuthenticateHeaderLength, proxy_, "CONNECT",
        "/", user_name_, password_, context, response, scheme);
    auth_context_.reset(context);
    switch (result) {
    case ACR_RESPONSE:
      headers_ = "Proxy-Authorization: " + response + "\r\n";
      state_ = PS_SKIP_HEADERS;
      unknown_mechanisms_.clear();
      break;
    case ACR_IGNORE:
      if (!unknown_mechanisms_.empty())
        unknown_mechanisms_ += ", ";
      unknown_mechanisms_ += scheme;
      break;
    case ACR_CREDENTIALS:
      deferred_error_ = kSocketErrorAccess;
      state_ = PS_ERROR_HEADERS;
      unknown_mechanisms_.clear();
      break;
    case ACR_ERROR:
      deferred_error_ = 0;
      state_ = PS_ERROR_HEADERS;
      unknown_mechanisms_.clear();
      break;
    }
    for (char &c : response)
      c = 0;
    return;
  }

  if (StartsWithNoCase(line, kContentLengthHeader)) {
    content_length_ =
        static_cast<uint32_t>(strtoul(line + sizeof(kContentLengthHeader) - 1, nullptr, 0));
  } else if (StartsWithNoCase(line, kKeepAliveHeader)) {
    expect_close_ = false;
  }
}

void AsyncHttpsProxySocket::EndResponse() {
  if (!expect_close_) {
    SendRequest();
    return;
  }
  state_ = PS_WAIT_CLOSE;
  socket_->Close();
  OnCloseEvent(this, 0);
}

void AsyncHttpsProxySocket::Error(int error) {
  SetBuffering(false);
  Close();
  SetError(error);
  SignalCloseEvent(this, error);
}

} // namespace talk_base
