// The post-filter's settings and the render device's parameter text ("key=value;..."), which
// comes from the page. Plain values, any thread.
#ifndef RENDER_GL_POSTFILTER_SETTINGS_H_
#define RENDER_GL_POSTFILTER_SETTINGS_H_

#include <cstdint>
#include <string>

namespace webrtc {

struct PostfilterSettings {
  int32_t effect = 0;          // 0..255, the blurred picture's blend weight; 0 is off
  int32_t saturation = 8160;   // the shader gets value / 255
  int32_t gs_level = 178;      // grey tint level, / 255
  int32_t gs_alpha = 102;      // grey tint weight, / 255
  int32_t blur_radius = 12;    // 1..20, the Gaussian's sigma in small-target pixels
  int32_t blur_downsample = 4; // 1, 2, 4, 8 or 16
};

inline bool operator==(const PostfilterSettings &a, const PostfilterSettings &b) {
  return a.effect == b.effect && a.saturation == b.saturation && a.gs_level == b.gs_level &&
         a.gs_alpha == b.gs_alpha && a.blur_radius == b.blur_radius &&
         a.blur_downsample == b.blur_downsample;
}

// Applies every "key=value" item of `text` to `settings`. Items without "=", with an unknown
// key, or whose value is no integer in the 32-bit range are ignored; keys lose their outer
// spaces; out-of-range values are clamped or defaulted as each key says.
void ApplyRenderParams(const std::string &text, PostfilterSettings *settings);

} // namespace webrtc

#endif // RENDER_GL_POSTFILTER_SETTINGS_H_
