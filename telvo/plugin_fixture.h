// The plugin in process, on the host's own interfaces (tools/pepper_host), with a GMock engine
// whose windows go to the real render module and the build's render view: instances made,
// viewed and sent page messages, the host's main loop run until a condition holds, and an
// instance destroyed in the middle of its view's removal.
#ifndef TELVO_PLUGIN_FIXTURE_H_
#define TELVO_PLUGIN_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/pepper/completion_callback.h"
#include "platform/pepper/message_loop.h"
#include "platform/pepper_browser/browser.h"
#include "telvo/mock_voip2.h"
#include "telvo/test_render_windows.h"
#include "telvo/voip_wrapper.h"

extern "C" int32_t PPP_InitializeModule(PP_Module module, PPB_GetInterface get_browser_interface);
extern "C" const void *PPP_GetInterface(const char *interface_name);
extern "C" void PPP_ShutdownModule();

constexpr PP_Instance kMainId = 1;
constexpr PP_Instance kSecondaryId = 2;

class PluginFixture : public ::testing::Test {
protected:
  PluginFixture() : browser_(pepper_browser::BrowserOptions{}) {
    VoipWrapper::EngineFactory &factory = VoipWrapper::ProcessEngineFactory();
    saved_factory_ = factory;
    factory.create = [this](voip2::VoipConnection *connection, voip2::VoipObserver *observer,
                            const std::string &path) -> voip2::Voip2 * {
      ++engines_created_;
      connection_ = connection;
      observer_ = observer;
      path_ = path;
      return give_engine_ ? &engine_ : nullptr;
    };
    // The engine ends with its windows.
    factory.destroy = [this](voip2::Voip2 *) { renderer_.RemoveAll(); };
    ON_CALL(engine_, Init(::testing::_, ::testing::_)).WillByDefault(::testing::Return(true));
    ON_CALL(engine_, WindowAdd(::testing::_, ::testing::_))
        .WillByDefault(::testing::Invoke(&renderer_, &TestRenderWindows::Add));
    ON_CALL(engine_, WindowRemove(::testing::_))
        .WillByDefault(::testing::Invoke(&renderer_, &TestRenderWindows::Remove));
    EXPECT_EQ(0, PPP_InitializeModule(7, &pepper_browser::Browser::GetInterface));
    instances_ =
        static_cast<const PPP_Instance_1_1 *>(PPP_GetInterface(PPP_INSTANCE_INTERFACE_1_1));
    messaging_ =
        static_cast<const PPP_Messaging_1_0 *>(PPP_GetInterface(PPP_MESSAGING_INTERFACE_1_0));
  }

  ~PluginFixture() override {
    for (auto id = created_.rbegin(); id != created_.rend(); ++id)
      instances_->DidDestroy(*id);
    PPP_ShutdownModule();
    VoipWrapper::ProcessEngineFactory() = saved_factory_;
  }

