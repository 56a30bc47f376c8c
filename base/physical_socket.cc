#include "base/physical_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/async_resolver.h"
#include "base/dispatcher.h"
#include "base/icmp_echo.h"
#include "base/physical_socket_server.h"
#include "base/socket_error.h"
#include "base/socket_factory.h"
#include "base/thread.h"

namespace talk_base {
namespace {

// Packet sizes to probe for the path MTU, largest first.
constexpr uint16_t kPacketPlateaus[] = {65535, 32000, 17914, 8166, 4352,
                                        2002,  1492,  1006,  508,  296};
constexpr uint16_t kIpAndIcmpHeaderSize = 28;

bool IsDatagram(int fd) {
  int type = 0;
  socklen_t length = sizeof(type);
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
}

// The system level and name behind one of our options; false for an unknown option.
bool TranslateOption(Socket::Option option, int *level, int *name) {
  switch (option) {
  case Socket::OPT_DONTFRAGMENT:
    *level = IPPROTO_IP;
    *name = IP_MTU_DISCOVER;
    return true;
  case Socket::OPT_RCVBUF:
    *level = SOL_SOCKET;
    *name = SO_RCVBUF;
    return true;
  case Socket::OPT_SNDBUF:
    *level = SOL_SOCKET;
    *name = SO_SNDBUF;
    return true;
  case Socket::OPT_NODELAY:
    *level = IPPROTO_TCP;
    *name = TCP_NODELAY;
    return true;
  }
  return false;
}

SocketAddress AddressFrom(int result, const sockaddr_in &address) {
  SocketAddress out;
  if (result == 0)
    out.FromSockAddr(address);
  return out;
}

} // namespace

PhysicalSocket::PhysicalSocket(PhysicalSocketServer *server, int fd)
    : server_(server), fd_(fd), enabled_events_(0), datagram_(false), error_(0),
      state_(fd >= 0 ? CS_CONNECTED : CS_CLOSED), resolver_(nullptr) {
  if (fd_ >= 0) {
    enabled_events_ = DE_READ | DE_WRITE;
    datagram_ = IsDatagram(fd_);
  }
}

PhysicalSocket::~PhysicalSocket() { PhysicalSocket::Close(); }

void PhysicalSocket::UpdateLastError(int result) {
  error_ = result < 0 ? SocketErrorFromErrno(errno) : 0;
}

bool PhysicalSocket::Create(int type) {
  Close();
  const int system_type = type == SocketFactory::kDatagram ? SOCK_DGRAM : SOCK_STREAM;
  fd_ = socket(AF_INET, system_type | SOCK_CLOEXEC, 0);
  UpdateLastError(fd_);
  datagram_ = type == SocketFactory::kDatagram;
  if (datagram_)
    enabled_events_ = DE_READ | DE_WRITE;
  return fd_ >= 0;
}

SocketAddress PhysicalSocket::GetLocalAddress() const {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  const int result = getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
  return AddressFrom(result, address);
}

SocketAddress PhysicalSocket::GetRemoteAddress() const {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  const int result = getpeername(fd_, reinterpret_cast<sockaddr *>(&address), &length);
  return AddressFrom(result, address);
}

int PhysicalSocket::Bind(const SocketAddress &address) {
  sockaddr_in system_address;
  address.ToSockAddr(&system_address);
  const int result =
      bind(fd_, reinterpret_cast<const sockaddr *>(&system_address), sizeof(system_address));
  UpdateLastError(result);
  return result;
}

int PhysicalSocket::Connect(const SocketAddress &address) {
  if (fd_ < 0 && !Create(SocketFactory::kStream))
    return -1;
  if (!address.IsUnresolved())
    return DoConnect(address);
  if (state_ != CS_CLOSED) {
    error_ = kSocketErrorAlready;
    return -1;
  }
  if (!Thread::Current()) {
    // Nothing could carry the answer back: fail now rather than wait forever.
    error_ = kSocketErrorHostNotFound;
    return -1;
  }
  resolver_ = new AsyncResolver();
  resolver_->SignalWorkDone.connect(this, &PhysicalSocket::OnResolveResult);
  resolver_->set_address(address);
  resolver_->Start();
  state_ = CS_CONNECTING;
  return 0;
}

void PhysicalSocket::OnResolveResult(SignalThread *thread) {
  if (thread != resolver_)
    return;
  // Let go first: the resolver stays alive until its report is over.
  AsyncResolver *resolver = resolver_;
  resolver_ = nullptr;
  resolver->Destroy(false);
  int error = resolver->error();
  if (error == 0) {
    // A failed connect keeps its own error, which the close event carries.
    if (DoConnect(resolver->address()) != 0) {
      error = error_;
      state_ = CS_CLOSED;
    }
  } else {
    Close();
  }
  if (error != 0) {
    error_ = error;
    SignalCloseEvent(this, error);
  }
}

int PhysicalSocket::DoConnect(const SocketAddress &address) {
  sockaddr_in system_address;
  address.ToSockAddr(&system_address);
  const int result =
      connect(fd_, reinterpret_cast<const sockaddr *>(&system_address), sizeof(system_address));
  UpdateLastError(result);
  if (result == 0) {
    state_ = CS_CONNECTED;
  } else if (IsBlockingError(error_)) {
    state_ = CS_CONNECTING;
    enabled_events_ |= DE_CONNECT;
  } else {
    return -1;
  }
  enabled_events_ |= DE_READ | DE_WRITE;
  return 0;
}

int PhysicalSocket::Send(const void *data, size_t length) {
  const int result = static_cast<int>(send(fd_, data, length, MSG_NOSIGNAL));
  UpdateLastError(result);
  if (result < 0 && IsBlockingError(error_))
    enabled_events_ |= DE_WRITE;
  return result;
}

int PhysicalSocket::SendTo(const void *data, size_t length, const SocketAddress &address) {
  sockaddr_in system_address;
  address.ToSockAddr(&system_address);
  const int result = static_cast<int>(sendto(fd_, data, length, MSG_NOSIGNAL,
                                             reinterpret_cast<const sockaddr *>(&system_address),
                                             sizeof(system_address)));
  UpdateLastError(result);
  if (result < 0 && IsBlockingError(error_))
    enabled_events_ |= DE_WRITE;
  return result;
}

int PhysicalSocket::Recv(void *buffer, size_t length) {
  const int result = static_cast<int>(recv(fd_, buffer, length, 0));
  UpdateLastError(result);
  if (result == 0 && length != 0 && !datagram_) {
    // The peer closed: report it through the close event, after the data already read.
    enabled_events_ |= DE_READ;
    error_ = kSocketErrorWouldBlock;
    return -1;
  }
  if (result >= 0 || datagram_ || IsBlockingError(error_))
    enabled_events_ |= DE_READ;
  return result;
}

int PhysicalSocket::RecvFrom(void *buffer, size_t length, SocketAddress *address) {
  sockaddr_in system_address{};
  socklen_t address_length = sizeof(system_address);
  const int result = static_cast<int>(recvfrom(
      fd_, buffer, length, 0, reinterpret_cast<sockaddr *>(&system_address), &address_length));
  UpdateLastError(result);
  if (result >= 0 && address)
    address->FromSockAddr(system_address);
  if (result >= 0 || datagram_ || IsBlockingError(error_))
    enabled_events_ |= DE_READ;
  return result;
}

int PhysicalSocket::Listen(int backlog) {
  const int result = listen(fd_, backlog);
  UpdateLastError(result);
  if (result == 0) {
    state_ = CS_CONNECTING;
    enabled_events_ |= DE_ACCEPT;
  }
  return result;
}

AsyncSocket *PhysicalSocket::Accept(SocketAddress *address) {
  sockaddr_in system_address{};
  socklen_t address_length = sizeof(system_address);
  const int fd =
      accept4(fd_, reinterpret_cast<sockaddr *>(&system_address), &address_length, SOCK_CLOEXEC);
  UpdateLastError(fd);
  // A connection can vanish between readiness and accept: waiting for the next one goes on.
  if (fd >= 0 || IsBlockingError(error_))
    enabled_events_ |= DE_ACCEPT;
  if (fd < 0)
    return nullptr;
  if (address)
    address->FromSockAddr(system_address);
  return server_->WrapSocket(fd);
}

int PhysicalSocket::Close() {
  if (resolver_) {
    resolver_->Destroy(false);
    resolver_ = nullptr;
  }
  if (fd_ < 0)
    return 0;
  const int result = close(fd_);
  UpdateLastError(result);
  fd_ = -1;
  state_ = CS_CLOSED;
  enabled_events_ = 0;
  return result;
}

int PhysicalSocket::EstimateMTU(uint16_t *mtu) {
  const SocketAddress remote = GetRemoteAddress();
  if (remote.IsAny()) {
    error_ = kSocketErrorNotConnected;
    return -1;
  }
  IcmpEcho pinger;
  if (!pinger.IsValid()) {
    error_ = kSocketErrorInvalidArgument;
    return -1;
  }
  for (uint16_t plateau : kPacketPlateaus) {
    const IcmpEcho::PingResult result =
        pinger.Ping(remote.ip(), plateau - kIpAndIcmpHeaderSize, 0, 1, false);
    if (result == IcmpEcho::PING_FAIL) {
      error_ = kSocketErrorInvalidArgument;
      return -1;
    }
    if (result != IcmpEcho::PING_TOO_LARGE) {
      *mtu = plateau;
      return 0;
    }
  }
  return -1;
}

int PhysicalSocket::GetOption(Option option, int *value) {
  int level, name;
  if (!TranslateOption(option, &level, &name))
    return -1;
  int system_value = 0;
  socklen_t length = sizeof(system_value);
  const int result = getsockopt(fd_, level, name, &system_value, &length);
  UpdateLastError(result);
  if (result == 0)
    *value = option == OPT_DONTFRAGMENT ? system_value == IP_PMTUDISC_DO : system_value;
  return result;
}

int PhysicalSocket::SetOption(Option option, int value) {
  int level, name;
  if (!TranslateOption(option, &level, &name))
    return -1;
  if (option == OPT_DONTFRAGMENT)
    value = value ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
  const int result = setsockopt(fd_, level, name, &value, sizeof(value));
  UpdateLastError(result);
  return result;
}

} // namespace talk_base
