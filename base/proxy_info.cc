#include "base/proxy_info.h"

#include "base/proxy_type.h"

namespace talk_base {

ProxyKind ProxyKindFromProxyType(int proxy_type) {
  switch (proxy_type) {
  case voip::kProxyTypeHttp:
  case voip::kProxyTypeHttps:
    return ProxyKind::Https;
  case voip::kProxyTypeSocks4:
  case voip::kProxyTypeSocks5:
    return ProxyKind::Socks5;
  default:
    return ProxyKind::None;
  }
}

} // namespace talk_base