  void Create(PP_Instance id, int width, int height) {
    ASSERT_EQ(PP_TRUE, instances_->DidCreate(id, 0, nullptr, nullptr));
    created_.push_back(id);
    if (width)
      ChangeView(id, width, height);
  }
  void Destroy(PP_Instance id) {
    instances_->DidDestroy(id);
    created_.erase(std::find(created_.begin(), created_.end(), id));
  }
  void ChangeView(PP_Instance id, int width, int height) {
    const PP_Resource view = browser_.MakeView(width, height);
    instances_->DidChangeView(id, view);
    browser_.resources().Release(view);
  }
  void Post(PP_Instance id, const std::string &text) {
    PP_Var value = browser_.vars().MakeString(text.data(), static_cast<uint32_t>(text.size()));
    messaging_->HandleMessage(id, value);
    browser_.vars().Release(value);
  }
  void StartMain() {
    Create(kMainId, 320, 240);
    Post(kMainId, R"({"instance_type":"main","voip_path":"/data/path"})");
  }
  void Send(int kind, int seq, const nlohmann::json &payload) {
    Post(kMainId, nlohmann::json::array({kind, seq, payload.dump()}).dump());
  }
  // Payloads the page received since the last call.
  std::vector<nlohmann::json> TakePayloads() {
    std::vector<nlohmann::json> payloads;
    for (const auto &message : browser_.MessagesSince(seen_)) {
      payloads.push_back(
          nlohmann::json::parse(nlohmann::json::parse(message.text)[2].get<std::string>()));
      ++seen_;
    }
    return payloads;
  }
  // Runs the host's main loop until the condition holds or a generous time has passed; the
  // condition is checked every poll_ms (0: between any two pieces of the loop's work).
  bool RunUntil(const std::function<bool()> &done, int64_t poll_ms = 1) {
    struct Poll {
      std::function<bool()> done;
      std::chrono::steady_clock::time_point deadline;
      pepper_browser::HostMessageLoop *loop;
      int64_t poll_ms;
      bool met = false;
      static void Check(void *self, int32_t result) {
        auto *poll = static_cast<Poll *>(self);
        if (result != PP_OK)
          return;
        // Looked at once: a condition that held may no longer hold a moment later, as other
        // threads go on.
        poll->met = poll->done();
        if (poll->met || std::chrono::steady_clock::now() > poll->deadline) {
          poll->loop->PostQuit(false);
        } else {
          poll->loop->PostWork(PP_CompletionCallback{&Check, poll, 0}, poll->poll_ms, PP_OK);
        }
      }
    };
    Poll poll{done, std::chrono::steady_clock::now() + std::chrono::seconds(10),
              browser_.main_loop().get(), poll_ms};
    poll.loop->PostWork(PP_CompletionCallback{&Poll::Check, &poll, 0}, 0, PP_OK);
    poll.loop->Run();
    return poll.met;
  }

