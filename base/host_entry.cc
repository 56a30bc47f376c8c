#include "base/host_entry.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "base/socket_error.h"

namespace talk_base {

std::unique_ptr<HostEntry> SafeGetHostByName(const char *hostname, int *error) {
  if (hostname == nullptr || error == nullptr) {
    return nullptr;
  }
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM; // one answer per address, not one per socket type
  hints.ai_flags = AI_CANONNAME;
  addrinfo *answers = nullptr;
  errno = 0;
  int result = getaddrinfo(hostname, nullptr, &hints, &answers);
  if (result != 0) {
    *error = SocketErrorFromAddrInfo(result, errno);
    return nullptr;
  }
  auto entry = std::make_unique<HostEntry>();
  entry->name = answers->ai_canonname != nullptr ? answers->ai_canonname : hostname;
  for (const addrinfo *answer = answers; answer != nullptr; answer = answer->ai_next) {
    if (answer->ai_family != AF_INET || answer->ai_addrlen < sizeof(sockaddr_in)) {
      continue;
    }
    uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in *>(answer->ai_addr)->sin_addr.s_addr);
    if (std::find(entry->addresses.begin(), entry->addresses.end(), ip) == entry->addresses.end()) {
      entry->addresses.push_back(ip);
    }
  }
  freeaddrinfo(answers);
  if (entry->addresses.empty()) {
    *error = kSocketErrorNoData;
    return nullptr;
  }
  *error = 0;
  return entry;
}

} // namespace talk_base
