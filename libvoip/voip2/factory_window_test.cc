// The factory's engine with its shipped components, driven only by the page's commands, makes
// and removes the real render window of a view over the process's render modules.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "libvoip/voip2/fake_voip_page.h"
#include "libvoip/voip2/voip2.h"
#include "platform/gdi/wingdi.h"
#include "render/layout/render_factory.h"
#include "testing/fake_render_module.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace voip2 {
namespace {

// The window's module is made and destroyed on "voip.w" while the test thread watches.
std::atomic<webrtc::FakeRenderModule *> made_module{nullptr};
std::atomic<bool> module_gone{false};

class WatchedModule : public webrtc::FakeRenderModule {
public:
  ~WatchedModule() override { module_gone = true; }
};

webrtc::VideoRenderModule *MakeFakeModule(void *, void *, void *,
                                          webrtc::CriticalSectionWrapper *) {
  auto *module = new WatchedModule;
  made_module = module;
  return module;
}

// The page: keeps the window aspects the engine reports.
class PageDouble : public FakeVoipPage {
public:
  void FrameSizeChanged(void *window, float proportion) override {
    std::lock_guard<std::mutex> hold(lock);
    aspects.emplace_back(window, proportion);
  }

  std::mutex lock;
  std::vector<std::pair<void *, float>> aspects;
};

// A bitmap handle of the page: a top-down 32-bit section of one colour.
HBITMAP MakeBitmap(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits)
    std::fill_n(static_cast<uint32_t *>(bits), width * height, 0xFF2080C0u);
  return bitmap;
}

bool HasStream(webrtc::FakeRenderModule *module, const std::string &name, bool with_picture) {
  std::lock_guard<std::recursive_mutex> hold(module->streams_lock);
  for (auto &stream : module->streams) {
    std::lock_guard<std::mutex> picture(stream.second->sink.lock);
    if (stream.second->name == name && (!with_picture || stream.second->sink.frames > 0))
      return true;
  }
  return false;
}

TEST(FactoryEngineWindow, PageCommandsMakeAndRemoveTheRealWindow) {
  webrtc::SetProcessRenderModuleMaker(&MakeFakeModule);
  talk_base::TempFolder folder;
  PageDouble page;
  Voip2 *engine = Voip2::Create(&page, &page, "tag", folder.path().c_str(), "", nullptr, nullptr,
                                nullptr);
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->Init(false, nullptr));
  // The page's reports come on "voip.s".
  engine->StartServiceThread();
  engine->SetAccount("alice", AccountType(0));

  int view = 0;
  WindowSettings settings;
  engine->WindowAdd(&view, &settings);
  ASSERT_TRUE(talk_base::WaitUntil([] { return made_module != nullptr; }));
  webrtc::FakeRenderModule *module = made_module;

  engine->CallStart("bob", nullptr, nullptr);
  EXPECT_TRUE(talk_base::WaitUntil([&] { return HasStream(module, "bob", false); }));
  engine->CallStart("carol", nullptr, nullptr);
  EXPECT_TRUE(talk_base::WaitUntil([&] { return HasStream(module, "carol", false); }));
  HBITMAP bitmap = MakeBitmap(8, 6);
  ASSERT_NE(bitmap, nullptr);
  engine->WindowSetPicture(&view, bitmap);
  EXPECT_TRUE(talk_base::WaitUntil([&] { return HasStream(module, "@background", true); }));
  DeleteObject(bitmap);

  // With two peers the window's content is 4:3 (message 58), once the view has a size.
  EXPECT_TRUE(talk_base::WaitUntil([&] {
    module->Compose();
    std::lock_guard<std::mutex> hold(page.lock);
    return !page.aspects.empty();
  }));
  {
    std::lock_guard<std::mutex> hold(page.lock);
    ASSERT_EQ(page.aspects.size(), 1u);
    EXPECT_EQ(page.aspects[0].first, &view);
    EXPECT_FLOAT_EQ(page.aspects[0].second, 4.f / 3.f);
  }

  // Bob's session ends; his tile goes, carol's stays.
  engine->CallDecline("bob", false);
  EXPECT_TRUE(talk_base::WaitUntil([&] { return !HasStream(module, "bob", false); }));
  EXPECT_TRUE(HasStream(module, "carol", false));
  engine->WindowRemove(&view);
  EXPECT_TRUE(talk_base::WaitUntil([] { return module_gone.load(); }));
  Voip2::Destroy(engine);
  webrtc::SetProcessRenderModuleMaker(nullptr);
}

} // namespace
} // namespace voip2
