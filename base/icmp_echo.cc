#include "base/icmp_echo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/byte_order.h"

namespace talk_base {
namespace {

constexpr size_t kEchoHeaderSize = 8;
constexpr size_t kMinReplySize = 48;
constexpr size_t kReplyOverhead = 40;
constexpr uint8_t kPayloadByte = 'z';

} // namespace

IcmpEcho::IcmpEcho()
    : socket_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)), next_sequence_(0),
      request_(kEchoHeaderSize), reply_(kMinReplySize) {}

IcmpEcho::~IcmpEcho() {
  if (socket_ >= 0) {
    close(socket_);
  }
}

size_t IcmpEcho::ReplySize(uint32_t data_size) {
  return std::max<size_t>(kMinReplySize, size_t{data_size} + kReplyOverhead);
}

IcmpEcho::PingResult IcmpEcho::Ping(uint32_t ip, uint32_t data_size, uint32_t timeout_ms,
                                    uint8_t ttl, bool allow_fragments) {
  if (!IsValid()) {
    return PING_FAIL;
  }
  int ttl_value = ttl;
  int discovery = allow_fragments ? IP_PMTUDISC_DONT : IP_PMTUDISC_DO;
  if (setsockopt(socket_, IPPROTO_IP, IP_TTL, &ttl_value, sizeof(ttl_value)) != 0 ||
      setsockopt(socket_, IPPROTO_IP, IP_MTU_DISCOVER, &discovery, sizeof(discovery)) != 0) {
    return PING_FAIL;
  }
  if (request_.size() < kEchoHeaderSize + data_size) {
    request_.resize(kEchoHeaderSize + data_size, kPayloadByte);
  }
  if (reply_.size() < ReplySize(data_size)) {
    reply_.resize(ReplySize(data_size));
  }
  uint16_t sequence = next_sequence_++;
  // The kernel fills in the identifier and the checksum of a datagram echo socket.
  std::fill(request_.begin(), request_.begin() + kEchoHeaderSize, 0);
  request_[0] = ICMP_ECHO;
  webrtc::StoreBigEndian16(&request_[6], sequence);

  sockaddr_in destination = {};
  destination.sin_family = AF_INET;
  destination.sin_addr.s_addr = htonl(ip);
  ssize_t sent = sendto(socket_, request_.data(), kEchoHeaderSize + data_size, 0,
                        reinterpret_cast<const sockaddr *>(&destination), sizeof(destination));
  if (sent < 0) {
    return errno == EMSGSIZE ? PING_TOO_LARGE : PING_FAIL;
  }
  return AwaitReply(sequence, timeout_ms);
}

IcmpEcho::PingResult IcmpEcho::AwaitReply(uint16_t sequence, uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry = {socket_, POLLIN, 0};
    int ready = poll(&entry, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (ready < 0 && errno != EINTR) {
      return PING_FAIL;
    }
    if (ready > 0) {
      ssize_t received = recv(socket_, reply_.data(), reply_.size(), MSG_DONTWAIT);
      if (received >= static_cast<ssize_t>(kEchoHeaderSize) && reply_[0] == ICMP_ECHOREPLY &&
          webrtc::LoadBigEndian16(&reply_[6]) == sequence) {
        return PING_SUCCESS;
      }
      if (received < 0 && errno != EAGAIN && errno != EINTR) {
        return PING_FAIL;
      }
    }
    if (Clock::now() >= deadline) {
      return PING_TIMEOUT;
    }
  }
}

} // namespace talk_base
