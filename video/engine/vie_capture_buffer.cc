/*
 * Hands the newest captured picture, on the capture thread, to the raw, preview and send
 * callbacks. DeliverFrame swaps a picture into the single pending_ slot and posts a run of
 * ProcessPendingFrame, which moves it to working_, crops it into cropped_ if needed, greys it if
 * asked and may scale it into scaled_ for sending. Settings are written by calls posted to the
 * same thread, so they need no lock; pending_ is guarded by pending_lock_ and the callback
 * pointers by callbacks_lock_.
 */
#include "video/engine/vie_capture_buffer.h"

#include <algorithm>
#include <cmath>

#include <libyuv.h>

#include "base/thread_call.h"
#include "video/coding/picture_size.h"

namespace webrtc {
namespace {

constexpr uint32_t kMsgBarrier = 0;

bool HoldsPicture(const VideoFrame &frame) {
  return frame.length != 0 || frame.native_handle != nullptr;
}

// Keeps the buffer for the next picture and leaves the other fields as they were, preview_only
// included. A flag on an emptied frame is therefore stale, and code that reads one must ask
// HoldsPicture as well.
void Empty(VideoFrame &frame) {
  frame.length = 0;
  frame.native_handle = nullptr;
}

// Where an inner side starts when centred in the outer one, kept even for the chroma planes.
uint32_t CentredOffset(uint32_t outer, uint32_t inner) { return DownToEven((outer - inner) / 2); }

// The planes of an I420 picture, or false when the buffer is too short for its size.
struct Planes {
  const uint8_t *y;
  const uint8_t *u;
  const uint8_t *v;
};

bool PlanesOf(const VideoFrame &frame, Planes *planes) {
  if (frame.buffer == nullptr || frame.width == 0 || frame.height == 0 ||
      frame.length < I420BufferSize(frame.width, frame.height))
    return false;
  // A 64x48 picture has 3072 bytes of luma and 32 * 24 = 768 in each chroma plane, so U starts at
  // 3072 and V at 3840. Odd sides round up: 5x3 has chroma planes of 3x2.
  const uint32_t luma = frame.width * frame.height;
  const uint32_t chroma = ((frame.width + 1) / 2) * ((frame.height + 1) / 2);
  planes->y = frame.buffer;
  planes->u = frame.buffer + luma;
  planes->v = frame.buffer + luma + chroma;
  return true;
}

// Scales the centred region (x, y, w, h) of `source` into all of `target` (already sized).
bool ScaleRegion(const VideoFrame &source, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                 VideoFrame &target) {
  Planes in;
  if (!PlanesOf(source, &in))
    return false;
  // Only the source is checked here; the target must have been sized by PrepareI420.
  uint8_t *out_y = target.buffer;
  uint8_t *out_u = out_y + target.width * target.height;
  uint8_t *out_v = out_u + ((target.width + 1) / 2) * ((target.height + 1) / 2);
  // Chroma rows are half as long as luma rows, rounded up, and the region starts at half of x and
  // y in them. An odd x or y would shift the colours against the luma, so callers pass even
  // offsets.
  const int half = static_cast<int>((source.width + 1) / 2);
  return libyuv::I420Scale(in.y + y * source.width + x, static_cast<int>(source.width),
                           in.u + (y / 2) * half + x / 2, half, in.v + (y / 2) * half + x / 2, half,
                           static_cast<int>(w), static_cast<int>(h), out_y,
                           static_cast<int>(target.width), out_u,
                           static_cast<int>((target.width + 1) / 2), out_v,
                           static_cast<int>((target.width + 1) / 2), static_cast<int>(target.width),
                           static_cast<int>(target.height), libyuv::kFilterBilinear) == 0;
}

bool PrepareI420(const VideoFrame &source, uint32_t width, uint32_t height, VideoFrame &target) {
  const uint32_t size = I420BufferSize(width, height);
  if (target.VerifyAndAllocate(size) != 0)
    return false;
  // The copy comes first, so that the handle, type, size and length set after it describe the new
  // planes and not the source's.
  target.CopyAttributes(source);
  target.native_handle = nullptr;
  target.video_type = kVideoI420;
  target.width = width;
  target.height = height;
  target.length = size;
  return true;
}

} // namespace

void ChooseSendSize(uint32_t width, uint32_t height, uint32_t target_pixels, uint32_t *send_width,
                    uint32_t *send_height) {
  ChooseScaledSize(width, height, target_pixels, send_width, send_height);
  if (static_cast<double>(*send_width) * *send_height <= 0.9 * target_pixels)
    return;
  // One scale for both sides keeps the shape. A 1920x1080 picture that gets here with a target of
  // 518400 pixels has a scale of sqrt(0.25) = 0.5 and becomes 960x540.
  const float scale = std::sqrt(static_cast<float>(target_pixels) /
                                static_cast<float>(static_cast<uint64_t>(width) * height));
  *send_width = RoundUpToEven(static_cast<uint32_t>(width * scale), width);
  *send_height = RoundUpToEven(static_cast<uint32_t>(height * scale), height);
}

ViECaptureBuffer::ViECaptureBuffer(talk_base::Thread *thread, ViEMaskObserver *mask_observer)
    : thread_(thread), owner_("ViECaptureBuffer", thread), mask_observer_(mask_observer),
      callbacks_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      pending_lock_(CriticalSectionWrapper::CreateCriticalSection()) {}

ViECaptureBuffer::~ViECaptureBuffer() = default;

void ViECaptureBuffer::SetSendCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(callbacks_lock_.get());
  send_callback_ = callback;
}

