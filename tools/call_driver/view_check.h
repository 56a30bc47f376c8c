// The peer's test pattern in a saved picture of a side's view, where the renderer fits the sent
// picture (`sent_width` x `sent_height`) in the middle: the frame number it carries, and the PSNR
// of its luma above the pattern's middle (the number band and the top quarters; the moving bar
// stays below) against the pattern drawn for that number at the shown size. A plain function.
#ifndef TOOLS_CALL_DRIVER_VIEW_CHECK_H_
#define TOOLS_CALL_DRIVER_VIEW_CHECK_H_

#include <string>

namespace call_driver {

struct ViewCheck {
  int frame_number = -1; // -1: no readable number (or no picture)
  double psnr_db = 0;
};

// `coded_width` x `coded_height`, when given and smaller than the picture's place in the view, is
// the size the peer coded it at (it sent its camera's pictures scaled down).
ViewCheck CheckView(const std::string &png, int sent_width, int sent_height, int coded_width = 0,
                    int coded_height = 0);

} // namespace call_driver

#endif // TOOLS_CALL_DRIVER_VIEW_CHECK_H_
