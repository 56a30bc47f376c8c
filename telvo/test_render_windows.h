// The engine's window operations in the plugin tests, over the real renderer: for every window
// added with a view handle, a render module with the plugin's own render view and GL renderers,
// started, with one stream that shows a test picture over the whole view (red top half, blue
// bottom half), a new one at every frame unless the pictures are still; removing the window stops
// and destroys its module. The frames the GL device begins are counted. Add, Remove, RemoveAll,
// PushPicture and MoveEntry run on the caller's thread.
#ifndef TELVO_TEST_RENDER_WINDOWS_H_
#define TELVO_TEST_RENDER_WINDOWS_H_

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "render/geometry/window_types.h"
#include "render/gl/video_render_device_opengl_postfilter.h"
#include "render/module/render_item_interfaces.h"
#include "render/module/render_view.h"
#include "render/module/video_module_render_impl.h"

class TestRenderWindows {
public:
  static constexpr uint32_t kStreamId = 1;

  // Feeds the one stream its entry: the whole view but for the part MoveEntry takes off its
  // right edge, and while the pictures move, a new copy of the picture at every frame.
  class WholeView : public webrtc::VideoRenderFeedback {
  public:
    void GetPlacement(uint32_t, const webrtc::RenderViewInfo &,
                      webrtc::RenderPlacementList *entries) override {
      ++steps;
      webrtc::RenderPlacement entry;
      entry.rect = {0.f, right, 0.f, 1.f};
      entry.draw = true;
      entries->push_back(entry);
    }
    bool GetImage(uint32_t, const webrtc::VideoFrame &picture, webrtc::VideoFrame *out,
                  bool *changed) override {
      if (!moving || picture.length == 0 || out->CopyFrame(picture) != 0) {
        return false;
      }
      *changed = true;
      return true;
    }
    std::atomic<bool> moving{true};
    std::atomic<float> right{1.f};
    std::atomic<int> steps{0}; // compositions of the view, drawn or not
  };

  ~TestRenderWindows() { RemoveAll(); }

  void Add(void *window, const voip2::WindowSettings *settings) {
    last_settings = *settings;
    webrtc::RenderModuleParts parts;
    parts.make_view = &webrtc::CreateRenderView;
    parts.devices = {&MakeCountedDevice, &webrtc::MakeGl2Stream};
    auto module = std::make_unique<webrtc::VideoModuleRenderImpl>(window, nullptr, nullptr, parts);
    if (!module->HasView() || !module->StartRender()) {
      return;
    }
    webrtc::VideoRenderCallback *stream = module->AddRenderStream(kStreamId, &feedback_, "test");
    webrtc::VideoFrame picture = TestPicture();
    stream->RenderFrame(picture);
    std::lock_guard<std::mutex> hold(lock_);
    modules_[window] = std::move(module);
    streams_[window] = stream;
    last_window = window;
  }

  // From the next window on, each frame shows the pictures pushed, no new one of its own.
  void ShowStill() { feedback_.moving = false; }
  // A new picture for every window.
  void PushPicture() {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto &entry : streams_) {
      webrtc::VideoFrame picture = TestPicture();
      entry.second->RenderFrame(picture);
    }
  }
  // The entry's right edge moves between the view's and three quarters of it.
  void MoveEntry() { feedback_.right = feedback_.right == 1.f ? 0.75f : 1.f; }
  int Steps() const { return feedback_.steps; }
  static int FramesBegun() { return frames_begun_; }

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
      streams_.erase(window);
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
  // The views' GL device, counting the frames it begins.
  class CountedDevice : public webrtc::VideoRenderDevice {
  public:
    int32_t BeginFrame(void *window, uint32_t width, uint32_t height) override {
      ++frames_begun_;
      return device_->BeginFrame(window, width, height);
    }
    void EndFrame() override { device_->EndFrame(); }
    void SetParams(const std::string &text) override { device_->SetParams(text); }

  private:
    const std::unique_ptr<webrtc::VideoRenderDevice> device_ = webrtc::MakePostfilterDevice();
  };
  static std::unique_ptr<webrtc::VideoRenderDevice> MakeCountedDevice() {
    return std::make_unique<CountedDevice>();
  }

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
  std::map<void *, webrtc::VideoRenderCallback *> streams_;
  static inline std::atomic<int> frames_begun_{0};
};

#endif // TELVO_TEST_RENDER_WINDOWS_H_
