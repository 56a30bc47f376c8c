// A render module without a view: it keeps its streams and, when a test composes a frame, asks
// each stream's feedback for its draw entries as the drawing thread would.
#ifndef TESTING_FAKE_RENDER_MODULE_H_
#define TESTING_FAKE_RENDER_MODULE_H_

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "render/module/video_render_interfaces.h"

namespace webrtc {

class FakeRenderStream : public VideoRenderCallback {
public:
  int32_t RenderFrame(VideoFrame &frame) override {
    std::lock_guard<std::mutex> hold(lock);
    picture.SwapFrame(frame);
    ++frames;
    return 0;
  }
  std::mutex lock;
  VideoFrame picture;
  int frames = 0;
};

struct FakeStream {
  VideoRenderFeedback *feedback = nullptr;
  std::string name;
  FakeRenderStream sink;
};

struct FakeDrawn {
  std::string name;
  RenderPlacement entry;
};

class FakeRenderModule : public VideoRenderModule {
public:
  FakeRenderModule() { ++Live(); }
  ~FakeRenderModule() override { --Live(); }
  // Modules that exist now.
  static int &Live() {
    static int live = 0;
    return live;
  }

  bool StartRender() override { return start_result; }
  bool StopRender() override { return true; }
  VideoRenderCallback *AddRenderStream(uint32_t id, VideoRenderFeedback *feedback,
                                       const std::string &name) override {
    std::lock_guard<std::recursive_mutex> hold(streams_lock);
    auto &stream = streams[id];
    if (stream)
      return nullptr;
    stream.reset(new FakeStream);
    stream->feedback = feedback;
    stream->name = name;
    return &stream->sink;
  }
  void DeleteRenderStream(uint32_t id) override {
    std::lock_guard<std::recursive_mutex> hold(streams_lock);
    streams.erase(id);
  }
  int32_t GetViewSize(uint32_t *width, uint32_t *height) override {
    *width = view_width;
    *height = view_height;
    return 0;
  }
  void SetRenderParams(const std::string &text) override { params = text; }
  bool HasView() override { return true; }

  // One composition: every stream's drawn entries, front (smallest z) first.
  std::vector<FakeDrawn> Compose() {
    std::lock_guard<std::recursive_mutex> hold(streams_lock);
    std::vector<FakeDrawn> drawn;
    for (auto &stream : streams) {
      RenderViewInfo info;
      info.view_width = view_width;
      info.view_height = view_height;
      {
        std::lock_guard<std::mutex> picture(stream.second->sink.lock);
        info.picture_width = stream.second->sink.picture.width;
        info.picture_height = stream.second->sink.picture.height;
      }
      RenderPlacementList entries;
      stream.second->feedback->GetPlacement(stream.first, info, &entries);
      bool any = false;
      for (const RenderPlacement &entry : entries) {
        if (entry.draw) {
          drawn.push_back({stream.second->name, entry});
          any = true;
        }
      }
      // The picture hook runs for every stream that draws, as the real sink asks it.
      if (any) {
        std::lock_guard<std::mutex> picture(stream.second->sink.lock);
        VideoFrame out;
        bool changed = false;
        stream.second->feedback->GetImage(stream.first, stream.second->sink.picture, &out,
                                          &changed);
      }
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const FakeDrawn &a, const FakeDrawn &b) { return a.entry.z < b.entry.z; });
    return drawn;
  }

  std::recursive_mutex streams_lock;
  std::map<uint32_t, std::unique_ptr<FakeStream>> streams;
  uint32_t view_width = 640;
  uint32_t view_height = 480;
  bool start_result = true;
  std::string params;
};

} // namespace webrtc

#endif // TESTING_FAKE_RENDER_MODULE_H_
