/*
 * Stores, parses, prints, compares and resolves IPv4 endpoints. The ip is kept in host byte order
 * and swapped only where a sockaddr_in is read or written. An ip of 0 means that no number is
 * known, and then the host name decides comparisons and the loopback and local checks; once there
 * is a number, the name no longer counts in them.
 */
#include "base/socket_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/host_entry.h"

namespace talk_base {

SocketAddress::SocketAddress() : ip_(0), port_(0), extra_id_(-1) {}

SocketAddress::SocketAddress(const std::string &hostname, int port) : SocketAddress() {
  SetIP(hostname);
  SetPort(port);
}

SocketAddress::SocketAddress(uint32_t ip, int port) : SocketAddress() {
  ip_ = ip;
  SetPort(port);
}

void SocketAddress::Clear() { *this = SocketAddress(); }

void SocketAddress::SetIP(const std::string &hostname) {
  hostname_ = hostname;
  ip_ = StringToIP(hostname);
}

void SocketAddress::SetResolvedIP(uint32_t ip) {
  hostname_.clear();
  ip_ = ip;
}

// Keeps the low 16 bits: 70000 becomes 4464.
void SocketAddress::SetPort(int port) { port_ = static_cast<uint16_t>(port); }

bool SocketAddress::FromString(const std::string &text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) {
    return false;
  }
  uint32_t port = 0;
  // Stops at the first character that is not a digit, so "host:80abc" gives 80 and "host:" gives
  // 0.
  for (size_t i = colon + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    port = port * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  // Overflow of the 32-bit sum is harmless to this result, as the low 16 bits stay right; 65537
  // gives 1.
  SetPort(static_cast<int>(port & 0xFFFF));
  SetIP(text.substr(0, colon));
  return true;
}

bool SocketAddress::FromSockAddr(const sockaddr_in &address) {
  if (address.sin_family != AF_INET) {
    return false;
  }
  // An old name would no longer belong to the new number. The extra identifier is left as it was.
  hostname_.clear();
  ip_ = ntohl(address.sin_addr.s_addr);
  port_ = ntohs(address.sin_port);
  return true;
}

void SocketAddress::ToSockAddr(sockaddr_in *address) const {
  std::memset(address, 0, sizeof(*address));
  address->sin_family = AF_INET;
  address->sin_port = htons(port_);
  address->sin_addr.s_addr = htonl(ip_);
}

std::string SocketAddress::IPAsString() const {
  // A name wins over the number even after it was resolved; with neither, the text is 0.0.0.0.
  return hostname_.empty() ? IPToString(ip_) : hostname_;
}

std::string SocketAddress::PortAsString() const { return std::to_string(port_); }

std::string SocketAddress::ToString() const { return IPAsString() + ":" + PortAsString(); }

std::string SocketAddress::IPToString(uint32_t ip) {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
         std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

uint32_t SocketAddress::StringToIP(const std::string &text) {
  in_addr address = {};
  if (inet_aton(text.c_str(), &address) == 0) {
    return 0;
  }
  return ntohl(address.s_addr);
}

bool SocketAddress::IsLoopbackIP() const {
  if (ip_ != 0) {
    return (ip_ >> 24) == 127;
  }
  return strcasecmp(hostname_.c_str(), "localhost") == 0;
}

bool SocketAddress::IsPrivateIP() const {
  return (ip_ >> 24) == 127 || (ip_ >> 24) == 10 || (ip_ >> 20) == 0xAC1 || (ip_ >> 16) == 0xC0A8 ||
         (ip_ >> 16) == 0xA9FE;
}

bool SocketAddress::IsLocalIP() const {
  if (IsLoopbackIP()) {
    return true;
  }
  if (ip_ != 0) {
    // The list is built anew on each call, including a host name lookup, so this can block.
    std::vector<uint32_t> local_ips = GetLocalIPs();
    return std::find(local_ips.begin(), local_ips.end(), ip_) != local_ips.end();
  }
  // GetHostname returns an empty string on failure; without the first check an empty address would
  // match it.
  return !hostname_.empty() && strcasecmp(hostname_.c_str(), GetHostname().c_str()) == 0;
}

bool SocketAddress::ResolveIP(bool force, int *error) {
  if (!hostname_.empty() && (force || ip_ == 0)) {
    int lookup_error = 0;
    std::unique_ptr<HostEntry> entry = SafeGetHostByName(hostname_.c_str(), &lookup_error);
    if (entry != nullptr) {
      ip_ = entry->addresses.front();
    }
    if (error != nullptr) {
      *error = lookup_error;
    }
  }
  // A failed forced lookup keeps the earlier ip, so true does not prove that the lookup worked;
  // the error tells.
  return ip_ != 0;
}

std::string SocketAddress::GetHostname() {
  // Zeroed and passed one byte short, so the name is terminated even if it was cut off.
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) {
    return std::string();
  }
  return name;
}

std::vector<uint32_t> SocketAddress::GetLocalIPs() {
  std::vector<uint32_t> ips;
  // Drops 0 and duplicates, since an interface's address often comes back from the host name
  // lookup too. The first occurrence sets the order.
  auto add = [&ips](uint32_t ip) {
    if (ip != 0 && std::find(ips.begin(), ips.end(), ip) == ips.end()) {
      ips.push_back(ip);
    }
  };
  // Unlike Windows, a Linux host name often resolves only to a loopback alias, so the
  // interfaces are asked too.
  ifaddrs *interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs *entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
      // An interface without an address has a null ifa_addr, so that is tested before the family.
      if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET &&
          (entry->ifa_flags & IFF_UP) != 0) {
        add(ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr));
      }
    }
    freeifaddrs(interfaces);
  }
  std::string hostname = GetHostname();
  int error = 0;
  std::unique_ptr<HostEntry> entry =
      hostname.empty() ? nullptr : SafeGetHostByName(hostname.c_str(), &error);
  if (entry != nullptr) {
    for (uint32_t ip : entry->addresses) {
      add(ip);
    }
  }
  return ips;
}

bool SocketAddress::operator==(const SocketAddress &other) const {
  if (ip_ != other.ip_) {
    return false;
  }
  // Both ips are equal here, so 0 means that neither side has a number and the names must decide.
  if (ip_ == 0 && hostname_ != other.hostname_) {
    return false;
  }
  return port_ == other.port_ && extra_id_ == other.extra_id_;
}

// Follows the same steps as equality except for the extra identifier, so a std::set keeps just one
// of two addresses that differ only in it.
bool SocketAddress::operator<(const SocketAddress &other) const {
  if (ip_ != other.ip_) {
    return ip_ < other.ip_;
  }
  if (ip_ == 0 && hostname_ != other.hostname_) {
    return hostname_ < other.hostname_;
  }
  return port_ < other.port_;
}

} // namespace talk_base
