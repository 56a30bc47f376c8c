#include "platform/sound_endpoints/endpoint_registry.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"

namespace sound_endpoints {
namespace {

std::vector<std::string> Ids(const std::vector<std::shared_ptr<VirtualEndpoint>> &endpoints) {
  std::vector<std::string> ids;
  for (const auto &endpoint : endpoints)
    ids.push_back(endpoint->id());
  return ids;
}

TEST(EndpointRegistryTest, DescriptionListsEndpointsAndSkipsBadEntries) {
  EndpointRegistry registry;
  std::vector<std::string> errors;
  int added = registry.AddFromDescription(
      "capture,id=mic,name=Desk Microphone,tone=440,rate=44100,channels=1;"
      "render,id=spk,file=/dev/null,rate=48000,channels=2,rate=44100;"
      "speaker,id=x;capture,id=bad,rate=abc;render,id=nofile;capture,id=mic;"
      "capture,id=mic2,clicks=1000,clock=/dev/null;capture,id=fast,clicks=5",
      &errors);
  EXPECT_EQ(3, added);
  EXPECT_EQ(5u, errors.size());
  EXPECT_EQ((std::vector<std::string>{"mic", "mic2"}),
            Ids(registry.Endpoints(EndpointKind::kCapture)));
  EXPECT_EQ((std::vector<std::string>{"spk"}), Ids(registry.Endpoints(EndpointKind::kRender)));
  auto mic = registry.Find("mic");
  ASSERT_TRUE(mic);
  EXPECT_EQ("Desk Microphone", mic->friendly_name());
  EXPECT_EQ((EndpointFormat{44100, 1}), mic->MixFormat());
  EXPECT_EQ("mic2", registry.Find("mic2")->friendly_name()) << "the id stands in for a name";
  EndpointFormat closest;
  auto spk = registry.Default(EndpointKind::kRender);
  EXPECT_EQ(FormatSupport::kExact, spk->CheckFormat({44100, 2}, &closest));
  EXPECT_EQ(FormatSupport::kClosestMatch, spk->CheckFormat({44100, 1}, &closest));
}

TEST(EndpointRegistryTest, ListenersHearEveryChangeUntilRemoved) {
  EndpointRegistry registry;
  std::atomic<int> changes{0};
  int token = registry.AddListener([&] { ++changes; });
  std::vector<std::string> errors;
  ASSERT_EQ(1, registry.AddFromDescription("capture,id=mic", &errors));
  EXPECT_EQ(1, changes);
  std::shared_ptr<VirtualEndpoint> mic = registry.Find("mic");
  ASSERT_TRUE(mic->Start(mic->MixFormat(), 0));
  EXPECT_TRUE(registry.Remove("mic"));
  EXPECT_FALSE(mic->Running()) << "a removed endpoint's stream ends";
  EXPECT_FALSE(registry.Remove("mic"));
  EXPECT_EQ(2, changes);
  registry.RemoveListener(token);
  registry.AddFromDescription("capture,id=mic", &errors);
  EXPECT_EQ(2, changes);
  EXPECT_EQ(nullptr, registry.Default(EndpointKind::kRender));
}

TEST(EndpointRegistryTest, ChangesFromManyThreadsAreAllHeard) {
  EndpointRegistry registry;
  std::atomic<int> changes{0};
  registry.AddListener([&] {
    ++changes;
    registry.Endpoints(EndpointKind::kCapture); // a listener may look at the list
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&registry, t] {
      std::vector<std::string> errors;
      for (int i = 0; i < 20; ++i) {
        std::string id = "mic" + std::to_string(t) + "_" + std::to_string(i);
        registry.AddFromDescription("capture,id=" + id, &errors);
        registry.Remove(id);
      }
    });
  }
  for (auto &thread : threads)
    thread.join();
  EXPECT_EQ(4 * 20 * 2, changes);
  EXPECT_TRUE(registry.Endpoints(EndpointKind::kCapture).empty());
}

} // namespace
} // namespace sound_endpoints
