#include "video/coding/video_frame_buffer.h"

#include <algorithm>
#include <cstdlib>

namespace webrtc {
namespace {

constexpr int32_t kTooFarAheadMs = 3000;
constexpr int32_t kTooLateMs = 1000;
constexpr int32_t kDueWithinMs = 10;
constexpr uint32_t kIdleWakeMs = 33;
constexpr int32_t kTimeBaseToleranceMs = 50;
constexpr uint32_t kSecondMs = 1000;

// Differences of wrapping millisecond times.
int32_t Diff(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

} // namespace

VideoFrameBuffer::~VideoFrameBuffer() { ReleaseAll(); }

int32_t VideoFrameBuffer::InsertFrame(VideoFrame *frame) {
  VideoFrame *spare = nullptr;
  if (!free_.empty()) {
    spare = free_.front();
    free_.pop_front();
  } else if (ready_.size() <= kMaxReadyBeforeRefusal) {
    spare = new VideoFrame();
  } else {
    return -1;
  }
  spare->SwapFrame(*frame);
  ready_.push_back(spare);
  return static_cast<int32_t>(ready_.size());
}

uint32_t VideoFrameBuffer::RenderTime(const VideoFrame &frame, uint32_t now_ms) const {
  if (!time_base_ms_)
    return now_ms;
  return static_cast<uint32_t>(*time_base_ms_) + frame.rtp_time_ms;
}

VideoFrame *VideoFrameBuffer::FrameToRender(uint32_t *next_wake_ms, uint32_t /*limit*/,
                                            uint32_t now_ms) {
  VideoFrame *chosen = nullptr;
  uint32_t chosen_render_ms = 0;
  while (!ready_.empty() && chosen == nullptr) {
    VideoFrame *frame = ready_.front();
    const int32_t delay = Diff(now_ms, frame->time_ms);
    if (delay < second_minimum_)
      second_minimum_ = delay;
    const uint32_t render_ms = RenderTime(*frame, now_ms);
    const int32_t ahead = Diff(render_ms, now_ms);
    if (ahead > kDueWithinMs && ahead <= kTooFarAheadMs)
      break;
    ready_.pop_front();
    // A late picture (a re-send completed it, or the base stepped back) is still shown while
    // its slot lasts, that is until the next picture is due; after that it is stale.
    const bool stale = ahead < -kTooLateMs || ahead > kTooFarAheadMs || NextIsDue(now_ms);
    if (stale) {
      ++frames_dropped_;
      Recycle(frame);
      continue;
    }
    chosen = frame;
    chosen_render_ms = render_ms;
  }

  uint32_t next_wake = now_ms + kIdleWakeMs;
  if (time_base_ms_) {
    if (chosen != nullptr)
      next_wake = chosen_render_ms + 2 * static_cast<uint32_t>(interval_window_.Minimum()) - 1;
    if (!ready_.empty())
      next_wake = RenderTime(*ready_.front(), now_ms) + 2;
  }
  if (next_wake_ms != nullptr)
    *next_wake_ms = next_wake;

  if (chosen != nullptr) {
    StepBack();
    if (last_timestamp_ != 0)
      interval_window_.Add(static_cast<int32_t>((chosen->timestamp - last_timestamp_) / 90));
    last_timestamp_ = chosen->timestamp;
  }

  if (now_ms - second_start_ms_ >= kSecondMs) {
    slack_window_.Add(second_minimum_);
    second_start_ms_ = now_ms;
    second_minimum_ = kNoDelay;
  }
  return chosen;
}

void VideoFrameBuffer::StepBack() {
  // By half the shortest interval between pictures: each still comes after the one before.
  const int32_t step = interval_window_.Minimum() / 2;
  if (asked_base_ms_ && time_base_ms_ && *asked_base_ms_ < *time_base_ms_)
    time_base_ms_ =
        std::max<int64_t>(*asked_base_ms_, int64_t{*time_base_ms_} - std::max(1, step));
}

bool VideoFrameBuffer::NextIsDue(uint32_t now_ms) const {
  if (ready_.empty())
    return false;
  const int32_t ahead = Diff(RenderTime(*ready_.front(), now_ms), now_ms);
  return ahead <= 0 && ahead >= -kTooLateMs;
}

void VideoFrameBuffer::Recycle(VideoFrame *frame) {
  frame->width = 0;
  frame->height = 0;
  frame->time_ms = 0;
  frame->length = 0;
  frame->native_handle = nullptr;
  free_.push_back(frame);
}

void VideoFrameBuffer::ReturnFrame(VideoFrame *frame) {
  if (frame != nullptr)
    Recycle(frame);
}

int32_t VideoFrameBuffer::SetRenderDelay(std::optional<int32_t> time_base_ms) {
  if (!time_base_ms || !asked_base_ms_ ||
      std::abs(int64_t{*time_base_ms} - *asked_base_ms_) > kTimeBaseToleranceMs)
    asked_base_ms_ = time_base_ms;
  // A later base only makes pictures wait longer, and without one they are shown on arrival;
  // an earlier one would make several due at once, so while pictures wait it is reached
  // picture by picture (StepBack).
  if (!time_base_ms_ || !asked_base_ms_ || ready_.empty() || *asked_base_ms_ > *time_base_ms_)
    time_base_ms_ = asked_base_ms_;
  const int32_t minimum = slack_window_.Minimum();
  return minimum == kNoDelay ? 0 : minimum;
}

void VideoFrameBuffer::ReleaseAll() {
  for (VideoFrame *frame : ready_)
    delete frame;
  for (VideoFrame *frame : free_)
    delete frame;
  ready_.clear();
  free_.clear();
}

} // namespace webrtc
