#include "testing/udp_loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talk_base {

UdpLoopbackSocket::UdpLoopbackSocket() {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
  port_ = ntohs(address.sin_port);
  timeval timeout = {0, 200000};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  int buffer = 4 << 20;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
}

UdpLoopbackSocket::~UdpLoopbackSocket() { close(fd_); }

void UdpLoopbackSocket::SendTo(uint16_t port, const uint8_t *data, size_t length) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  sendto(fd_, data, length, 0, reinterpret_cast<sockaddr *>(&address), sizeof(address));
}

std::vector<uint8_t> UdpLoopbackSocket::Receive() {
  std::vector<uint8_t> buffer(65536);
  const ssize_t got = recv(fd_, buffer.data(), buffer.size(), 0);
  buffer.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return buffer;
}

uint16_t FreeUdpPort() { return UdpLoopbackSocket().port(); }

} // namespace talk_base
