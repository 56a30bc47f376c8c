// The proxy record the engine gives the transport for the page's proxy settings. "voip.w".
#ifndef LIBVOIP_VOIP2_PROXY_SETTINGS_H_
#define LIBVOIP_VOIP2_PROXY_SETTINGS_H_

#include <string>

#include "base/proxy_info.h"

namespace voip2 {

// `type` is a voip::ProxyType value; unknown values mean no proxy. An address that does not
// parse as "host:port" leaves the record's address empty. Auto-detection is switched on.
talk_base::ProxyInfo MakeProxyInfo(int type, const std::string &address, const std::string &user,
                                   const std::string &password);

} // namespace voip2

#endif // LIBVOIP_VOIP2_PROXY_SETTINGS_H_
