#include "base/auto_detect_proxy.h"

#include "base/proxy_detect.h"
#include "base/socket_factory.h"
#include "base/url.h"

namespace talk_base {
namespace {

const ProxyKind kProbeOrder[] = {ProxyKind::Https, ProxyKind::Socks5, ProxyKind::Unknown};
constexpr size_t kProbeCount = 2; // the last entry marks the end

} // namespace

AutoDetectProxy::AutoDetectProxy(const std::string &user_agent)
    : user_agent_(user_agent), next_probe_(0), probing_done_(false) {}

AutoDetectProxy::~AutoDetectProxy() = default;

void AutoDetectProxy::DoWork() {
  if (!server_url_.empty())
    DetectProxySettings(user_agent_.c_str(), server_url_.c_str(), proxy_);
  const Url host_url(proxy_.address.IPAsString());
  if (!host_url.host().empty()) {
    const int port = proxy_.address.port();
    proxy_.address.SetIP(host_url.host());
    proxy_.address.SetPort(port);
  }
  if (proxy_.type != ProxyKind::Unknown)
    return;
  NextProbe();
  Thread *worker = Thread::Current();
  while (!probing_done_ && !IsWorkerQuitting())
    worker->ProcessMessages(100);
  worker->Clear(this, kTimeoutMessageId);
  probe_socket_.reset();
}

void AutoDetectProxy::OnMessage(Message *message) {
  if (message->message_id == kTimeoutMessageId) {
    ++next_probe_;
    NextProbe();
    return;
  }
  SignalThread::OnMessage(message);
}

void AutoDetectProxy::NextProbe() {
  Thread *worker = Thread::Current();
  worker->Clear(this, kTimeoutMessageId);
  if (next_probe_ >= kProbeCount) {
    if (probe_socket_)
      probe_socket_->Close();
    proxy_.type = ProxyKind::Unknown;
    probing_done_ = true;
    return;
  }
  if (probe_socket_) {
    probe_socket_->Close();
    worker->Dispose(probe_socket_.release());
  }
  AsyncSocket *socket = worker->socketserver()->CreateAsyncSocket(SocketFactory::kStream);
  if (!socket) {
    probing_done_ = true;
    return;
  }
  probe_socket_.reset(socket);
  socket->SignalConnectEvent.connect(this, &AutoDetectProxy::OnConnectEvent);
  socket->SignalReadEvent.connect(this, &AutoDetectProxy::OnReadEvent);
  socket->SignalCloseEvent.connect(this, &AutoDetectProxy::OnCloseEvent);
  socket->Connect(proxy_.address);
  worker->PostDelayed(kProbeTimeoutMs, this, kTimeoutMessageId);
}

void AutoDetectProxy::Complete(ProxyKind kind) {
  Thread::Current()->Clear(this, kTimeoutMessageId);
  probe_socket_->Close();
  proxy_.type = kind;
  probing_done_ = true;
}

void AutoDetectProxy::OnConnectEvent(AsyncSocket *socket) {
  if (kProbeOrder[next_probe_] == ProxyKind::Https) {
    const std::string host = kProbeHost;
    const std::string probe = "CONNECT " + host + ":443 HTTP/1.0\r\nUser-Agent: " + user_agent_ +
                              "\r\nHost: " + host +
                              "\r\nContent-Length: 0\r\nProxy-Connection: Keep-Alive\r\n\r\n";
    socket->Send(probe.data(), probe.size());
  } else {
    const char greeting[] = {5, 1, 0};
    socket->Send(greeting, sizeof(greeting));
  }
}

void AutoDetectProxy::OnReadEvent(AsyncSocket *socket) {
  char data[257];
  const int length = socket->Recv(data, 256);
  if (length < 0)
    return;
  if (length >= 2 && data[0] == 5) {
    Complete(ProxyKind::Socks5);
  } else if (kProbeOrder[next_probe_] == ProxyKind::Https && length >= 5 &&
             std::string(data, 5) == "HTTP/") {
    Complete(ProxyKind::Https);
  } else {
    ++next_probe_;
    NextProbe();
  }
}

void AutoDetectProxy::OnCloseEvent(AsyncSocket *, int) {
  ++next_probe_;
  NextProbe();
}

} // namespace talk_base
