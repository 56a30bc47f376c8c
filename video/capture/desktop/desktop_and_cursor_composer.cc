/*
 * Passes capture requests on to a wrapped capturer and draws the mouse pointer into the frames
 * that come back. Each round asks the mouse monitor first, whose callbacks store shape, state and
 * position, then the capturer, whose result is wrapped in a cursor frame before it goes to the
 * caller's callback. Start must come before CaptureFrame, since it stores that callback and
 * registers this object with both sources.
 */
#include "video/capture/desktop/desktop_and_cursor_composer.h"

namespace webrtc {
namespace {

// Source colours are taken as already multiplied by their alpha, so only the destination is
// weighted: alpha 128, destination 200 and source 50 give 200 * 127 / 255 + 50 = 149. The sum fits
// a byte as long as no source channel exceeds alpha. A partly transparent pixel leaves the
// destination's fourth byte as it was.
void AlphaBlend(uint8_t *dest, int dest_stride, const uint8_t *src, int src_stride,
                const DesktopSize &size) {
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const uint8_t *s = src + x * DesktopFrame::kBytesPerPixel;
      uint8_t *d = dest + x * DesktopFrame::kBytesPerPixel;
      const uint32_t alpha = s[3];
      if (alpha == 255) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[3];
      } else if (alpha != 0) {
        for (int channel = 0; channel < 3; ++channel)
          d[channel] = static_cast<uint8_t>(d[channel] * (255 - alpha) / 255 + s[channel]);
      }
    }
    src += src_stride;
    dest += dest_stride;
  }
}

} // namespace

// The base class is initialised before original_frame_, so `frame` is still set when its size and
// data pointer are read; both objects then refer to the same pixels.
DesktopFrameWithCursor::DesktopFrameWithCursor(std::unique_ptr<DesktopFrame> frame,
                                               const MouseCursor &cursor,
                                               const DesktopVector &position)
    : DesktopFrame(frame->size(), frame->stride(), frame->data(), frame->shared_memory()),
      original_frame_(std::move(frame)) {
  set_dpi(original_frame_->dpi());
  set_capture_time_ms(original_frame_->capture_time_ms());
  set_capturer_id(original_frame_->capturer_id());
  mutable_updated_region()->Swap(original_frame_->mutable_updated_region());

  // The hotspot is the image point that lies on `position`. Position (5, 100) with hotspot (8, 4)
  // puts the image at (-3, 96); clipping moves the target to (0, 96), and origin_shift (3, 0)
  // skips the hidden columns.
  const DesktopVector image_pos = position.subtract(cursor.hotspot());
  DesktopRect target = DesktopRect::MakeOriginSize(image_pos, cursor.image()->size());
  target.IntersectWith(DesktopRect::MakeSize(size()));
  if (target.is_empty())
    return;
  const DesktopVector origin_shift = target.top_left().subtract(image_pos);
  restore_position_ = target.top_left();
  restore_frame_ = std::make_unique<BasicDesktopFrame>(target.size());
  restore_frame_->CopyPixelsFrom(*this, target.top_left(), DesktopRect::MakeSize(target.size()));
  AlphaBlend(GetFrameDataAtPos(target.top_left()), stride(),
             cursor.image()->GetFrameDataAtPos(origin_shift), cursor.image()->stride(),
             target.size());
}

DesktopFrameWithCursor::~DesktopFrameWithCursor() {
  // restore_frame_ is null when no part of the cursor fell inside the frame. Members are destroyed
  // after this body, so original_frame_ still holds the pixels being written.
  if (restore_frame_)
    CopyPixelsFrom(*restore_frame_, DesktopVector(),
                   DesktopRect::MakeOriginSize(restore_position_, restore_frame_->size()));
}

DesktopAndCursorComposer::DesktopAndCursorComposer(
    std::unique_ptr<DesktopCapturer> desktop_capturer,
    std::unique_ptr<MouseCursorMonitor> mouse_monitor)
    : desktop_capturer_(std::move(desktop_capturer)), mouse_monitor_(std::move(mouse_monitor)) {}

DesktopAndCursorComposer::~DesktopAndCursorComposer() = default;

void DesktopAndCursorComposer::Start(DesktopCapturer::Callback *callback) {
  callback_ = callback;
  if (mouse_monitor_)
    mouse_monitor_->Init(this, MouseCursorMonitor::SHAPE_AND_POSITION);
  desktop_capturer_->Start(this);
}

void DesktopAndCursorComposer::SetSharedMemoryFactory(
    std::unique_ptr<SharedMemoryFactory> factory) {
  desktop_capturer_->SetSharedMemoryFactory(std::move(factory));
}

void DesktopAndCursorComposer::CaptureFrame() {
  if (mouse_monitor_)
    mouse_monitor_->Capture();
  desktop_capturer_->CaptureFrame();
}

void DesktopAndCursorComposer::SetExcludedWindow(void *window) {
  desktop_capturer_->SetExcludedWindow(window);
}

void DesktopAndCursorComposer::OnCaptureResult(Result result, std::unique_ptr<DesktopFrame> frame) {
  // A null frame goes on with its result unchanged, and a frame goes on undrawn until a shape has
  // arrived or while the pointer is outside.
  if (frame && cursor_ && cursor_state_ == MouseCursorMonitor::INSIDE)
    frame = std::make_unique<DesktopFrameWithCursor>(std::move(frame), *cursor_, cursor_position_);
  callback_->OnCaptureResult(result, std::move(frame));
}

// Takes ownership of the raw pointer and frees the previous shape.
void DesktopAndCursorComposer::OnMouseCursor(MouseCursor *cursor) { cursor_.reset(cursor); }

void DesktopAndCursorComposer::OnMouseCursorPosition(MouseCursorMonitor::CursorState state,
                                                     const DesktopVector &position) {
  cursor_state_ = state;
  cursor_position_ = position;
}

} // namespace webrtc
