// A lossy UDP path of our own for end-to-end tests over real sockets: listens on 127.0.0.1 at a
// free port and forwards to one server, each client through an upstream socket of its own, so
// the server's answers find their way back. Each datagram, either way, is dropped at random or
// held a uniform 0..max_delay_ms, and what the delays reorder arrives reordered. Forwards on a
// thread of its own; the other methods are for the test's thread.
#ifndef TESTING_LOSSY_UDP_FORWARDER_H_
#define TESTING_LOSSY_UDP_FORWARDER_H_

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talk_base {

class LossyUdpForwarder {
public:
  LossyUdpForwarder(const std::string &server_ip, uint16_t server_port, double loss,
                    int max_delay_ms, uint32_t seed);
  // Stops forwarding.
  ~LossyUdpForwarder();
  LossyUdpForwarder(const LossyUdpForwarder &) = delete;
  LossyUdpForwarder &operator=(const LossyUdpForwarder &) = delete;

  // Sees each datagram as it arrives, on the forwarding thread, before loss and delay: from a
  // client (`from_client`) or from the server to that client; false swallows it. Called with an
  // empty datagram every few ms as well, so that a tap can keep time. Set before Start.
  using Tap =
      std::function<bool(bool from_client, const sockaddr_in &client, const std::string &datagram)>;
  void SetTap(Tap tap) { tap_ = std::move(tap); }
  // Sends to a client as the server would, at once; for the tap, on the forwarding thread.
  void SendToClient(const sockaddr_in &client, const std::string &datagram);

  // False with a reason when no socket can be had.
  bool Start(std::string *reason);
  uint16_t port() const { return port_; }

  size_t forwarded() const { return forwarded_; }
  size_t dropped() const { return dropped_; }
  // The first datagrams forwarded either way (at most kKeptDatagrams), so that a test can look
  // at what went over the wire.
  std::vector<std::string> Kept() const;
  static constexpr size_t kKeptDatagrams = 20000;

private:
  void Run();
  void Keep(const std::string &datagram);

  sockaddr_in server_{};
  const double loss_;
  const int max_delay_ms_;
  const uint32_t seed_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> forwarded_{0};
  std::atomic<size_t> dropped_{0};
  mutable std::mutex kept_lock_;
  std::vector<std::string> kept_;
  Tap tap_;
  std::thread thread_;
};

} // namespace talk_base

#endif // TESTING_LOSSY_UDP_FORWARDER_H_
