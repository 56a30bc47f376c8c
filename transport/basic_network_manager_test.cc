#include "transport/basic_network_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/thread.h"
#include "testing/fake_clock.h"

namespace talk_base {
namespace {

AdapterInfo Adapter(const std::string &description, const std::string &ip, int type = 6,
                    const std::string &gateway = "0.0.0.0") {
  AdapterInfo adapter;
  adapter.description = description;
  adapter.ip_address = ip;
  adapter.ip_mask = "255.255.255.0";
  adapter.gateway = gateway;
  adapter.type = type;
  return adapter;
}

class BasicNetworkManagerTest : public ::testing::Test, public sigslot::has_slots {
protected:
  BasicNetworkManagerTest()
      : manager_([this](std::vector<AdapterInfo> *out) {
          *out = adapters_;
          return readable_;
        }) {
    manager_.SignalNetworksChanged.connect(this, &BasicNetworkManagerTest::OnChanged);
    manager_.SignalError.connect(this, &BasicNetworkManagerTest::OnError);
  }

  void OnChanged() { ++changes_; }
  void OnError() { ++errors_; }

  void Poll() {
    clock_.AdvanceTimeMillis(BasicNetworkManager::kUpdateIntervalMs);
    thread_.ProcessMessages(0);
  }

  std::vector<Network *> Networks() const {
    std::vector<Network *> networks;
    manager_.GetNetworks(&networks);
    return networks;
  }

  ScopedFakeClock clock_;
  AutoThread thread_;
  std::vector<AdapterInfo> adapters_;
  bool readable_ = true;
  BasicNetworkManager manager_;
  int changes_ = 0;
  int errors_ = 0;
};

TEST_F(BasicNetworkManagerTest, NamesKindsAndIgnoredAdapters) {
  adapters_ = {Adapter("lo", "127.0.0.1", kIfTypeSoftwareLoopback),
               Adapter("VMnet8 virtual", "192.168.50.1"),
               Adapter("eth0", "127.0.0.1"),
               Adapter("wlan0", "10.0.0.7", kIfTypeIeee80211, "10.0.0.1"),
               Adapter("cable out", "0.0.0.0"),
               Adapter("wwan0", "100.64.0.2", 244),
               Adapter("tun0", "10.8.0.2", 53)};
  manager_.StartUpdating();
  thread_.ProcessMessages(0);
  ASSERT_EQ(changes_, 1);
  struct Expected {
    const char *name;
    const char *description;
    int kind;
  } expected[] = {{"1", "eth0", 1}, {"2", "wlan0", 2}, {"4", "wwan0", 3}, {"5", "tun0", 0}};
  const std::vector<Network *> networks = Networks();
  ASSERT_EQ(networks.size(), 4u);
  for (size_t i = 0; i < networks.size(); ++i) {
    EXPECT_EQ(networks[i]->name, expected[i].name);
    EXPECT_EQ(networks[i]->description, expected[i].description);
    EXPECT_EQ(networks[i]->kind, expected[i].kind) << expected[i].name;
  }
  EXPECT_EQ(networks[1]->key(), "2%10.0.0.7/255.255.255.0@10.0.0.1");
}

TEST_F(BasicNetworkManagerTest, UnchangedPollsSignalOnceAndKeepTheObjects) {
  adapters_ = {Adapter("eth0", "127.0.0.1")};
  manager_.StartUpdating();
  thread_.ProcessMessages(0);
  const std::vector<Network *> first = Networks();
  Poll();
  Poll();
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(Networks(), first);

  manager_.StartUpdating();
  thread_.ProcessMessages(0);
  EXPECT_EQ(changes_, 2) << "a second start signals without a change";

  adapters_[0].ip_address = "127.0.0.2";
  Poll();
  EXPECT_EQ(changes_, 3);
  ASSERT_EQ(Networks().size(), 1u);
  EXPECT_NE(Networks()[0], first[0]);
  EXPECT_EQ(first[0]->ip, 0x7F000001u) << "the old object stays valid";
}

TEST_F(BasicNetworkManagerTest, TwelveAdaptersSortByNameText) {
  for (int i = 0; i < 12; ++i)
    adapters_.push_back(Adapter("eth" + std::to_string(i), "10.0.0." + std::to_string(i + 1)));
  manager_.StartUpdating();
  thread_.ProcessMessages(0);
  std::vector<std::string> names;
  for (Network *network : Networks())
    names.push_back(network->name);
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "10", "11", "2", "3", "4", "5", "6", "7",
                                             "8", "9"}));
}

TEST_F(BasicNetworkManagerTest, UnreadableListKeepsThePreviousOneAndPollingGoesOn) {
  adapters_ = {Adapter("eth0", "127.0.0.1")};
  manager_.StartUpdating();
  thread_.ProcessMessages(0);
  readable_ = false;
  Poll();
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(Networks().size(), 1u);
  readable_ = true;
  adapters_.clear();
  Poll();
  EXPECT_EQ(changes_, 2) << "losing every adapter is a change";
  EXPECT_TRUE(Networks().empty());

  manager_.StopUpdating();
  adapters_ = {Adapter("eth0", "127.0.0.1")};
  Poll();
  Poll();
  EXPECT_EQ(changes_, 2) << "stopped: no more polls";
}

TEST(SystemAdaptersTest, ListingReadsAndLeavesLoopbackOut) {
  BasicNetworkManager manager;
  std::vector<std::unique_ptr<Network>> networks;
  ASSERT_TRUE(manager.CreateNetworks(true, &networks));
  for (const auto &network : networks)
    EXPECT_NE(network->ip, 0x7F000001u) << network->description;
}

} // namespace
} // namespace talk_base
