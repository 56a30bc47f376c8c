#include "render/module/video_render_device_proxy.h"

#include <cstdio>
#include <set>

namespace webrtc {

VideoRenderDeviceProxy::VideoRenderDeviceProxy(const RenderDeviceMakers &makers)
    : makers_(makers) {}

VideoRenderDeviceProxy::~VideoRenderDeviceProxy() = default;

bool VideoRenderDeviceProxy::Start(RenderView &view) {
  std::lock_guard<std::mutex> hold(lock_);
  if (started_) {
    return true;
  }
  handle_ = view.Start();
  started_ = handle_ != nullptr;
  return started_;
}

bool VideoRenderDeviceProxy::Stop(RenderView &view) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!started_) {
      return view.Stop();
    }
    started_ = false;
  }
  // Once the view has stopped, its draw thread no longer runs: the GL objects go here, with the
  // view's context made current under the GL lock. A draw thread that did not stop in time may
  // still use them: they stay until the proxy goes, after the view and its thread.
  const bool stopped = view.Stop();
  if (stopped && (device_ || !gl_streams_.empty()) &&
      !view.RunWithCurrentContext([this] { ReleaseGlObjects(); })) {
    std::fprintf(stderr, "render: GL objects of a view without a context left to it\n");
  }
  handle_ = nullptr;
  return stopped;
}

bool VideoRenderDeviceProxy::Started() {
  std::lock_guard<std::mutex> hold(lock_);
  return started_;
}

void VideoRenderDeviceProxy::SetParams(const std::string &text) {
  std::lock_guard<std::mutex> hold(lock_);
  params_ = text;
  params_changed_ = true;
}

void VideoRenderDeviceProxy::ReleaseGlObjects() {
  gl_streams_.clear();
  device_.reset();
}

// Their names meant objects of the old context; in the new one, where nothing is made yet, the
// deletes name nothing.
void VideoRenderDeviceProxy::ContextReplaced() { ReleaseGlObjects(); }

bool VideoRenderDeviceProxy::Draw(uint32_t width, uint32_t height,
                                  const std::vector<DrawItem> &items, bool *stop) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!started_) {
      ReleaseGlObjects();
      *stop = true;
      return true;
    }
    if (!device_ && makers_.make_device != nullptr) {
      device_ = makers_.make_device();
      params_changed_ = device_ != nullptr;
    }
    // The device is the draw thread's: parameters reach it here, never from the module's thread.
    if (device_ && params_changed_) {
      device_->SetParams(params_);
      params_changed_ = false;
    }
  }
  if (!device_) {
    return false;
  }
  const int32_t begin = device_->BeginFrame(handle_, width, height);
  if (begin == VideoRenderDevice::kBeginContextLost) {
    ReleaseGlObjects();
    return false;
  }
  if (begin == VideoRenderDevice::kBeginFailed) {
    return false;
  }
  std::set<uint32_t> used;
  for (const DrawItem &item : items) {
    if (!item.placement.draw) {
      continue;
    }
    std::unique_ptr<VideoRenderStream> &stream = gl_streams_[item.render_id];
    if (!stream && makers_.make_stream != nullptr) {
      stream = makers_.make_stream();
    }
    if (!stream) {
      gl_streams_.erase(item.render_id);
      continue;
    }
    used.insert(item.render_id);
    stream->DrawFrame(begin, *item.frame, item.changed, item.placement, static_cast<float>(width),
                      static_cast<float>(height));
  }
  for (auto it = gl_streams_.begin(); it != gl_streams_.end();) {
    it = used.count(it->first) != 0 ? std::next(it) : gl_streams_.erase(it);
  }
  device_->EndFrame();
  return true;
}

} // namespace webrtc
