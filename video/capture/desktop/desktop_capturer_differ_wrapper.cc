/*
 * Narrows the updated region of each captured frame to the blocks whose pixels really changed. The
 * wrapped capturer delivers a frame with a region that serves as a hint; each hinted rectangle is
 * cut into blocks, compared with the previous frame and replaced by the differing blocks before
 * the frame goes to the caller's callback. The previous frame is the state carried between rounds,
 * and it is usable only while size and stride stay the same.
 */
#include "video/capture/desktop/desktop_capturer_differ_wrapper.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/tick_time.h"

namespace webrtc {
namespace {

constexpr int kBlockBytes = DesktopCapturerDifferWrapper::kBlockSize * DesktopFrame::kBytesPerPixel;

// The processor is asked once; later calls reuse the static result.
bool HasSse2() {
#if defined(__SSE2__)
  static const bool available = __builtin_cpu_supports("sse2");
  return available;
#else
  return false;
#endif
}

bool PlainRowDiffers(const uint8_t *old_row, const uint8_t *new_row, int bytes) {
  return std::memcmp(old_row, new_row, static_cast<size_t>(bytes)) != 0;
}

#if defined(__SSE2__)
// Sum of absolute differences in 16-byte steps; a row of 128 bytes has eight.
bool Sse2RowDiffers(const uint8_t *old_row, const uint8_t *new_row, int bytes) {
  int offset = 0;
  __m128i sum = _mm_setzero_si128();
  for (; offset + 16 <= bytes; offset += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(old_row + offset));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(new_row + offset));
    // Each step adds at most 8 * 255 = 2040 to each half, so eight steps reach 16320. The addition
    // saturates, so even a longer row cannot wrap a difference back to zero.
    sum = _mm_adds_epu16(sum, _mm_sad_epu8(a, b));
  }
  // The mask is 0xFFFF only if all 16 bytes of the sum are zero. Bytes left over after the last
  // full step are compared plainly.
  const bool differs = _mm_movemask_epi8(_mm_cmpeq_epi8(sum, _mm_setzero_si128())) != 0xFFFF;
  return differs || PlainRowDiffers(old_row + offset, new_row + offset, bytes - offset);
}
#endif

// Stops at the first differing row, so unchanged blocks cost the most. One stride advances both
// pointers, which is why both frames must have the same one.
bool BlockDiffers(const uint8_t *old_block, const uint8_t *new_block, int rows, int stride,
                  int bytes, bool sse2) {
  for (int row = 0; row < rows; ++row) {
    if (DesktopCapturerDifferWrapper::RowsDiffer(old_block, new_block, bytes, sse2))
      return true;
    old_block += stride;
    new_block += stride;
  }
  return false;
}

// Joins neighbouring differing blocks of one row into a single rectangle; run_start is the first
// block of the open run, or -1. Blocks are counted from `left`, not from the frame's edge. If
// blocks 3 and 4 of 32 pixels differ, the run closes at block 5 and covers left + 96 to left +
// 160.
void CompareBlockRow(const DesktopFrame &old_frame, const DesktopFrame &new_frame, int left,
                     int right, int top, int bottom, DesktopRegion *output, bool sse2) {
  const int block = DesktopCapturerDifferWrapper::kBlockSize;
  const int stride = new_frame.stride();
  const int width = right - left;
  // Subtracting 1 keeps the last block out of the loop and never empty: width 640 gives 19 full
  // blocks and a last one of 32, width 650 gives 20 and a last one of 10.
  const int full_blocks = (width - 1) / block;
  const int last_width = width - full_blocks * block;
  const int rows = bottom - top;
  const uint8_t *old_data = old_frame.GetFrameDataAtPos(DesktopVector(left, top));
  const uint8_t *new_data = new_frame.GetFrameDataAtPos(DesktopVector(left, top));
  int run_start = -1;
  for (int x = 0; x < full_blocks; ++x) {
    const bool differs = BlockDiffers(old_data + x * kBlockBytes, new_data + x * kBlockBytes, rows,
                                      stride, kBlockBytes, sse2);
    if (differs && run_start < 0) {
      run_start = x;
    } else if (!differs && run_start >= 0) {
      output->AddRect(
          DesktopRect::MakeLTRB(left + run_start * block, top, left + x * block, bottom));
      run_start = -1;
    }
  }
  const bool last_differs =
      BlockDiffers(old_data + full_blocks * kBlockBytes, new_data + full_blocks * kBlockBytes, rows,
                   stride, last_width * DesktopFrame::kBytesPerPixel, sse2 && last_width == block);
  // The last block either extends the open run or starts its own, and ends at `right` because it
  // may be narrower than a block.
  if (last_differs) {
    const int from = run_start >= 0 ? run_start : full_blocks;
    output->AddRect(DesktopRect::MakeLTRB(left + from * block, top, right, bottom));
  } else if (run_start >= 0) {
    output->AddRect(
        DesktopRect::MakeLTRB(left + run_start * block, top, left + full_blocks * block, bottom));
  }
}