void ViECaptureBuffer::SetPreviewCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(callbacks_lock_.get());
  preview_callback_ = callback;
}

void ViECaptureBuffer::SetRawFrameCallback(ViEFrameCallback *callback) {
  CriticalSectionScoped guard(callbacks_lock_.get());
  raw_callback_ = callback;
}

// Queued even on the capture thread: a setting takes effect behind the pictures posted before it.
void ViECaptureBuffer::SetAspectRatio(int32_t width, int32_t height) {
  thread_->Post(this, kSetAspectRatio, talk_base::NewPostedCall([this, width, height] {
                  aspect_width_ = width;
                  aspect_height_ = height;
                }));
}

void ViECaptureBuffer::SetSendSize(int32_t pixels) {
  thread_->Post(this, kSetSendSize,
                talk_base::NewPostedCall([this, pixels] { target_pixels_ = pixels; }));
}

void ViECaptureBuffer::SetGrayscale(bool on) {
  thread_->Post(this, kSetGrayscale, talk_base::NewPostedCall([this, on] { grayscale_ = on; }));
}

void ViECaptureBuffer::LoadMask(const std::string &path) {
  if (path.empty()) {
    thread_->Post(this, kUnloadMask);
    return;
  }
  // Runs in turn with earlier requests, so the observer hears the refusal on the capture thread
  // and not from inside LoadMask.
  thread_->Post(this, kLoadMask, talk_base::NewPostedCall([this] {
                  if (mask_observer_ == nullptr)
                    return;
                  mask_observer_->OnMaskState(false, "Not supported");
                  mask_observer_->OnMaskFlag(false);
                }));
}

// A synchronous call can overtake posted messages, so without the barrier a call made right after
// LoadMask could read the state from before it. If the call brings back no result, the caller gets
// a default MaskPaths.
ViECaptureBuffer::MaskPaths ViECaptureBuffer::GetMaskPaths() {
  // Everything posted before runs first.
  talk_base::WaitForPosted(thread_, this, kMsgBarrier);
  return talk_base::SendCall(thread_, this, kGetMaskPaths,
                             [this] {
                               MaskPaths paths;
                               paths.model = mask_base_path_ + "/model";
                               paths.asset = mask_base_path_ + "/asset";
                               paths.current = current_mask_;
                               return paths;
                             })
      .value_or(MaskPaths());
}

// Swaps instead of copying: the caller's frame comes back with what the slot held. A picture still
// waiting is replaced by the newer one, so a busy capture thread skips pictures and does not fall
// behind.
void ViECaptureBuffer::DeliverFrame(VideoFrame &frame) {
  {
    CriticalSectionScoped guard(pending_lock_.get());
    // A forced preview picture is never replaced before it has been shown.
    if (!pending_.preview_only || !HoldsPicture(pending_))
      pending_.SwapFrame(frame);
  }
  thread_->Post(this, kProcessPendingFrame);
}

void ViECaptureBuffer::OnMessage(talk_base::Message *message) {
  if (talk_base::RunCall(message))
    return;
  if (message->message_id == kProcessPendingFrame)
    ProcessPendingFrame();
  // A kProcessPendingFrame message is posted without data; deleting null does nothing.
  delete message->pdata;
}