  // Waits for work on other threads while the main loop stands still, so what they post to it
  // waits too.
  static bool WaitWithoutMainLoop(const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::yield();
    }
    return true;
  }

  bool LastShownIs(int width, int height) {
    const pepper_browser::Picture last = browser_.presenter().Last(kMainId);
    return last.width == width && last.height == height;
  }

  // The test picture is shown upright: red at the top, blue at the bottom.
  bool ShowsUpright(PP_Instance id) {
    const pepper_browser::Picture last = browser_.presenter().Last(id);
    if (last.height < 2)
      return false;
    const uint8_t *top = &last.rgba[(last.width / 2) * 4];
    const uint8_t *bottom = &last.rgba[((last.height - 1) * last.width + last.width / 2) * 4];
    return top[0] > 200 && top[2] < 50 && bottom[2] > 200 && bottom[0] < 50;
  }

  // The last picture shown is the cleared page: black all over.
  bool ShowsBlank(PP_Instance id) {
    const pepper_browser::Picture last = browser_.presenter().Last(id);
    for (size_t i = 0; i < last.rgba.size(); i += 4) {
      if (last.rgba[i] || last.rgba[i + 1] || last.rgba[i + 2])
        return false;
    }
    return !last.rgba.empty();
  }

  // The main view at that size showing the picture upright, once the drawing side got there.
  bool ShowsUprightAt(int width, int height) {
    return RunUntil([&] { return LastShownIs(width, height) && ShowsUpright(kMainId); });
  }

  // With the main view added: sizes no picture can have (none, or beyond the largest texture)
  // draw nothing and break nothing, and the next usable view change draws again.
  void ExpectUnusableViewSizesToRecover() {
    ASSERT_TRUE(ShowsUprightAt(320, 240));
    int resizes_done = 0;
    auto count_resizes_done = [&] {
      for (const nlohmann::json &payload : TakePayloads())
        resizes_done += payload.value("command", "") == "voip_resizeDone";
      return resizes_done;
    };
    const int sizes[][2] = {{0, 0}, {40000, 8}, {8, 40000}};
    for (const auto &size : sizes) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
      const int before = count_resizes_done();
      ChangeView(kMainId, size[0], size[1]);
      // An empty view is no resize; the others are carried out with the drawing side.
      if (size[0] != 0) {
        EXPECT_TRUE(RunUntil([&] { return count_resizes_done() > before; }));
      }
      ChangeView(kMainId, 200, 100);
      EXPECT_TRUE(ShowsUprightAt(200, 100));
      ChangeView(kMainId, 320, 240);
      EXPECT_TRUE(ShowsUprightAt(320, 240));
    }
    EXPECT_EQ(0, browser_.presenter().Refused(kMainId));
  }

  // With the main view added and drawn: a removal that comes while the last picture is still on
  // its way to the page (a view change just started a new one) blanks the page once that
  // picture is shown, and the view comes back.
  // The main view added over a still picture: over steps with nothing new the drawing side begins
  // no frame and hands the page none (the page's read-back in the 3D build, ours in the software
  // build), and each change, `changes` of the build's own among them, is drawn and shown once.
  struct ViewChange {
    const char *label;
    std::function<void()> make;
    int frames; // drawn and shown after it
    int width;
    int height;
  };
  void ExpectOnlyChangesToBeDrawnAndShown(std::vector<ViewChange> changes) {
    renderer_.ShowStill();
    StartMain();
    Send(0, 2, {{"command", "voip_mainWindowAdd"}});
    ASSERT_TRUE(ShowsUprightAt(320, 240));
    const std::vector<ViewChange> common = {
        {"nothing", [] {}, 0, 320, 240},
        {"a new picture", [&] { renderer_.PushPicture(); }, 1, 320, 240},
        {"the entry moved", [&] { renderer_.MoveEntry(); }, 1, 320, 240},
        {"the entry moved back", [&] { renderer_.MoveEntry(); }, 1, 320, 240},
        {"the view resized", [&] { ChangeView(kMainId, 400, 300); }, 1, 400, 300},
        {"nothing at the new size", [] {}, 0, 400, 300},
    };
    changes.insert(changes.begin(), common.begin(), common.end());
    // Steps come a display refresh apart when nothing is new: a frame drawn at the first one
    // is shown long before the last.
    constexpr int kSteps = 10;
    auto settled = [&] {
      const int steps = renderer_.Steps();
      return RunUntil([&] { return renderer_.Steps() >= steps + kSteps; });
    };
    ASSERT_TRUE(settled());
    for (const ViewChange &change : changes) {
      SCOPED_TRACE(change.label);
      const int shown = browser_.presenter().Presented(kMainId);
      const int begun = TestRenderWindows::FramesBegun();
      change.make();
      ASSERT_TRUE(settled());
      EXPECT_EQ(change.frames, TestRenderWindows::FramesBegun() - begun) << "frames drawn";
      EXPECT_EQ(change.frames, browser_.presenter().Presented(kMainId) - shown) << "frames shown";
      EXPECT_TRUE(LastShownIs(change.width, change.height) && ShowsUpright(kMainId));
    }
    EXPECT_EQ(0, browser_.presenter().Refused(kMainId));
  }

  void ExpectRemovalToBlankThePageBehindAPictureOnItsWay() {
    const int removed_before = TimesReceived("voip_viewRemoved");
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(round);
      ChangeView(kMainId, 300 + round, 200);
      Send(0, 100 + 2 * round, {{"command", "voip_mainWindowRemove"}});
      ASSERT_TRUE(RunUntil(
          [&] { return TimesReceived("voip_viewRemoved") == removed_before + round + 1; }));
      EXPECT_TRUE(RunUntil([&] { return ShowsBlank(kMainId); }));
      Send(0, 101 + 2 * round, {{"command", "voip_mainWindowAdd"}});
      ASSERT_TRUE(RunUntil([&] { return ShowsUpright(kMainId); }));
    }
  }

  // Reads on a view's drawing thread, which owns the flag, whether the view's removal is
  // pending; a read runs after everything posted to the drawing loop before it.
  class RemovalProbe {
  public:
    RemovalProbe(pp::MessageLoop loop, const bool *remove_pending)
        : loop_(loop), remove_pending_(remove_pending) {}
    void Post() {
      answered_ = false;
      loop_.PostWork(factory_.NewCallback(&RemovalProbe::Read), 0);
    }
    bool answered() const { return answered_; }
    bool pending() const { return pending_; }

  private:
    void Read(int32_t result) {
      if (result != PP_OK)
        return;
      pending_ = *remove_pending_;
      answered_ = true;
    }

    pp::MessageLoop loop_;
    const bool *remove_pending_;
    std::atomic<bool> answered_{false};
    std::atomic<bool> pending_{false};
    pp::CompletionCallbackFactory<RemovalProbe> factory_{this};
  };

  // Adds the secondary instance's view, asks for its removal and destroys the instance in the
  // middle of it. The drawing side takes the removal at once but finishes it only at its next
  // step, which waits for the page's completion of its last frame, queued on the main loop. With
  // `stuck`, the instance goes while the main loop stands still; otherwise the main loop runs
  // that completion, the drawing side finishes the removal, and the instance goes while the main
  // thread's step is still queued. Then the main loop runs what was posted to it. The engine
  // must drop the window once, and the page hear of it once. `DrawLoopOf(handle)` is the view's
  // drawing loop.
  template <class Handle> void DestroySecondaryDuringItsRemoval(bool stuck) {
    Create(kSecondaryId, 200, 100);
    Post(kSecondaryId, R"({"instance_type":"secondary"})");
    Send(0, 2, {{"command", "voip_secondaryWindowAdd"}});
    ASSERT_EQ(1u, renderer_.Windows());
    auto *view = static_cast<Handle *>(renderer_.last_window);
    RemovalProbe probe(DrawLoopOf(view), &view->removePending);
    EXPECT_CALL(engine_, WindowRemove(view))
        .WillOnce(::testing::Invoke(&renderer_, &TestRenderWindows::Remove));
    Send(0, 3, {{"command", "voip_secondaryWindowRemove"}});
    probe.Post();
    ASSERT_TRUE(WaitWithoutMainLoop([&] { return probe.answered(); }));
    EXPECT_TRUE(probe.pending()) << "the removal reached the drawing side and waits there";
    if (stuck) {
      Destroy(kSecondaryId);
    } else {
      // The main loop's first work is the completion; the next one is this check.
      bool finished = false;
      bool destroyed = false;
      EXPECT_TRUE(RunUntil([&] {
        if (!destroyed) {
          finished = WaitWithoutMainLoop([&] {
            if (probe.answered() && probe.pending())
              probe.Post();
            return probe.answered() && !probe.pending();
          });
          Destroy(kSecondaryId);
          destroyed = true;
        }
        return true;
      }));
      EXPECT_TRUE(finished) << "the drawing side finished the removal";
    }
    EXPECT_TRUE(RunUntil([] { return true; }));
    ::testing::Mock::VerifyAndClearExpectations(&engine_);
    const std::vector<nlohmann::json> payloads = TakePayloads();
    EXPECT_EQ(1, std::count(
                     payloads.begin(), payloads.end(),
                     nlohmann::json({{"command", "voip_viewRemoved"}, {"type", 2}, {"views", 0}})));
  }

  bool Received(const std::string &command) { return TimesReceived(command) > 0; }
  int TimesReceived(const std::string &command) {
    int times = 0;
    for (const auto &message : browser_.MessagesSince(0))
      times += message.text.find(command) != std::string::npos;
    return times;
  }

  ::testing::NiceMock<voip2::MockVoip2> engine_;
  TestRenderWindows renderer_;
  pepper_browser::Browser browser_;
  const PPP_Instance_1_1 *instances_ = nullptr;
  const PPP_Messaging_1_0 *messaging_ = nullptr;
  VoipWrapper::EngineFactory saved_factory_;
  bool give_engine_ = true;
  int engines_created_ = 0;
  voip2::VoipConnection *connection_ = nullptr;
  voip2::VoipObserver *observer_ = nullptr;
  std::string path_;
  std::vector<PP_Instance> created_;
  size_t seen_ = 0;
};

#endif // TELVO_PLUGIN_FIXTURE_H_
