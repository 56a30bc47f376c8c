#include "testing/lossy_udp_forwarder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

namespace talk_base {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxDatagram = 65536;

struct Held {
  Clock::time_point due;
  int from_fd;
  sockaddr_in to;
  std::string bytes;
  bool operator>(const Held &other) const { return due > other.due; }
};

struct AddressLess {
  bool operator()(const sockaddr_in &a, const sockaddr_in &b) const {
    return std::tie(a.sin_addr.s_addr, a.sin_port) < std::tie(b.sin_addr.s_addr, b.sin_port);
  }
};

} // namespace

LossyUdpForwarder::LossyUdpForwarder(const std::string &server_ip, uint16_t server_port,
                                     double loss, int max_delay_ms, uint32_t seed)
    : loss_(loss), max_delay_ms_(max_delay_ms), seed_(seed) {
  server_.sin_family = AF_INET;
  server_.sin_port = htons(server_port);
  inet_pton(AF_INET, server_ip.c_str(), &server_.sin_addr);
}

LossyUdpForwarder::~LossyUdpForwarder() {
  stop_ = true;
  if (thread_.joinable())
    thread_.join();
  if (listen_fd_ >= 0)
    close(listen_fd_);
}

bool LossyUdpForwarder::Start(std::string *reason) {
  listen_fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(local);
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr *>(&local), size) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr *>(&local), &size) != 0) {
    *reason = "no UDP socket on 127.0.0.1";
    return false;
  }
  port_ = ntohs(local.sin_port);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void LossyUdpForwarder::Run() {
  std::mt19937 random(seed_);
  std::uniform_real_distribution<double> chance(0, 1);
  std::uniform_int_distribution<int> delay(0, max_delay_ms_);
  std::map<sockaddr_in, int, AddressLess> upstream_of; // client -> its socket toward the server
  std::map<int, sockaddr_in> client_of;                // that socket -> the client
  std::priority_queue<Held, std::vector<Held>, std::greater<Held>> held;
  std::string buffer(kMaxDatagram, '\0');
  while (!stop_) {
    std::vector<pollfd> fds = {{listen_fd_, POLLIN, 0}};
    for (const auto &entry : client_of)
      fds.push_back({entry.first, POLLIN, 0});
    int timeout_ms = 10;
    if (!held.empty()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(held.top().due - Clock::now());
      timeout_ms = std::max(0, std::min<int>(timeout_ms, static_cast<int>(left.count())));
    }
    poll(fds.data(), fds.size(), timeout_ms);
    if (tap_)
      tap_(false, sockaddr_in{}, std::string());
    for (const pollfd &entry : fds) {
      if (!(entry.revents & POLLIN))
        continue;
      sockaddr_in from{};
      socklen_t size = sizeof(from);
      const ssize_t got = recvfrom(entry.fd, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr *>(&from), &size);
      if (got < 0)
        continue;
      Held datagram{Clock::now() + std::chrono::milliseconds(delay(random)),
                    listen_fd_,
                    {},
                    buffer.substr(0, static_cast<size_t>(got))};
      if (entry.fd == listen_fd_) {
        auto found = upstream_of.find(from);
        if (found == upstream_of.end()) {
          const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
          if (fd < 0)
            continue;
          found = upstream_of.emplace(from, fd).first;
          client_of.emplace(fd, from);
        }
        datagram.from_fd = found->second;
        datagram.to = server_;
      } else {
        datagram.to = client_of[entry.fd];
      }
      if (tap_ && !tap_(entry.fd == listen_fd_, entry.fd == listen_fd_ ? from : datagram.to,
                        datagram.bytes))
        continue;
      if (chance(random) < loss_) {
        ++dropped_;
        continue;
      }
      held.push(std::move(datagram));
    }
    while (!held.empty() && held.top().due <= Clock::now()) {
      const Held &next = held.top();
      // Kept and counted before it leaves, so that whoever receives it sees the count.
      Keep(next.bytes);
      ++forwarded_;
      sendto(next.from_fd, next.bytes.data(), next.bytes.size(), 0,
             reinterpret_cast<const sockaddr *>(&next.to), sizeof(next.to));
      held.pop();
    }
  }
  for (const auto &entry : client_of)
    close(entry.first);
}

void LossyUdpForwarder::SendToClient(const sockaddr_in &client, const std::string &datagram) {
  Keep(datagram);
  sendto(listen_fd_, datagram.data(), datagram.size(), 0,
         reinterpret_cast<const sockaddr *>(&client), sizeof(client));
}

void LossyUdpForwarder::Keep(const std::string &datagram) {
  std::lock_guard<std::mutex> hold(kept_lock_);
  if (kept_.size() < kKeptDatagrams)
    kept_.push_back(datagram);
}

std::vector<std::string> LossyUdpForwarder::Kept() const {
  std::lock_guard<std::mutex> hold(kept_lock_);
  return kept_;
}

} // namespace talk_base
