#include "video/capture/desktop/desktop_frame.h"

#include <cstring>

#include "video/capture/desktop/desktop_check.h"

namespace webrtc {
namespace {

constexpr char kCheckedSource[] =
    "webrtc/modules/video_capture/source/desktop_capture/desktop_frame";

} // namespace

void DesktopFrame::CopyPixelsFrom(const uint8_t *src_buffer, int src_stride,
                                  const DesktopRect &dest_rect) {
  DESKTOP_CHECK_AT(DesktopRect::MakeSize(size()).ContainsRect(dest_rect), kCheckedSource, 36);
  uint8_t *dest = GetFrameDataAtPos(dest_rect.top_left());
  for (int y = 0; y < dest_rect.height(); ++y) {
    std::memcpy(dest, src_buffer,
                static_cast<size_t>(DesktopFrame::kBytesPerPixel) * dest_rect.width());
    src_buffer += src_stride;
    dest += stride();
  }
}

void DesktopFrame::CopyPixelsFrom(const DesktopFrame &src_frame, const DesktopVector &src_pos,
                                  const DesktopRect &dest_rect) {
  DESKTOP_CHECK_AT(DesktopRect::MakeSize(src_frame.size())
                       .ContainsRect(DesktopRect::MakeOriginSize(src_pos, dest_rect.size())),
                   kCheckedSource, 50);
  CopyPixelsFrom(src_frame.GetFrameDataAtPos(src_pos), src_frame.stride(), dest_rect);
}

BasicDesktopFrame::BasicDesktopFrame(DesktopSize size)
    : DesktopFrame(size, kBytesPerPixel * size.width(),
                   new uint8_t[static_cast<size_t>(kBytesPerPixel) * size.width() * size.height()],
                   nullptr) {}

BasicDesktopFrame::~BasicDesktopFrame() { delete[] data_; }

class SharedDesktopFrame::Core {
public:
  explicit Core(std::unique_ptr<DesktopFrame> frame) : frame_(std::move(frame)) {}
  void AddRef() { ++references_; }
  void Release() {
    if (--references_ == 0)
      delete this;
  }
  bool HasOneRef() const { return references_ == 1; }
  DesktopFrame *frame() { return frame_.get(); }

private:
  std::atomic<int> references_{0};
  std::unique_ptr<DesktopFrame> frame_;
};

std::unique_ptr<SharedDesktopFrame> SharedDesktopFrame::Wrap(std::unique_ptr<DesktopFrame> frame) {
  return std::unique_ptr<SharedDesktopFrame>(new SharedDesktopFrame(new Core(std::move(frame))));
}

SharedDesktopFrame::SharedDesktopFrame(Core *core)
    : DesktopFrame(core->frame()->size(), core->frame()->stride(), core->frame()->data(),
                   core->frame()->shared_memory()),
      core_(core) {
  core_->AddRef();
}

SharedDesktopFrame::~SharedDesktopFrame() { core_->Release(); }

std::unique_ptr<SharedDesktopFrame> SharedDesktopFrame::Share() {
  std::unique_ptr<SharedDesktopFrame> shared(new SharedDesktopFrame(core_));
  shared->set_dpi(dpi());
  shared->set_capture_time_ms(capture_time_ms());
  shared->set_capturer_id(capturer_id());
  *shared->mutable_updated_region() = updated_region();
  return shared;
}

bool SharedDesktopFrame::IsShared() { return !core_->HasOneRef(); }

DesktopFrame *SharedDesktopFrame::GetUnderlyingFrame() { return core_->frame(); }

} // namespace webrtc
