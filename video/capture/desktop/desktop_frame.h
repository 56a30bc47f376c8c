// One captured screen picture: 32-bit pixels (blue, green, red, alpha) with their size, stride,
// the region that changed, the screen's dots per inch, the capture time and the producer's tag;
// frames that own a heap buffer, and frames that share another frame's pixels through an atomic
// count. Frames move between threads whole.
#ifndef VIDEO_CAPTURE_DESKTOP_DESKTOP_FRAME_H_
#define VIDEO_CAPTURE_DESKTOP_DESKTOP_FRAME_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "video/capture/desktop/desktop_geometry.h"
#include "video/capture/desktop/desktop_region.h"

namespace webrtc {

class SharedMemory;

class DesktopFrame {
public:
  static constexpr int kBytesPerPixel = 4;

  virtual ~DesktopFrame() = default;
  DesktopFrame(const DesktopFrame &) = delete;
  DesktopFrame &operator=(const DesktopFrame &) = delete;

  const DesktopSize &size() const { return size_; }
  int32_t stride() const { return stride_; }
  uint8_t *data() const { return data_; }
  SharedMemory *shared_memory() const { return shared_memory_; }
  DesktopRegion *mutable_updated_region() { return &updated_region_; }
  const DesktopRegion &updated_region() const { return updated_region_; }
  const DesktopVector &dpi() const { return dpi_; }
  void set_dpi(const DesktopVector &dpi) { dpi_ = dpi; }
  int64_t capture_time_ms() const { return capture_time_ms_; }
  void set_capture_time_ms(int64_t time) { capture_time_ms_ = time; }
  uint32_t capturer_id() const { return capturer_id_; }
  void set_capturer_id(uint32_t id) { capturer_id_ = id; }

  uint8_t *GetFrameDataAtPos(const DesktopVector &pos) const {
    return data_ + stride_ * pos.y + kBytesPerPixel * pos.x;
  }
  // The rectangle must lie inside this frame.
  void CopyPixelsFrom(const uint8_t *src_buffer, int src_stride, const DesktopRect &dest_rect);
  // The source area of the rectangle's size at `src_pos` must lie inside `src_frame`.
  void CopyPixelsFrom(const DesktopFrame &src_frame, const DesktopVector &src_pos,
                      const DesktopRect &dest_rect);

protected:
  DesktopFrame(DesktopSize size, int32_t stride, uint8_t *data, SharedMemory *shared_memory)
      : data_(data), shared_memory_(shared_memory), size_(size), stride_(stride) {}

  uint8_t *const data_;
  SharedMemory *const shared_memory_;

private:
  const DesktopSize size_;
  const int32_t stride_;
  DesktopRegion updated_region_;
  DesktopVector dpi_;
  int64_t capture_time_ms_ = 0;
  uint32_t capturer_id_ = 0;
};

class BasicDesktopFrame : public DesktopFrame {
public:
  explicit BasicDesktopFrame(DesktopSize size);
  ~BasicDesktopFrame() override;
};

class SharedDesktopFrame : public DesktopFrame {
public:
  static std::unique_ptr<SharedDesktopFrame> Wrap(std::unique_ptr<DesktopFrame> frame);
  ~SharedDesktopFrame() override;

  // A second frame over the same pixels with this one's dpi, time, tag and a copy of its region.
  std::unique_ptr<SharedDesktopFrame> Share();
  bool IsShared();
  DesktopFrame *GetUnderlyingFrame();

private:
  class Core;
  explicit SharedDesktopFrame(Core *core);
  Core *core_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_DESKTOP_FRAME_H_