// The clock advances in whole milliseconds; the factor only changes the unit.
int64_t NanosecondClock() { return TickTime::MillisecondTimestamp() * 1000000; }

} // namespace

bool DesktopCapturerDifferWrapper::RowsDiffer(const uint8_t *old_row, const uint8_t *new_row,
                                              int bytes, bool sse2) {
#if defined(__SSE2__)
  if (sse2)
    return Sse2RowDiffers(old_row, new_row, bytes);
#endif
  return PlainRowDiffers(old_row, new_row, bytes);
}

void DesktopCapturerDifferWrapper::CompareArea(const DesktopFrame &old_frame,
                                               const DesktopFrame &new_frame, DesktopRect rect,
                                               DesktopRegion *output) {
  // Clipping uses the old frame alone, so the two frames must be of equal size.
  rect.IntersectWith(DesktopRect::MakeSize(old_frame.size()));
  if (rect.is_empty())
    return;
  const bool sse2 = HasSse2();
  const int block = kBlockSize;
  // The same split as for columns: height 480 gives 479 / 32 = 14 full rows and a last one of 479
  // % 32 + 1 = 32.
  const int full_rows = (rect.height() - 1) / block;
  const int last_rows = (rect.height() - 1) % block + 1;
  int top = rect.top();
  for (int y = 0; y < full_rows; ++y, top += block)
    CompareBlockRow(old_frame, new_frame, rect.left(), rect.right(), top, top + block, output,
                    sse2);
  CompareBlockRow(old_frame, new_frame, rect.left(), rect.right(), top, top + last_rows, output,
                  sse2);
}

DesktopCapturerDifferWrapper::DesktopCapturerDifferWrapper(
    std::unique_ptr<DesktopCapturer> base_capturer)
    : base_capturer_(std::move(base_capturer)) {}

DesktopCapturerDifferWrapper::~DesktopCapturerDifferWrapper() = default;

void DesktopCapturerDifferWrapper::Start(DesktopCapturer::Callback *callback) {
  callback_ = callback;
  base_capturer_->Start(this);
}

void DesktopCapturerDifferWrapper::SetSharedMemoryFactory(
    std::unique_ptr<SharedMemoryFactory> factory) {
  base_capturer_->SetSharedMemoryFactory(std::move(factory));
}

void DesktopCapturerDifferWrapper::CaptureFrame() { base_capturer_->CaptureFrame(); }

void DesktopCapturerDifferWrapper::SetExcludedWindow(void *window) {
  base_capturer_->SetExcludedWindow(window);
}

bool DesktopCapturerDifferWrapper::GetSourceList(SourceList *sources) {
  return base_capturer_->GetSourceList(sources);
}

bool DesktopCapturerDifferWrapper::SelectSource(SourceId id) {
  return base_capturer_->SelectSource(id);
}

bool DesktopCapturerDifferWrapper::FocusSelectedSource() {
  return base_capturer_->FocusSelectedSource();
}

void DesktopCapturerDifferWrapper::OnCaptureResult(Result result,
                                                   std::unique_ptr<DesktopFrame> input_frame) {
  const int64_t start = NanosecondClock();
  // last_frame_ is kept on a failed round, so the next good frame is compared with the last good
  // one.
  if (!input_frame) {
    callback_->OnCaptureResult(result, nullptr);
    return;
  }
  const int64_t input_time = input_frame->capture_time_ms();
  const uint32_t input_id = input_frame->capturer_id();
  DesktopRegion hinted;
  // Takes the hint out and leaves the frame's own region empty, ready for the differing blocks.
  // Time and id are also read before the frame is moved away.
  hinted.Swap(input_frame->mutable_updated_region());
  std::unique_ptr<SharedDesktopFrame> frame = SharedDesktopFrame::Wrap(std::move(input_frame));
  // Rows of different lengths cannot be compared by offset, so a change of size or stride starts
  // afresh.
  if (last_frame_ &&
      (!last_frame_->size().equals(frame->size()) || last_frame_->stride() != frame->stride()))
    last_frame_.reset();
  if (last_frame_) {
    for (const DesktopRect &rect : hinted.Rectangles())
      CompareArea(*last_frame_, *frame, rect, frame->mutable_updated_region());
  } else {
    // With no previous frame the whole picture counts as changed, whatever the hint said.
    frame->mutable_updated_region()->SetRect(DesktopRect::MakeSize(frame->size()));
  }
  // Must follow the comparison, which still needs the older frame.
  last_frame_ = frame->Share();
  // Adds the time spent comparing to the capturer's own figure, in whole milliseconds.
  frame->set_capture_time_ms(input_time + (NanosecondClock() - start) / 1000000);
  frame->set_capturer_id(input_id);
  callback_->OnCaptureResult(result, std::move(frame));
}

} // namespace webrtc
