// An IPv4 address and port, optionally with the host name it came from (which may still await
// resolution) and an extra identifier. A plain value, used on any one thread at a time.
#ifndef BASE_SOCKET_ADDRESS_H_
#define BASE_SOCKET_ADDRESS_H_

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

namespace talk_base {

class SocketAddress {
public:
  SocketAddress();
  SocketAddress(const std::string &hostname, int port);
  SocketAddress(uint32_t ip, int port);

  void Clear();

  // The host name becomes `hostname` and ip its dotted-address value (0 for a name).
  void SetIP(const std::string &hostname);
  // Empties the host name: the address is now known only by its number.
  void SetResolvedIP(uint32_t ip);
  void SetPort(int port);
  void SetExtraId(int extra_id) { extra_id_ = extra_id; }

  // "host:port"; false without a colon, leaving the address unchanged.
  bool FromString(const std::string &text);
  bool FromSockAddr(const sockaddr_in &address);
  void ToSockAddr(sockaddr_in *address) const;

  const std::string &hostname() const { return hostname_; }
  uint32_t ip() const { return ip_; }
  uint16_t port() const { return port_; }
  int extra_id() const { return extra_id_; }

  std::string IPAsString() const;
  std::string PortAsString() const;
  std::string ToString() const;

  static std::string IPToString(uint32_t ip);
  static uint32_t StringToIP(const std::string &text);

  bool IsAny() const { return ip_ == 0; }
  bool IsComplete() const { return ip_ != 0 && port_ != 0; }
  bool IsNil() const { return hostname_.empty() && ip_ == 0 && port_ == 0; }
  bool IsUnresolved() const { return !hostname_.empty() && ip_ == 0; }
  bool IsLoopbackIP() const;
  bool IsPrivateIP() const;
  bool IsLocalIP() const;

  // Looks the host name up when there is one and ip is 0 or `force` is set; `*error` (when
  // given) receives 0 or the lookup's socket error. True when ip is non-zero afterwards.
  bool ResolveIP(bool force = false, int *error = nullptr);

  // This machine's host name, empty when the system cannot tell.
  static std::string GetHostname();
  // This machine's own IPv4 addresses: its interfaces' and those its host name resolves to.
  static std::vector<uint32_t> GetLocalIPs();

  // The extra identifier takes part in equality but not in ordering.
  bool operator==(const SocketAddress &other) const;
  bool operator!=(const SocketAddress &other) const { return !(*this == other); }
  bool operator<(const SocketAddress &other) const;

private:
  std::string hostname_;
  uint32_t ip_;
  uint16_t port_;
  int extra_id_;
};

} // namespace talk_base

#endif // BASE_SOCKET_ADDRESS_H_
