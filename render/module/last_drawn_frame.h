// What the last frame drawn of a view showed: its size and its draw list. A frame whose pictures
// are all as drawn and whose entries all sit where they sat shows nothing new and need not be
// drawn again. Draw thread only.
#ifndef RENDER_MODULE_LAST_DRAWN_FRAME_H_
#define RENDER_MODULE_LAST_DRAWN_FRAME_H_

#include <cstdint>
#include <vector>

#include "render/module/video_render_device_proxy.h"

namespace webrtc {

class LastDrawnFrame {
public:
  // True when a frame of `items` at this size would show what the last drawn one shows.
  bool Shows(uint32_t width, uint32_t height, const std::vector<DrawItem> &items) const;
  void Remember(uint32_t width, uint32_t height, const std::vector<DrawItem> &items);
  // The next frame is drawn whatever it shows.
  void Forget() { known_ = false; }

private:
  bool known_ = false;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  // Their frame pointers are compared, never read.
  std::vector<DrawItem> items_;
};

} // namespace webrtc

#endif // RENDER_MODULE_LAST_DRAWN_FRAME_H_
