// A blocking UDP socket on 127.0.0.1 at a free port, for tests that talk to a peer process over
// real datagrams. One thread.
#ifndef TESTING_UDP_LOOPBACK_SOCKET_H_
#define TESTING_UDP_LOOPBACK_SOCKET_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talk_base {

class UdpLoopbackSocket {
public:
  UdpLoopbackSocket();
  ~UdpLoopbackSocket();
  UdpLoopbackSocket(const UdpLoopbackSocket &) = delete;
  UdpLoopbackSocket &operator=(const UdpLoopbackSocket &) = delete;

  uint16_t port() const { return port_; }
  void SendTo(uint16_t port, const uint8_t *data, size_t length);
  // One datagram, or empty after a 200 ms timeout.
  std::vector<uint8_t> Receive();

private:
  int fd_;
  uint16_t port_ = 0;
};

// A free UDP port (bound and released, so that a peer process binds it next).
uint16_t FreeUdpPort();

} // namespace talk_base

#endif // TESTING_UDP_LOOPBACK_SOCKET_H_
