// The store of a received stream's decoded pictures until their render time, with the
// measurement of the smallest arrival-to-render delay. It has no lock: its owner (the render
// side's stream buffer) serialises every call with its store lock.
#ifndef VIDEO_CODING_VIDEO_FRAME_BUFFER_H_
#define VIDEO_CODING_VIDEO_FRAME_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "video/coding/video_frame.h"

namespace webrtc {

// The minimum of the last N values added; every entry starts at `initial`.
template <int N> class MinimumWindow {
public:
  explicit MinimumWindow(int32_t initial) {
    for (int32_t &node : nodes_)
      node = initial;
  }
  void Add(int32_t value) {
    int index = kLeaves + next_leaf_;
    next_leaf_ = (next_leaf_ + 1) % kLeaves;
    nodes_[index] = value;
    for (index /= 2; index >= 1; index /= 2)
      nodes_[index] =
          nodes_[2 * index] < nodes_[2 * index + 1] ? nodes_[2 * index] : nodes_[2 * index + 1];
  }
  int32_t Minimum() const { return nodes_[1]; }

private:
  static constexpr int kLeaves = N;
  int32_t nodes_[2 * N];
  int next_leaf_ = 0;
};

class VideoFrameBuffer {
public:
  // Pictures waiting beyond this many make InsertFrame refuse while no spare frame is left.
  static constexpr size_t kMaxReadyBeforeRefusal = 300;
  static constexpr int32_t kNoDelay = 0x7fffffff;

  VideoFrameBuffer() = default;
  virtual ~VideoFrameBuffer();
  VideoFrameBuffer(const VideoFrameBuffer &) = delete;
  VideoFrameBuffer &operator=(const VideoFrameBuffer &) = delete;

  // Swaps `frame`'s content into a stored frame (the caller gets a spare buffer back) and
  // returns the number of waiting pictures, or -1 when the store is full.
  int32_t InsertFrame(VideoFrame *frame);
  // The picture due at `now_ms`, or null; `next_wake_ms` gets the time of the next turn. Of
  // several due, the oldest whose successor is not yet due; those before it are dropped. The
  // picture belongs to the caller until it gives it back with ReturnFrame. `limit` is unused.
  VideoFrame *FrameToRender(uint32_t *next_wake_ms, uint32_t limit, uint32_t now_ms);
  void ReturnFrame(VideoFrame *frame);
  // Takes `time_base_ms` when it moved by more than 50 ms (a step back comes picture by picture
  // while pictures wait); none renders every picture on arrival. Returns the smallest one-second minimum of the arrival-to-render
  // delay over the last ten seconds, 0 before the first.
  int32_t SetRenderDelay(std::optional<int32_t> time_base_ms);
  // Deletes every stored frame; pictures handed out stay the caller's until returned.
  void ReleaseAll();

  size_t ready_count() const { return ready_.size(); }
  // Pictures never handed out: too late or too far ahead, or stale (the next was due as well).
  int32_t frames_dropped() const { return frames_dropped_; }
  size_t free_count() const { return free_.size(); }

private:
  uint32_t RenderTime(const VideoFrame &frame, uint32_t now_ms) const;
  // The oldest waiting picture's render time has come (and it is not too late to show).
  bool NextIsDue(uint32_t now_ms) const;
  // After a picture is handed out: the base in use moves towards an earlier one asked for.
  void StepBack();
  void Recycle(VideoFrame *frame);

  std::deque<VideoFrame *> ready_; // oldest first, owned
  std::deque<VideoFrame *> free_;  // owned
  std::optional<int32_t> time_base_ms_;  // in use
  std::optional<int32_t> asked_base_ms_; // the last one taken
  uint32_t last_timestamp_ = 0;
  MinimumWindow<32> interval_window_{30};
  MinimumWindow<10> slack_window_{kNoDelay};
  uint32_t second_start_ms_ = 0;
  int32_t second_minimum_ = kNoDelay;
  int32_t frames_dropped_ = 0;
};

} // namespace webrtc

#endif // VIDEO_CODING_VIDEO_FRAME_BUFFER_H_
