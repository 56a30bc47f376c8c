// Synchronous IPv4 host lookup used by addresses and by the resolver's worker thread.
// Callable on any thread.
#ifndef BASE_HOST_ENTRY_H_
#define BASE_HOST_ENTRY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talk_base {

// The answer of one lookup: the canonical name and the IPv4 addresses in host byte order,
// in the order the resolver gave them.
struct HostEntry {
  std::string name;
  std::vector<uint32_t> addresses;
};

// Resolves `hostname` with getaddrinfo. On success stores 0 in `*error` and returns the
// answer; on failure stores a Windows socket error number (11001 host not found, 11002 try
// again, 11003 no recovery, 11004 no data) and returns null. Null arguments give null.
std::unique_ptr<HostEntry> SafeGetHostByName(const char *hostname, int *error);

} // namespace talk_base

#endif // BASE_HOST_ENTRY_H_
