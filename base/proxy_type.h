// The proxy kind of the engine interface and of the call statistics. Values are fixed: they
// cross the engine interface and are recorded in statistics as numbers.
#ifndef BASE_PROXY_TYPE_H_
#define BASE_PROXY_TYPE_H_

namespace voip {

enum ProxyType : int {
  kProxyTypeNone = 0,
  kProxyTypeHttp = 1,
  kProxyTypeHttps = 2,
  kProxyTypeSocks4 = 3,
  kProxyTypeSocks5 = 4,
};

} // namespace voip

#endif // BASE_PROXY_TYPE_H_
