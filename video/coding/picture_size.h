// Size choices for the sent picture: fitting an aspect ratio, scaling towards a pixel budget,
// rounding to the even sizes I420 needs. Pure functions, any thread.
#ifndef VIDEO_CODING_PICTURE_SIZE_H_
#define VIDEO_CODING_PICTURE_SIZE_H_

#include <cstdint>

namespace webrtc {

// The largest even size inside width x height with the aspect aspect_width : aspect_height;
// the size itself when an aspect side is 0 or the ratios already agree.
void FitToAspectRatio(uint32_t width, uint32_t height, uint32_t aspect_width,
                      uint32_t aspect_height, uint32_t *out_width, uint32_t *out_height);
// Of the size scaled by 1, 3/4, 1/2, 1/4 and 1/8, the one nearest `target_pixels` (ties keep
// the larger), each side rounded up to even.
void ChooseScaledSize(uint32_t width, uint32_t height, uint32_t target_pixels, uint32_t *out_width,
                      uint32_t *out_height);
// `value` rounded down to even (the low 32 bits of it).
uint32_t DownToEven(uint64_t value);
// `value` rounded up to even, but at most `limit` rounded down to even.
uint32_t RoundUpToEven(uint32_t value, uint32_t limit);

} // namespace webrtc

#endif // VIDEO_CODING_PICTURE_SIZE_H_
