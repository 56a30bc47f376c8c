// A rectangle normalized to a window ((0, 0) top-left, (1, 1) bottom-right, y down), or a crop
// normalized to a picture. Plain value, any thread.
#ifndef RENDER_GEOMETRY_VIEW_RECT_H_
#define RENDER_GEOMETRY_VIEW_RECT_H_

namespace webrtc {

struct ViewRect {
  float x0 = 0;
  float x1 = 0;
  float y0 = 0;
  float y1 = 0;

  float Width() const { return x1 - x0; }
  float Height() const { return y1 - y0; }
  float CentreX() const { return (x0 + x1) * 0.5f; }
  float CentreY() const { return (y0 + y1) * 0.5f; }
};

inline bool operator==(const ViewRect &a, const ViewRect &b) {
  return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1;
}
inline bool operator!=(const ViewRect &a, const ViewRect &b) { return !(a == b); }

// A point in normalized window or picture coordinates.
struct ViewPoint {
  float x = 0;
  float y = 0;
};

} // namespace webrtc

#endif // RENDER_GEOMETRY_VIEW_RECT_H_
