// The deployment settings of the transport manager: the service's STUN host, the relay password
// for servers that carry no user name, the telephone gateway's credentials, the folder of capture
// files, what the local signalling data says of the library and where statistics go. Nothing is
// built in: an unset value leaves its feature off. A plain value.
#ifndef LIBVOIP_TRANSPORT_MANAGER_TRANSPORT_MGR_SETTINGS_H_
#define LIBVOIP_TRANSPORT_MANAGER_TRANSPORT_MGR_SETTINGS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "libvoip/src/call_stat/media_call_stat.h"
#include "libvoip/transport_manager/gateway_credentials.h"
#include "transport/basic_network_manager.h"

namespace voip {

struct TransportMgrSettings {
  static constexpr int kDefaultStunPort = 3478;

  // Used when a call's servers list no STUN server; empty: no STUN server then.
  std::string default_stun_host;
  // Used when a call's servers carry no user name; empty: no relays then.
  std::string relay_password;
  GatewayCredentials gateway;
  std::string work_directory;
  // "useragent": "voip_ver", "ua_ver" (read when a description is written) and "caps".
  std::string library_build;
  std::function<std::string()> client_version;
  uint32_t library_build_number = 0;
  // The statistics sink; empty or null: nothing is reported.
  std::function<call_stat::MediaCallStat *()> call_stat;
  // Empty: the machine's adapters.
  talk_base::BasicNetworkManager::AdapterSource adapters;
};

} // namespace voip

#endif // LIBVOIP_TRANSPORT_MANAGER_TRANSPORT_MGR_SETTINGS_H_