// Points result at source when no crop is needed, which saves a copy, and otherwise at target. On
// false the caller must drop the picture.
bool ViECaptureBuffer::FitAspect(VideoFrame &source, VideoFrame &target, VideoFrame **result) {
  uint32_t width = source.width;
  uint32_t height = source.height;
  FitToAspectRatio(source.width, source.height, static_cast<uint32_t>(std::max(0, aspect_width_)),
                   static_cast<uint32_t>(std::max(0, aspect_height_)), &width, &height);
  *result = &source;
  if (width == source.width && height == source.height)
    return true;
  // A picture behind a native handle has no planes to crop here, so it passes only if its shape
  // already fits.
  if (source.native_handle != nullptr || !PrepareI420(source, width, height, target))
    return false;
  // Cropping 1920x1080 to 1440x1080 starts at x = (1920 - 1440) / 2 = 240 and y = 0.
  if (!ScaleRegion(source, CentredOffset(source.width, width), CentredOffset(source.height, height),
                   width, height, target))
    return false;
  *result = &target;
  return true;
}

// Returns the picture itself, scaled_, or null when scaling failed; null skips the send callback
// for this picture, while the others still get it.
VideoFrame *ViECaptureBuffer::SendFrame(VideoFrame &picture) {
  // Unscaled, the send callback gets the picture itself, last, and may take its buffer.
  if (picture.native_handle != nullptr || target_pixels_ <= 0)
    return &picture;
  uint32_t width = 0;
  uint32_t height = 0;
  ChooseSendSize(picture.width, picture.height, static_cast<uint32_t>(target_pixels_), &width,
                 &height);
  if (width == picture.width && height == picture.height)
    return &picture;
  if (!PrepareI420(picture, width, height, scaled_))
    return nullptr;
  // Crop the source to the send size's shape, centred, then scale.
  uint32_t used_width = picture.width;
  // Tries the full width first. For a 1920x1080 picture and a send size of 640x480 that needs 1920
  // * 480 / 640 = 1440 rows, more than there are, so the full height is used instead with 1080 *
  // 640 / 480 = 1440 columns.
  uint32_t used_height =
      static_cast<uint32_t>(static_cast<uint64_t>(picture.width) * height / width);
  if (used_height > picture.height) {
    used_height = picture.height;
    used_width = static_cast<uint32_t>(static_cast<uint64_t>(picture.height) * width / height);
  }
  used_width = DownToEven(used_width);
  used_height = DownToEven(used_height);
  return ScaleRegion(picture, CentredOffset(picture.width, used_width),
                     CentredOffset(picture.height, used_height), used_width, used_height, scaled_)
             ? &scaled_
             : nullptr;
}

void ViECaptureBuffer::ProcessPendingFrame() {
  owner_.Check(__func__);
  {
    CriticalSectionScoped guard(pending_lock_.get());
    // This ends the chain of runs: the one posted at the bottom finds the slot empty and returns
    // without posting another.
    if (!HoldsPicture(pending_))
      return;
    // The lock covers just this swap, so DeliverFrame does not have to wait for the callbacks to
    // finish.
    working_.SwapFrame(pending_);
    Empty(pending_);
  }
  VideoFrame *picture = nullptr;
  if (FitAspect(working_, cropped_, &picture)) {
    if (grayscale_ && !picture->preview_only)
      picture->MakeGrayscale();
    // Held across the calls, so when another thread clears a callback, the setter returns only
    // after a running call has ended, and the old callback can then be destroyed.
    CriticalSectionScoped guard(callbacks_lock_.get());
    if (!picture->preview_only) {
      if (raw_callback_ != nullptr)
        raw_callback_->DeliverFrame(*picture);
      VideoFrame *send = send_callback_ != nullptr ? SendFrame(*picture) : nullptr;
      if (preview_callback_ != nullptr)
        preview_callback_->DeliverFrame(*picture);
      // Last, because TakeFrame may take the buffer that the other two callbacks read when nothing
      // was scaled. send_callback_ cannot be null here: send is set only if it was not, and the
      // lock is still held.
      if (send != nullptr) {
        send_callback_->TakeFrame(*send);
        Empty(scaled_);
      }
    } else if (preview_callback_ != nullptr) {
      preview_callback_->DeliverFrame(*picture);
    }
  }
  // Also reached when FitAspect failed; that picture is dropped without any callback.
  Empty(working_);
  Empty(cropped_);
  // One queued run serves every picture that arrived meanwhile.
  thread_->Clear(this, kProcessPendingFrame);
  thread_->Post(this, kProcessPendingFrame);
}

} // namespace webrtc
