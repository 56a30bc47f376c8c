// The proxy record kept by the transport and read by every socket factory. A plain value.
#ifndef BASE_PROXY_INFO_H_
#define BASE_PROXY_INFO_H_

#include <string>

#include "base/crypt_string.h"
#include "base/socket_address.h"

namespace talk_base {

enum class ProxyKind : int {
  None = 0,
  Https = 1,
  Socks5 = 2,
  Unknown = 3, // still to be found; handled as HTTPS when a socket is built
};

struct ProxyInfo {
  ProxyKind type = ProxyKind::None;
  SocketAddress address;
  std::string autoconfig_url;
  bool autodetect = false;
  std::string bypass_list;
  std::string username;
  CryptString password;
};

// The record's kind for a `voip::ProxyType` value; values out of range mean no proxy.
ProxyKind ProxyKindFromProxyType(int proxy_type);

} // namespace talk_base

#endif // BASE_PROXY_INFO_H_
