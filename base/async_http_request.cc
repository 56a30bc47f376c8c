#include "base/async_http_request.h"

#include "base/thread.h"

namespace talk_base {

AsyncHttpRequest::AsyncHttpRequest(const std::string &user_agent)
    : port_(80), secure_(false), timeout_(30000),
      factory_(Thread::Current()->socketserver(), user_agent), pool_(&factory_),
      client_(user_agent, &pool_), state_(kIdle), done_(false) {
  client_.SignalRequestComplete.connect(this, &AsyncHttpRequest::OnRequestComplete);
}

AsyncHttpRequest::~AsyncHttpRequest() = default;

void AsyncHttpRequest::Start() {
  if (state_ != kIdle && state_ != kFinished)
    return;
  state_ = kRunning;
  done_ = false;
  factory_.SetProxy(proxy_);
  if (secure_)
    factory_.UseSSL(host_);
  if (port_ == 80 && (proxy_.type == ProxyKind::Https || proxy_.type == ProxyKind::Unknown))
    client_.set_proxy(proxy_);
  client_.set_redirect_action(HttpClient::REDIRECT_NEVER);
  client_.set_server(SocketAddress(host_, port_));
  Thread::Current()->PostDelayed(timeout_, this, kTimeoutMessageId);
  client_.start();
}

void AsyncHttpRequest::Release() {
  if (state_ == kRunning)
    state_ = kReleased;
  else if (state_ == kFinished || state_ == kIdle)
    Thread::Current()->Dispose(this);
}

void AsyncHttpRequest::Destroy() {
  if (state_ == kRunning || state_ == kReleased)
    state_ = kDestroyed;
  delete this;
}

void AsyncHttpRequest::OnRequestComplete(HttpClient *, HttpError) {
  Thread::Current()->Clear(this, kTimeoutMessageId);
  if (done_)
    return;
  ReportDone();
}

void AsyncHttpRequest::OnMessage(Message *message) {
  if (message->message_id != kTimeoutMessageId)
    return;
  client_.reset(); // a transfer in progress reports its cancellation from inside
  if (!done_)
    ReportDone();
}

void AsyncHttpRequest::ReportDone() {
  done_ = true;
  SignalWorkDone(this);
  // A request released (typically from inside the slot) goes once the emission is over.
  if (state_ == kReleased)
    Thread::Current()->Dispose(this);
  else if (state_ == kRunning)
    state_ = kFinished;
}

} // namespace talk_base
