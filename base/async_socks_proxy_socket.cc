#include "base/async_socks_proxy_socket.h"

#include <cstring>

#include "base/byte_buffer.h"
#include "base/secret_buffer.h"
#include "base/socket_error.h"

namespace talk_base {
namespace {

constexpr uint8_t kVersion = 5;
constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodPassword = 2;
constexpr uint8_t kPasswordVersion = 1;
constexpr uint8_t kCommandConnect = 1;
constexpr uint8_t kAddressIPv4 = 1;
constexpr uint8_t kAddressName = 3;
constexpr uint8_t kAddressIPv6 = 4;

} // namespace

AsyncSocksProxySocket::AsyncSocksProxySocket(AsyncSocket *socket, const SocketAddress &proxy,
                                             const std::string &username,
                                             const CryptString &password)
    : BufferedReadAdapter(socket), state_(SS_ERROR), proxy_(proxy), user_name_(username),
      password_(password) {}

int AsyncSocksProxySocket::Connect(const SocketAddress &address) {
  if (user_name_.size() > kMaxCredentialLength || password_.GetLength() > kMaxCredentialLength ||
      address.hostname().size() > kMaxCredentialLength) {
    SetError(kSocketErrorInvalid);
    return -1;
  }
  destination_ = address;
  state_ = SS_INIT;
  SetBuffering(true);
  return BufferedReadAdapter::Connect(proxy_);
}

SocketAddress AsyncSocksProxySocket::GetRemoteAddress() const { return destination_; }

int AsyncSocksProxySocket::Close() {
  state_ = SS_ERROR;
  destination_.Clear();
  return BufferedReadAdapter::Close();
}

Socket::ConnState AsyncSocksProxySocket::GetState() const {
  if (state_ < SS_TUNNEL)
    return CS_CONNECTING;
  return state_ == SS_TUNNEL ? CS_CONNECTED : CS_CLOSED;
}

void AsyncSocksProxySocket::OnConnectEvent(AsyncSocket *) { SendHello(); }

void AsyncSocksProxySocket::SendHello() {
  ByteBuffer request;
  request.WriteUInt8(kVersion);
  if (user_name_.empty()) {
    request.WriteUInt8(1);
    request.WriteUInt8(kMethodNone);
  } else {
    request.WriteUInt8(2);
    request.WriteUInt8(kMethodNone);
    request.WriteUInt8(kMethodPassword);
  }
  socket_->Send(request.Data(), request.Length());
  state_ = SS_HELLO;
}

void AsyncSocksProxySocket::SendAuth() {
  SecretBuffer pass(password_);
  SecretBuffer request;
  const char header[2] = {static_cast<char>(kPasswordVersion),
                          static_cast<char>(user_name_.size())};
  request.Append(header, 2);
  request.Append(user_name_);
  const char pass_length = static_cast<char>(pass.size());
  request.Append(&pass_length, 1);
  request.Append(pass.data(), pass.size());
  socket_->Send(request.data(), request.size());
  state_ = SS_AUTH;
}

void AsyncSocksProxySocket::SendConnect() {
  ByteBuffer request;
  request.WriteUInt8(kVersion);
  request.WriteUInt8(kCommandConnect);
  request.WriteUInt8(0);
  if (destination_.IsUnresolved()) {
    request.WriteUInt8(kAddressName);
    request.WriteUInt8(static_cast<uint8_t>(destination_.hostname().size()));
    request.WriteString(destination_.hostname());
  } else {
    request.WriteUInt8(kAddressIPv4);
    request.WriteUInt32(destination_.ip());
  }
  request.WriteUInt16(destination_.port());
  socket_->Send(request.Data(), request.Length());
  state_ = SS_CONNECT;
}

void AsyncSocksProxySocket::ProcessBufferedInput(char *data, size_t *length) {
  // Each reply is read whole or not at all: an incomplete one waits for more bytes.
  ByteBuffer reply(data, *length);
  const auto alive = lifetime_.Watch();

  if (state_ == SS_HELLO) {
    uint8_t version, method;
    if (!reply.ReadUInt8(&version) || !reply.ReadUInt8(&method))
      return;
    if (version != kVersion) {
      Error(0);
      return;
    }
    if (method == kMethodNone) {
      SendConnect();
    } else if (method == kMethodPassword && !user_name_.empty()) {
      SendAuth();
    } else {
      Error(0);
      return;
    }
  } else if (state_ == SS_AUTH) {
    uint8_t version, status;
    if (!reply.ReadUInt8(&version) || !reply.ReadUInt8(&status))
      return;
    if ((version != kPasswordVersion && version != kVersion) || status != 0) {
      Error(kSocketErrorAccess);
      return;
    }
    SendConnect();
  } else if (state_ == SS_CONNECT) {
    uint8_t version, code, reserved, type;
    if (!reply.ReadUInt8(&version) || !reply.ReadUInt8(&code) || !reply.ReadUInt8(&reserved) ||
        !reply.ReadUInt8(&type))
      return;
    if (version != kVersion || code != 0) {
      Error(0);
      return;
    }
    size_t address_length;
    if (type == kAddressIPv4) {
      address_length = 4;
    } else if (type == kAddressIPv6) {
      address_length = 16;
    } else if (type == kAddressName) {
      uint8_t name_length;
      if (!reply.ReadUInt8(&name_length))
        return;
      address_length = name_length;
    } else {
      Error(0);
      return;
    }
    uint16_t port;
    if (!reply.Consume(address_length) || !reply.ReadUInt16(&port))
      return;
    state_ = SS_TUNNEL;
  } else {
    return;
  }

  // The reply was complete: keep what follows it.
  const size_t left = reply.Length();
  memmove(data, reply.Data(), left);
  *length = left;
  if (state_ == SS_TUNNEL) {
    FinishHandshake();
    return;
  }
  if (left > 0 && *alive)
    ProcessBufferedInput(data, length);
}

void AsyncSocksProxySocket::Error(int error) {
  state_ = SS_ERROR;
  SetBuffering(false);
  Close();
  SetError(kSocketErrorAccess);
  SignalCloseEvent(this, error);
}

} // namespace talk_base
