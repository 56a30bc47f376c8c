// Sends ICMP echo requests for the path-MTU estimate of the physical sockets. Uses the
// unprivileged ICMP datagram socket; where the system does not allow it (see
// net.ipv4.ping_group_range) the object is not valid. Used on one thread at a time.
#ifndef BASE_ICMP_ECHO_H_
#define BASE_ICMP_ECHO_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talk_base {

class IcmpEcho {
public:
  enum PingResult {
    PING_FAIL = 0,
    PING_TOO_LARGE = 1, // needs fragmentation that was forbidden
    PING_TIMEOUT = 2,
    PING_SUCCESS = 3,
  };

  IcmpEcho();
  ~IcmpEcho();
  IcmpEcho(const IcmpEcho &) = delete;
  IcmpEcho &operator=(const IcmpEcho &) = delete;

  bool IsValid() const { return socket_ >= 0; }

  // One echo request of `data_size` payload bytes to `ip` (host byte order), waiting at most
  // `timeout_ms` for the answer.
  PingResult Ping(uint32_t ip, uint32_t data_size, uint32_t timeout_ms, uint8_t ttl,
                  bool allow_fragments);

  // Bytes of room for a reply to `data_size` payload bytes.
  static size_t ReplySize(uint32_t data_size);

private:
  PingResult AwaitReply(uint16_t sequence, uint32_t timeout_ms);

  int socket_;
  uint16_t next_sequence_;
  std::vector<uint8_t> request_; // echo header followed by the 'z' payload
  std::vector<uint8_t> reply_;
};

} // namespace talk_base

#endif // BASE_ICMP_ECHO_H_
