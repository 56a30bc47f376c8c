// An adapter listing for tests: one ordinary (Ethernet) adapter at a loopback address, which
// the network manager offers like a real network. A plain function.
#ifndef TESTING_LOOPBACK_ADAPTER_H_
#define TESTING_LOOPBACK_ADAPTER_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/iphlpapi/iphlpapi.h"

namespace talk_base {

std::function<bool(std::vector<AdapterInfo> *)>
LoopbackAdapter(const std::string &ip = "127.0.0.1");

} // namespace talk_base

#endif // TESTING_LOOPBACK_ADAPTER_H_
