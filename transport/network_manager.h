// The local networks for the port allocator, and the list-keeping base that merges each new
// adapter reading into objects that stay valid for the manager's lifetime. Network thread.
#ifndef TRANSPORT_NETWORK_MANAGER_H_
#define TRANSPORT_NETWORK_MANAGER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/sigslot.h"
#include "transport/network.h"

namespace talk_base {

class NetworkManager {
public:
  virtual ~NetworkManager() = default;
  virtual void StartUpdating() = 0;
  virtual void StopUpdating() = 0;
  virtual void GetNetworks(std::vector<Network *> *networks) const = 0;

  sigslot::signal0<> SignalNetworksChanged;
  sigslot::signal0<> SignalError;
};

class NetworkManagerBase : public NetworkManager {
public:
  void GetNetworks(std::vector<Network *> *networks) const override;

protected:
  // Takes the new list; emits SignalNetworksChanged on a change or when forced.
  void MergeNetworkList(std::vector<std::unique_ptr<Network>> list, bool force_notification);

private:
  std::vector<Network *> networks_;
  // Every network ever seen, by key.
  std::map<std::string, std::unique_ptr<Network>> networks_map_;
};

} // namespace talk_base

#endif // TRANSPORT_NETWORK_MANAGER_H_
