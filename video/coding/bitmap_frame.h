// Reads a GDI bitmap of the platform layer into a 32-bit frame, for the pictures and avatars the
// application hands the engine as bitmap handles. Stateless; any thread.
#ifndef VIDEO_CODING_BITMAP_FRAME_H_
#define VIDEO_CODING_BITMAP_FRAME_H_

#include "platform/user32/desktop.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// The frame becomes a top-down width x height picture of 4-byte B, G, R, A pixels (alpha 255
// for 24-bit bitmaps); its video type is ARGB whatever the outcome. False for a null handle, a
// depth other than 24 or 32 bits, or a bitmap that cannot be read whole.
bool LoadFrameFromBitmap(HBITMAP bitmap, VideoFrame *frame);

} // namespace webrtc

#endif // VIDEO_CODING_BITMAP_FRAME_H_
