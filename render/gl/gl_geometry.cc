/*
 * Turns a placement into the triangle strip that draws it: clip positions, with y growing upwards,
 * and one texture coordinate for each. EntryStrip picks a four-point quad or, for a non-zero
 * corner radius, calls RoundedStrip twice, once for the positions and once for the texture
 * coordinates. The two lists are matched by index, so a change to the order of points in one needs
 * the same change in the other.
 */
#include "render/gl/gl_geometry.h"

#include <cmath>
#include <utility>

namespace webrtc {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kArcSteps = 10;

bool IsRightAngle(int32_t rotation) {
  return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
}

// c0 and c1 are swept together in the first half of the strip, c2 and c3 in the second; start0 and
// start1 are angles in radians.
struct CornerPlan {
  int c0, c1, c2, c3; // indices into {TL, TR, BL, BR}
  float start0, start1;
};

enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

CornerPlan PlanFor(int32_t angle) {
  switch (angle) {
  case 90:
    return {kBottomLeft, kTopLeft, kBottomRight, kTopRight, kPi, 0.f};
  case 180:
    return {kTopLeft, kTopRight, kBottomLeft, kBottomRight, kPi / 2, -kPi / 2};
  case 270:
    return {kTopRight, kBottomRight, kTopLeft, kBottomLeft, 0.f, kPi};
  default:
    return {kBottomRight, kBottomLeft, kTopRight, kTopLeft, -kPi / 2, kPi / 2};
  }
}

void AppendPair(const GlPoint &first, const GlPoint &second, bool swap, std::vector<GlPoint> *out) {
  out->push_back(swap ? second : first);
  out->push_back(swap ? first : second);
}

} // namespace

void RoundedStrip(float left, float right, float top, float bottom, float rx, float ry,
                  int32_t rotation, bool mirror, std::vector<GlPoint> *out) {
  // Mirroring reverses the sense of a turn: 90 becomes 270, and 0 becomes 360, which is brought
  // back to 0. Swapping each pair does the rest.
  int32_t angle = mirror ? 360 - rotation : rotation;
  if (angle >= 360) {
    angle -= 360;
  }
  const GlPoint centres[] = {{left + rx, top - ry},
                             {right - rx, top - ry},
                             {left + rx, bottom + ry},
                             {right - rx, bottom + ry}};
  const CornerPlan plan = PlanFor(angle);
  // A quarter circle in ten steps of 9 degrees has 11 points, so each loop adds 11 pairs and the
  // two together 44 points.
  const float step = kPi / (2 * kArcSteps);
  auto on_arc = [&](int corner, float radians) {
    return GlPoint{centres[corner].x + rx * std::cos(radians),
                   centres[corner].y + ry * std::sin(radians)};
  };
  for (int i = 0; i <= kArcSteps; ++i) {
    AppendPair(on_arc(plan.c0, plan.start0 + i * step), on_arc(plan.c1, plan.start0 - i * step),
               mirror, out);
  }
  // Counting down starts the second half where its arcs meet the straight sides, across from where
  // the first half ended.
  for (int i = kArcSteps; i >= 0; --i) {
    AppendPair(on_arc(plan.c2, plan.start1 - i * step), on_arc(plan.c3, plan.start1 + i * step),
               mirror, out);
  }
}

GlStrip EntryStrip(const RenderPlacement &entry, bool mirror, float scale_x, float scale_y,
                   float view_width, float view_height) {
  GlStrip strip;
  const int32_t rotation = entry.rotation;
  if (!IsRightAngle(rotation)) {
    return strip;
  }
  const bool turned = rotation == 90 || rotation == 270;
  const ViewRect &crop = entry.crop;
  float x0 = 2 * entry.rect.x0 - 1;
  float x1 = 2 * entry.rect.x1 - 1;
  const float top = 1 - 2 * entry.rect.y0;
  const float bottom = 1 - 2 * entry.rect.y1;

  if (entry.extra != 0) {
    const float rx = 2 / view_width * static_cast<float>(entry.extra);
    const float ry = 2 / view_height * static_cast<float>(entry.extra);
    RoundedStrip(x0, x1, top, bottom, rx, ry, rotation, mirror, &strip.positions);
    const float sx = turned ? scale_y : scale_x;
    const float sy = turned ? scale_x : scale_y;
    float s0 = crop.x0 * sx;
    float s1 = crop.x1 * sx;
    float t0 = crop.y0 * sy;
    float t1 = crop.y1 * sy;
    // The radius takes the same share of the crop as of the rectangle, so 0.2 of a width of 1 is
    // 0.2 of the crop.
    float tx = rx / (x1 - x0) * (s1 - s0);
    float ty = ry / (top - bottom) * (t1 - t0);
    if (turned) {
      std::swap(tx, ty);
      std::swap(s0, t0);
      std::swap(s1, t1);
    }
    // 180 with mirroring yields the point order of an unturned strip flipped vertically, as t
    // grows down the picture while clip y grows up.
    RoundedStrip(s0, s1, t1, t0, tx, ty, 180, true, &strip.texture_coordinates);
    return strip;
  }

  if (mirror) {
    std::swap(x0, x1);
  }
  switch (rotation) {
  case 0:
    strip.positions = {{x0, top}, {x1, top}, {x0, bottom}, {x1, bottom}};
    break;
  case 90:
    strip.positions = {{x1, top}, {x1, bottom}, {x0, top}, {x0, bottom}};
    break;
  case 180:
    strip.positions = {{x1, bottom}, {x0, bottom}, {x1, top}, {x0, top}};
    break;
  default:
    strip.positions = {{x0, bottom}, {x0, top}, {x1, bottom}, {x1, top}};
    break;
  }
  // The crop follows the view's axes, so after a quarter turn s, which then runs along the view's
  // height, takes the crop's y range.
  const float s0 = (turned ? crop.y0 : crop.x0) * scale_x;
  const float s1 = (turned ? crop.y1 : crop.x1) * scale_x;
  const float t0 = (turned ? crop.x0 : crop.y0) * scale_y;
  const float t1 = (turned ? crop.x1 : crop.y1) * scale_y;
  strip.texture_coordinates = {{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}};
  return strip;
}

} // namespace webrtc
