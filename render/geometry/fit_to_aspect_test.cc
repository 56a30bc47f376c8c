#include "render/geometry/fit_to_aspect.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

struct FitCase {
  const char *name;
  ViewRect rect;
  uint32_t view_width;
  uint32_t view_height;
  float aspect;
  float mix;
  ViewRect expected_rect;
  ViewRect expected_crop;
};

TEST(FitToAspectTest, PlacesThePictureAndItsCrop) {
  const float wide = 16.0f / 9.0f;
  const ViewRect full{0, 1, 0, 1};
  const FitCase cases[] = {
      {"16:9 fit", full, 100, 100, wide, 0, {0, 1, 0.21875f, 0.78125f}, full},
      {"16:9 fill", full, 100, 100, wide, 1, full, {0.21875f, 0.78125f, 0, 1}},
      {"16:9 half", full, 100, 100, wide, 0.5f, {0, 1, 0.109375f, 0.890625f}, {0.14f, 0.86f, 0, 1}},
      {"equal aspect fit",
       {0.25f, 0.75f, 0.5f, 1},
       640,
       480,
       4.0f / 3,
       0,
       {0.25f, 0.75f, 0.5f, 1},
       full},
      {"equal aspect fill",
       {0.25f, 0.75f, 0.5f, 1},
       640,
       480,
       4.0f / 3,
       1,
       {0.25f, 0.75f, 0.5f, 1},
       full},
      {"equal aspect mix",
       {0.25f, 0.75f, 0.5f, 1},
       640,
       480,
       4.0f / 3,
       0.3f,
       {0.25f, 0.75f, 0.5f, 1},
       full},
      // 0 / 0 keeps the full picture and the rectangle's own extent.
      {"no view size", {0.1f, 0.6f, 0.2f, 0.4f}, 0, 0, wide, 0.5f, {0.1f, 0.6f, 0.2f, 0.4f}, full},
  };
  for (const FitCase &c : cases) {
    ViewRect rect = c.rect;
    ViewRect crop{9, 9, 9, 9};
    FitToAspect(&rect, &crop, c.view_width, c.view_height, c.aspect, c.mix);
    EXPECT_NEAR(rect.x0, c.expected_rect.x0, 1e-5) << c.name;
    EXPECT_NEAR(rect.x1, c.expected_rect.x1, 1e-5) << c.name;
    EXPECT_NEAR(rect.y0, c.expected_rect.y0, 1e-5) << c.name;
    EXPECT_NEAR(rect.y1, c.expected_rect.y1, 1e-5) << c.name;
    EXPECT_NEAR(crop.x0, c.expected_crop.x0, 1e-5) << c.name;
    EXPECT_NEAR(crop.x1, c.expected_crop.x1, 1e-5) << c.name;
    EXPECT_NEAR(crop.y0, c.expected_crop.y0, 1e-5) << c.name;
    EXPECT_NEAR(crop.y1, c.expected_crop.y1, 1e-5) << c.name;
  }
}

} // namespace
} // namespace webrtc
