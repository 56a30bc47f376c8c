// The page's render-device parameter text, any bytes: no crash, and every setting stays within
// the range its key allows.
#include "render/gl/postfilter_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  webrtc::PostfilterSettings settings;
  webrtc::ApplyRenderParams(std::string(reinterpret_cast<const char *>(data), size), &settings);
  const int32_t downsample = settings.blur_downsample;
  if (settings.effect < 0 || settings.effect > 255 || settings.blur_radius < 1 ||
      settings.blur_radius > 20 ||
      (downsample != 1 && downsample != 2 && downsample != 4 && downsample != 8 &&
       downsample != 16)) {
    std::abort();
  }
  return 0;
}
