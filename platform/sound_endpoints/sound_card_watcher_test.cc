#include "platform/sound_endpoints/sound_card_watcher.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "testing/temp_folder.h"
#include "gtest/gtest.h"

namespace sound_endpoints {
namespace {

// The cards a test pretends the machine has, and the list changes it hears.
class FakeCards {
public:
  void Set(std::vector<AlsaDevice> devices) {
    std::lock_guard<std::mutex> hold(lock_);
    devices_ = std::move(devices);
  }
  std::vector<AlsaDevice> List() {
    std::lock_guard<std::mutex> hold(lock_);
    return devices_;
  }
  void Changed() {
    std::lock_guard<std::mutex> hold(lock_);
    ++changes_;
    changed_.notify_all();
  }
  bool WaitForChanges(int count) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return changes_ >= count; });
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<AlsaDevice> devices_;
  int changes_ = 0;
};

std::vector<std::string> Ids(const std::vector<std::shared_ptr<VirtualEndpoint>> &endpoints) {
  std::vector<std::string> ids;
  for (const auto &endpoint : endpoints)
    ids.push_back(endpoint->id());
  return ids;
}

TEST(SoundCardWatcherTest, CardsThatComeAndGoChangeTheList) {
  talk_base::TempFolder folder;
  EndpointRegistry registry;
  std::vector<std::string> errors;
  ASSERT_EQ(1, registry.AddFromDescription("capture,id=virtual-mic,tone=300", &errors));
  FakeCards cards;
  registry.AddListener([&] { cards.Changed(); });
  SoundCardWatcher watcher(&registry, folder.path(), [&] { return cards.List(); });
  ASSERT_TRUE(watcher.Start());
  EXPECT_FALSE(watcher.Start()) << "already running";

  // A headset: one playback and one capture device.
  cards.Set({{"plughw:CARD=Headset,DEV=0", "Headset: USB Audio", false},
             {"plughw:CARD=Headset,DEV=0", "Headset: USB Audio", true}});
  ASSERT_TRUE(folder.WriteFile("pcmC1D0p", ""));
  ASSERT_TRUE(cards.WaitForChanges(2));
  EXPECT_EQ((std::vector<std::string>{"virtual-mic", "alsa:capture:plughw:CARD=Headset,DEV=0"}),
            Ids(registry.Endpoints(EndpointKind::kCapture)));
  auto speaker = registry.Default(EndpointKind::kRender);
  ASSERT_TRUE(speaker);
  EXPECT_EQ("Headset: USB Audio", speaker->friendly_name());

  cards.Set({});
  ASSERT_TRUE(folder.WriteFile("controlC1", ""));
  ASSERT_TRUE(cards.WaitForChanges(4)) << "both devices went with the card";
  EXPECT_EQ((std::vector<std::string>{"virtual-mic"}),
            Ids(registry.Endpoints(EndpointKind::kCapture)));
  EXPECT_TRUE(registry.Endpoints(EndpointKind::kRender).empty());
  watcher.Stop();
}

TEST(SoundCardWatcherTest, AFolderThatIsNotThereIsNotWatched) {
  EndpointRegistry registry;
  SoundCardWatcher watcher(&registry, "/no/such/folder", [] { return std::vector<AlsaDevice>(); });
  EXPECT_FALSE(watcher.Start());
}

} // namespace
} // namespace sound_endpoints
