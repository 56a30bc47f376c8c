#include "transport/basic_network_manager.h"

#include <string>

#include "base/socket_address.h"

namespace talk_base {
namespace {

int KindOf(int interface_type) {
  switch (interface_type) {
  case kIfTypeEthernet:
    return kNetworkKindEthernet;
  case kIfTypeIeee80211:
    return kNetworkKindWifi;
  case kIfTypeWwanPp:
  case kIfTypeWwanPp + 1:
    return kNetworkKindMobile;
  default:
    return kNetworkKindOther;
  }
}

constexpr uint32_t kLowestAddress = 0x01000000; // 1.0.0.0

} // namespace

BasicNetworkManager::BasicNetworkManager() : BasicNetworkManager(&GetAdaptersInfo) {}

BasicNetworkManager::BasicNetworkManager(AdapterSource source) : source_(std::move(source)) {}

BasicNetworkManager::~BasicNetworkManager() = default;

void BasicNetworkManager::StartUpdating() {
  if (!started_) {
    if (!thread_)
      thread_ = Thread::Current();
    started_ = true;
    sent_first_update_ = false;
    thread_->Post(this, kUpdateMessageId);
    return;
  }
  // A newly attached session must hear about the networks even when nothing changed.
  sent_first_update_ = false;
  thread_->Clear(this, kUpdateMessageId);
  thread_->Post(this, kUpdateMessageId);
}

void BasicNetworkManager::StopUpdating() { started_ = false; }

void BasicNetworkManager::OnMessage(Message *) {
  if (!started_)
    return;
  std::vector<std::unique_ptr<Network>> networks;
  if (CreateNetworks(false, &networks)) {
    MergeNetworkList(std::move(networks), !sent_first_update_);
    sent_first_update_ = true;
  } else {
    SignalError();
  }
  thread_->PostDelayed(kUpdateIntervalMs, this, kUpdateMessageId);
}

bool BasicNetworkManager::CreateNetworks(bool include_ignored,
                                         std::vector<std::unique_ptr<Network>> *networks) const {
  std::vector<AdapterInfo> adapters;
  if (!source_(&adapters))
    return false;
  int next_name = 0;
  for (const AdapterInfo &adapter : adapters) {
    if (adapter.type == kIfTypeSoftwareLoopback)
      continue;
    auto network = std::make_unique<Network>();
    network->name = std::to_string(next_name++);
    network->description = adapter.description;
    network->ip = SocketAddress::StringToIP(adapter.ip_address);
    network->mask = SocketAddress::StringToIP(adapter.ip_mask);
    network->gateway = SocketAddress::StringToIP(adapter.gateway);
    network->ignored =
        adapter.description.find("VMnet") != std::string::npos || network->ip < kLowestAddress;
    network->kind = KindOf(adapter.type);
    if (!network->ignored || include_ignored)
      networks->push_back(std::move(network));
  }
  return true;
}

} // namespace talk_base
