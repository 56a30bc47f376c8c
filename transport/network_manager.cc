#include "transport/network_manager.h"

#include <algorithm>

namespace talk_base {

void NetworkManagerBase::GetNetworks(std::vector<Network *> *networks) const {
  *networks = networks_;
}

void NetworkManagerBase::MergeNetworkList(std::vector<std::unique_ptr<Network>> list,
                                          bool force_notification) {
  std::stable_sort(list.begin(), list.end(),
                   [](const std::unique_ptr<Network> &a, const std::unique_ptr<Network> &b) {
                     return a->name < b->name;
                   });
  bool changed = list.size() != networks_.size();
  std::vector<Network *> merged;
  for (std::unique_ptr<Network> &network : list) {
    const std::string key = network->key();
    auto known = networks_map_.find(key);
    if (known == networks_map_.end()) {
      known = networks_map_.emplace(key, std::move(network)).first;
      changed = true;
    }
    merged.push_back(known->second.get());
  }
  // The same set in a new order is no change; a replaced object is.
  if (!changed && merged != networks_)
    changed = true;
  networks_ = merged;
  if (changed || force_notification)
    SignalNetworksChanged();
}

} // namespace talk_base
