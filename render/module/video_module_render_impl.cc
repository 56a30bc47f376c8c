/*
 * Composes the frames of one call window from its render streams. Render asks each sink for its
 * frame and each stream's feedback for placements, sorts the entries by depth and hands them to
 * the device proxy, unless the last drawn frame already shows the same. Starting depends on two
 * flags, the caller's wish and the view's readiness, so a lost view that comes back resumes if
 * rendering is still wanted. Render takes the stream lock but not the view lock, so a stop can
 * wait for the draw thread.
 */
#include "render/module/video_module_render_impl.h"

#include <algorithm>
#include <vector>

namespace webrtc {

VideoModuleRenderImpl::VideoModuleRenderImpl(void *handle, void *mouse_handler,
                                             CriticalSectionWrapper *shared_lock,
                                             const RenderModuleParts &parts)
    : shared_lock_(shared_lock) {
  if (handle != nullptr && parts.make_view != nullptr) {
    // The proxy comes first: the view gets `this` and may call back, and Render uses the proxy
    // unchecked. When this branch is skipped both pointers stay null, and start and stop test
    // view_.
    proxy_ = std::make_unique<VideoRenderDeviceProxy>(parts.devices);
    view_ = parts.make_view(handle, this, mouse_handler);
  }
}

// The items delete their streams first; the view goes before the proxy it draws through.
VideoModuleRenderImpl::~VideoModuleRenderImpl() {
  view_.reset();
  proxy_.reset();
}

bool VideoModuleRenderImpl::StartRender() {
  std::lock_guard<std::recursive_mutex> hold(view_lock_);
  if (!view_ready_ || !view_) {
    render_wanted_ = true;
    return true;
  }
  if (render_wanted_) {
    return true;
  }
  // A failed start clears the wish, so the next StartRender tries again instead of returning early
  // above.
  render_wanted_ = proxy_->Start(*view_);
  return render_wanted_;
}

bool VideoModuleRenderImpl::StopRender() {
  std::lock_guard<std::recursive_mutex> hold(view_lock_);
  render_wanted_ = false;
  if (!view_) {
    return true;
  }
  return proxy_->Stop(*view_);
}

VideoRenderCallback *VideoModuleRenderImpl::AddRenderStream(uint32_t render_id,
                                                            VideoRenderFeedback *feedback,
                                                            const std::string &) {
  if (feedback == nullptr) {
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> hold(streams_lock_);
  // operator[] puts in an empty slot for a new id; a filled slot means a duplicate, and the stream
  // already there is left untouched.
  std::unique_ptr<VideoDataSink> &sink = streams_[render_id];
  if (sink) {
    return nullptr;
  }
  sink = std::make_unique<VideoDataSink>(feedback);
  return sink.get();
}

void VideoModuleRenderImpl::DeleteRenderStream(uint32_t render_id) {
  std::lock_guard<std::recursive_mutex> hold(streams_lock_);
  streams_.erase(render_id);
}

int32_t VideoModuleRenderImpl::GetViewSize(uint32_t *width, uint32_t *height) {
  std::lock_guard<std::recursive_mutex> hold(streams_lock_);
  *width = width_;
  *height = height_;
  return 0;
}

void VideoModuleRenderImpl::SetRenderParams(const std::string &text) {
  std::lock_guard<std::recursive_mutex> hold(view_lock_);
  if (proxy_) {
    // Text before flag: a Render that sees the flag then finds the new text in the proxy.
    proxy_->SetParams(text);
    params_changed_ = true;
  }
}

RenderResult VideoModuleRenderImpl::Render(uint32_t width, uint32_t height, bool redraw) {
  // Held until the draw is over: the items keep bare frame pointers taken from the sinks, and
  // DeleteRenderStream must wait before it destroys one.
  std::lock_guard<std::recursive_mutex> hold(streams_lock_);
  width_ = width;
  height_ = height;
  std::vector<DrawItem> items;
  RenderPlacementList entries;
  for (auto &[render_id, sink] : streams_) {
    bool changed = false;
    const VideoFrame *frame = sink->TakeFrameToDraw(render_id, &changed);
    if (frame == nullptr) {
      continue;
    }
    RenderViewInfo info;
    info.view_width = width;
    info.view_height = height;
    info.picture_width = frame->width;
    info.picture_height = frame->height;
    info.rotation = frame->rotation;
    entries.clear();
    sink->feedback()->GetPlacement(render_id, info, &entries);
    for (const RenderPlacement &entry : entries) {
      items.push_back({render_id, frame, entry, changed});
    }
  }
  // Largest z first, so the smallest ends on top; equal depths keep their collection order.
  std::stable_sort(items.begin(), items.end(), [](const DrawItem &a, const DrawItem &b) {
    return a.placement.z > b.placement.z;
  });
  const bool params_changed = params_changed_.exchange(false);
  // A stopped proxy must still reach Draw, even with an unchanged picture, because Draw sets
  // `stop`, which tells the view to stop asking.
  if (!redraw && !params_changed && last_drawn_.Shows(width, height, items) && proxy_->Started()) {
    return RenderResult::kNothingNew;
  }
  bool stop = false;
  // A frame that failed is drawn again at the next step, whatever it shows.
  if (proxy_->Draw(width, height, items, &stop)) {
    last_drawn_.Remember(width, height, items);
  } else {
    last_drawn_.Forget();
  }
  return stop ? RenderResult::kStopped : RenderResult::kNewFrame;
}

void VideoModuleRenderImpl::OnContextReplaced() { proxy_->ContextReplaced(); }

int32_t VideoModuleRenderImpl::OnWindowEvent(int32_t) {
  std::lock_guard<std::recursive_mutex> hold(view_lock_);
  if (view_ready_ && view_) {
    // Just readiness is dropped; render_wanted_ stays, so OnViewReady starts the view again. A
    // repeated event finds the flag false and does nothing.
    view_ready_ = false;
    proxy_->Stop(*view_);
  }
  return 0;
}

void VideoModuleRenderImpl::OnViewReady() {
  std::lock_guard<std::recursive_mutex> hold(view_lock_);
  if (view_ready_) {
    return;
  }
  view_ready_ = true;
  // The first call comes from inside the view's construction, before view_ is set; the start
  // asked for meanwhile is then carried out by the next StartRender.
  if (render_wanted_ && view_) {
    render_wanted_ = proxy_->Start(*view_);
  }
}

void VideoModuleRenderImpl::EnterSharedLock() {
  if (shared_lock_ != nullptr) {
    shared_lock_->Enter();
  }
}

void VideoModuleRenderImpl::LeaveSharedLock() {
  if (shared_lock_ != nullptr) {
    shared_lock_->Leave();
  }
}

} // namespace webrtc
