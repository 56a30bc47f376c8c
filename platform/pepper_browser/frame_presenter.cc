/*
 * Hands finished pictures to the main loop and reports back to the loop that asked. Present marks
 * the surface as presenting and posts a Delivery; RunDelivery clears the mark, shows the picture
 * and then posts the callback. Counts and last pictures are kept per instance under one lock,
 * shared by Show and the readers.
 */
#include "platform/pepper_browser/frame_presenter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/pepper_browser/png_file.h"

namespace pepper_browser {

struct FramePresenter::Delivery {
  FramePresenter *presenter;
  std::shared_ptr<PresentedSurface> surface;
  Picture picture;
  PP_CompletionCallback done;
  // Weak: the main loop's own queue holds this delivery.
  std::weak_ptr<HostMessageLoop> done_loop;
};

FramePresenter::FramePresenter(std::shared_ptr<HostMessageLoop> main_loop, std::string frames_dir)
    : main_loop_(std::move(main_loop)), frames_dir_(std::move(frames_dir)) {}

int32_t FramePresenter::Present(const std::shared_ptr<PresentedSurface> &surface, Picture picture,
                                const PP_CompletionCallback &done) {
  if (!done.func) {
    Show(surface->instance, std::move(picture));
    return PP_OK;
  }
  // Test and set in one step, so of two threads flushing one surface only one gets through.
  if (surface->presenting.exchange(true))
    return PP_ERROR_INPROGRESS;
  std::shared_ptr<HostMessageLoop> done_loop = HostMessageLoop::Current();
  auto *delivery =
      new Delivery{this, surface, std::move(picture), done, done_loop ? done_loop : main_loop_};
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // With now 1000 and the next refresh at 1010, the picture waits 10 ms and the following one may
  // come at 1026.
  const int64_t refresh = std::max(now, surface->next_refresh_ms.load());
  surface->next_refresh_ms = refresh + kRefreshMs;
  main_loop_->PostWork(PP_CompletionCallback{&FramePresenter::RunDelivery, delivery, 0},
                       refresh - now, PP_OK);
  return PP_OK_COMPLETIONPENDING;
}

void FramePresenter::RunDelivery(void *data, int32_t result) {
  // Takes ownership back from the queue, so the delivery is freed on both paths.
  std::unique_ptr<Delivery> delivery(static_cast<Delivery *>(data));
  // Cleared before the callback can run, so the callback may flush again.
  delivery->surface->presenting = false;
  std::shared_ptr<HostMessageLoop> done_loop = delivery->done_loop.lock();
  if (result != PP_OK || !done_loop) {
    // The main loop or the caller's loop is going away: nothing is shown, nothing more queued.
    delivery->done.func(delivery->done.user_data, PP_ERROR_ABORTED);
    return;
  }
  delivery->presenter->Show(delivery->surface->instance, std::move(delivery->picture));
  // Posted after Show, which is what makes completion mean shown.
  done_loop->PostWork(delivery->done, 0, PP_OK);
}

void FramePresenter::Show(PP_Instance instance, Picture picture) {
  // Held while writing, so that a picture counted as shown is on disk.
  std::lock_guard<std::mutex> hold(lock_);
  // A new instance starts at 0, giving a name such as /instance11_frame00000.png.
  int &frame = presented_[instance];
  if (!frames_dir_.empty()) {
    char name[64];
    std::snprintf(name, sizeof(name), "/instance%d_frame%05d.png", instance, frame);
    WritePng(frames_dir_ + name, picture.width, picture.height, picture.rgba);
  }
  ++frame;
  last_[instance] = std::move(picture);
}

Picture FramePresenter::Last(PP_Instance instance) {
  std::lock_guard<std::mutex> hold(lock_);
  return last_[instance];
}

void FramePresenter::CountRefused(PP_Instance instance) {
  std::lock_guard<std::mutex> hold(lock_);
  ++refused_[instance];
}

int FramePresenter::Refused(PP_Instance instance) {
  std::lock_guard<std::mutex> hold(lock_);
  return refused_[instance];
}

int FramePresenter::Presented(PP_Instance instance) {
  std::lock_guard<std::mutex> hold(lock_);
  // Looks up without adding an entry for an unknown instance.
  auto found = presented_.find(instance);
  return found == presented_.end() ? 0 : found->second;
}

} // namespace pepper_browser
