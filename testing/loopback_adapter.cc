#include "testing/loopback_adapter.h"

namespace talk_base {

std::function<bool(std::vector<AdapterInfo> *)> LoopbackAdapter(const std::string &ip) {
  return [ip](std::vector<AdapterInfo> *adapters) {
    AdapterInfo adapter;
    adapter.description = "loopback as an ordinary adapter";
    adapter.ip_address = ip;
    adapter.ip_mask = "255.0.0.0";
    adapter.gateway = "0.0.0.0";
    adapter.type = kIfTypeEthernet;
    *adapters = {adapter};
    return true;
  };
}

} // namespace talk_base
