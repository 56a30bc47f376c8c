// A video picture as the capture path hands it on: I420 planes one after another (Y, then U,
// then V, each row unpadded), its size, how far the camera turned it, and the video engine's keep
// mark. A plain value, moved between threads by copy.
#ifndef VIDEO_ENGINE_VIDEO_FRAME_H_
#define VIDEO_ENGINE_VIDEO_FRAME_H_

#include <cstdint>
#include <vector>

namespace webrtc {

class VideoFrame {
public:
  std::vector<uint8_t> buffer;
  uint32_t width = 0;
  uint32_t height = 0;
  // Clockwise degrees (0, 90, 180, 270) that turn the picture upright.
  int rotation = 0;
  // Set by the video engine on a frame it wants held rather than shown.
  bool keep = false;
};

} // namespace webrtc

#endif // VIDEO_ENGINE_VIDEO_FRAME_H_
