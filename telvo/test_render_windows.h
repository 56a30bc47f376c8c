// The engine's window operations in the plugin tests, over the real renderer: for every window
// added with a view handle, a render module with the plugin's own render view, started, with one
// stream that shows a test picture over the whole view (red top half, blue bottom half); removing
// the window stops and destroys its module. Add, Remove and RemoveAll run on the caller's thread.
#ifndef TELVO_TEST_RENDER_WINDOWS_H_
#define TELVO_TEST_RENDER_WINDOWS_H_

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "render/render_item_interfaces.h"
#include "render/video_module_render_impl.h"
#include "render/window_types.h"

class TestRenderWindows {
public:
  static constexpr uint32_t kStreamId = 1;

  // Feeds the one stream its entry: the whole view, drawn.
  class WholeView : public webrtc::VideoRenderFeedback {
  public:
    void GetPlacement(uint32_t, const webrtc::RenderViewInfo &,
                      webrtc::RenderPlacementList *entries) override {
      webrtc::RenderPlacement entry;
      entry.rect = {0.f, 1.f, 0.f, 1.f};
      entry.draw = true;
      entries->push_back(entry);
    }
  };

  ~TestRenderWindows() { RemoveAll(); }

  void Add(void *window, const voip2::WindowSettings *settings) {
    last_settings = *settings;
    std::unique_ptr<webrtc::VideoRenderModule> module(
        webrtc::CreateVideoRenderModule(window, nullptr, nullptr, nullptr));
    if (!module || !module->StartRender()) {
      return;
    }
    webrtc::VideoRenderCallback *stream = module->AddRenderStream(kStreamId, &feedback_, "test");
    webrtc::VideoFrame picture = TestPicture();
    stream->RenderFrame(picture);
    std::lock_guard<std::mutex> hold(lock_);
    modules_[window] = std::move(module);
    last_window = window;
  }

  void Remove(void *window) {
    std::unique_ptr<webrtc::VideoRenderModule> module;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto found = modules_.find(window);
      if (found == modules_.end()) {
        return;
      }
      module = std::move(found->second);
      modules_.erase(found);
    }
    module->DeleteRenderStream(kStreamId);
    if (!module->StopRender()) {
      ++stops_failed;
    }
  }

  void RemoveAll() {
    while (void *window = AnyWindow()) {
      Remove(window);
    }
  }

  size_t Windows() {
    std::lock_guard<std::mutex> hold(lock_);
    return modules_.size();
  }

  void *last_window = nullptr;
  voip2::WindowSettings last_settings;
  int stops_failed = 0;

private:
  static webrtc::VideoFrame TestPicture() {
    constexpr uint32_t kSide = 8;
    webrtc::VideoFrame picture(webrtc::kVideoARGB);
    picture.width = picture.height = kSide;
    picture.VerifyAndAllocate(kSide * kSide * 4);
    picture.SetLength(kSide * kSide * 4);
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
      const bool top = i / kSide < kSide / 2;
      const uint8_t pixel[4] = {static_cast<uint8_t>(top ? 255 : 0), 0,
                                static_cast<uint8_t>(top ? 0 : 255), 255};
      std::memcpy(picture.buffer + i * 4, pixel, 4);
    }
    return picture;
  }

  void *AnyWindow() {
    std::lock_guard<std::mutex> hold(lock_);
    return modules_.empty() ? nullptr : modules_.begin()->first;
  }

  WholeView feedback_;
  std::mutex lock_;
  std::map<void *, std::unique_ptr<webrtc::VideoRenderModule>> modules_;
};

#endif // TELVO_TEST_RENDER_WINDOWS_H_
