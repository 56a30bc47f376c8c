/*
 * Packs the page's proxy type, address and credentials into one transport record; a type or
 * address that is not understood shows only in the record's fields.
 */
#include "libvoip/voip2/proxy_settings.h"

#include "base/crypt_string.h"

namespace voip2 {

talk_base::ProxyInfo MakeProxyInfo(int type, const std::string &address, const std::string &user,
                                   const std::string &password) {
  talk_base::ProxyInfo info;
  info.type = talk_base::ProxyKindFromProxyType(type);
  info.address.FromString(address);
  info.autodetect = true;
  info.username = user;
  info.password = talk_base::CryptString(talk_base::InsecureCryptStringImpl(password));
  return info;
}

} // namespace voip2
