#include "render/geometry/fit_to_aspect.h"

#include <algorithm>
#include <cmath>

namespace webrtc {
namespace {

// min(quotient, bound), where a quotient that is not a number gives the bound.
float BoundedQuotient(float quotient, float bound) {
  return std::isnan(quotient) ? bound : std::min(quotient, bound);
}

} // namespace

void FitToAspect(ViewRect *rect, ViewRect *crop, uint32_t view_width, uint32_t view_height,
                 float aspect, float mix) {
  const float view_w = static_cast<float>(view_width);
  const float view_h = static_cast<float>(view_height);
  const float w = rect->Width();
  const float h = rect->Height();
  const float pixel_w = view_w * w;
  const float pixel_h = view_h * h;

  float fit_w, fit_h, fill_w, fill_h;
  if (pixel_w >= pixel_h * aspect) {
    fit_w = pixel_h * aspect;
    fit_h = pixel_h;
    fill_w = pixel_w;
    fill_h = pixel_w / aspect;
  } else {
    fit_w = pixel_w;
    fit_h = pixel_w / aspect;
    fill_w = pixel_h * aspect;
    fill_h = pixel_h;
  }
  const float shown_w = (1 - mix) * fit_w + fill_w * mix;
  const float shown_h = (1 - mix) * fit_h + fill_h * mix;

  const float crop_half_w = BoundedQuotient(pixel_w / shown_w, 1) * 0.5f;
  const float crop_half_h = BoundedQuotient(pixel_h / shown_h, 1) * 0.5f;
  *crop = ViewRect{0.5f - crop_half_w, crop_half_w + 0.5f, 0.5f - crop_half_h, crop_half_h + 0.5f};

  const float centre_x = rect->CentreX();
  const float centre_y = rect->CentreY();
  const float half_w = BoundedQuotient(shown_w / view_w, w) * 0.5f;
  const float half_h = BoundedQuotient(shown_h / view_h, h) * 0.5f;
  *rect = ViewRect{centre_x - half_w, half_w + centre_x, centre_y - half_h, half_h + centre_y};
}

} // namespace webrtc
