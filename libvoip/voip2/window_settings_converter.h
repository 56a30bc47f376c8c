// The page's window records and pictures as the layout manager takes them: every bitmap handle
// of the window settings loaded into a picture, the option defaulted and the groups' flag words
// without their lowest bit. Runs on "voip.w"; the results live only for the layout manager's call.
#ifndef LIBVOIP_VOIP2_WINDOW_SETTINGS_CONVERTER_H_
#define LIBVOIP_VOIP2_WINDOW_SETTINGS_CONVERTER_H_

#include <functional>
#include <memory>

#include "libvoip/voip2/voip_types.h"
#include "render/layout/layout_manager.h"
#include "video/coding/video_frame.h"

namespace voip2 {

// The option a window gets when the page gives none.
constexpr int32_t kDefaultWindowOption = 18;

// `load` fills a picture from a bitmap handle (false on failure); null handles are not loaded
// and leave their picture empty, as do handles that fail to load.
std::unique_ptr<layout::WindowSettings>
ConvertWindowSettings(const WindowSettings &settings,
                      const std::function<bool(void *bitmap, Picture *picture)> &load);

// A picture as the layout manager takes it: its 32-bit pixels in the frame's buffer. A null
// picture, or one whose pixels do not fill its size, gives an empty frame.
webrtc::VideoFrame PictureFrame(const Picture *picture);

} // namespace voip2

#endif // LIBVOIP_VOIP2_WINDOW_SETTINGS_CONVERTER_H_
