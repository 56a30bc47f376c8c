// The network manager over the machine's adapters: polls the adapter listing every two seconds
// on the thread that first starts it and signals when the list changes.
#ifndef TRANSPORT_BASIC_NETWORK_MANAGER_H_
#define TRANSPORT_BASIC_NETWORK_MANAGER_H_

#include <functional>
#include <memory>
#include <vector>

#include "base/message_handler.h"
#include "base/thread.h"
#include "platform/iphlpapi/iphlpapi.h"
#include "transport/network_manager.h"

namespace talk_base {

class BasicNetworkManager : public NetworkManagerBase, public MessageHandler {
public:
  using AdapterSource = std::function<bool(std::vector<AdapterInfo> *)>;
  static constexpr int kUpdateIntervalMs = 2000;
  static constexpr uint32_t kUpdateMessageId = 1;

  // Reads the system's adapters.
  BasicNetworkManager();
  // Reads adapters from `source` (tests).
  explicit BasicNetworkManager(AdapterSource source);
  ~BasicNetworkManager() override;

  void StartUpdating() override;
  void StopUpdating() override;
  void OnMessage(Message *message) override;

  // The adapters as networks, loopback left out; false when the listing cannot be read.
  bool CreateNetworks(bool include_ignored, std::vector<std::unique_ptr<Network>> *networks) const;

private:
  AdapterSource source_;
  Thread *thread_ = nullptr;
  bool started_ = false;
  bool sent_first_update_ = false;
};

} // namespace talk_base

#endif // TRANSPORT_BASIC_NETWORK_MANAGER_H_
