// Points, sizes and rectangles of the desktop capture chain; right and bottom are exclusive.
// Plain values.
#ifndef VIDEO_CAPTURE_DESKTOP_DESKTOP_GEOMETRY_H_
#define VIDEO_CAPTURE_DESKTOP_DESKTOP_GEOMETRY_H_

#include <algorithm>
#include <cstdint>

namespace webrtc {

struct DesktopVector {
  int32_t x = 0;
  int32_t y = 0;
  DesktopVector() = default;
  DesktopVector(int32_t x, int32_t y) : x(x), y(y) {}
  bool equals(const DesktopVector &other) const { return x == other.x && y == other.y; }
  DesktopVector subtract(const DesktopVector &other) const {
    return DesktopVector(x - other.x, y - other.y);
  }
};

struct DesktopSize {
  int32_t width_ = 0;
  int32_t height_ = 0;
  DesktopSize() = default;
  DesktopSize(int32_t width, int32_t height) : width_(width), height_(height) {}
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool is_empty() const { return width_ <= 0 || height_ <= 0; }
  bool equals(const DesktopSize &other) const {
    return width_ == other.width_ && height_ == other.height_;
  }
};

class DesktopRect {
public:
  DesktopRect() = default;
  static DesktopRect MakeSize(const DesktopSize &size) {
    return DesktopRect(0, 0, size.width(), size.height());
  }
  static DesktopRect MakeWH(int32_t width, int32_t height) {
    return DesktopRect(0, 0, width, height);
  }
  static DesktopRect MakeXYWH(int32_t x, int32_t y, int32_t width, int32_t height) {
    return DesktopRect(x, y, x + width, y + height);
  }
  static DesktopRect MakeLTRB(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return DesktopRect(left, top, right, bottom);
  }
  static DesktopRect MakeOriginSize(const DesktopVector &origin, const DesktopSize &size) {
    return MakeXYWH(origin.x, origin.y, size.width(), size.height());
  }

  int32_t left() const { return left_; }
  int32_t top() const { return top_; }
  int32_t right() const { return right_; }
  int32_t bottom() const { return bottom_; }
  int32_t width() const { return right_ - left_; }
  int32_t height() const { return bottom_ - top_; }
  DesktopVector top_left() const { return DesktopVector(left_, top_); }
  DesktopSize size() const { return DesktopSize(width(), height()); }
  bool is_empty() const { return left_ >= right_ || top_ >= bottom_; }
  bool equals(const DesktopRect &other) const {
    return left_ == other.left_ && top_ == other.top_ && right_ == other.right_ &&
           bottom_ == other.bottom_;
  }
  bool Contains(const DesktopVector &point) const {
    return point.x >= left_ && point.x < right_ && point.y >= top_ && point.y < bottom_;
  }
  bool ContainsRect(const DesktopRect &other) const {
    return other.left_ >= left_ && other.right_ <= right_ && other.top_ >= top_ &&
           other.bottom_ <= bottom_;
  }
  void IntersectWith(const DesktopRect &other) {
    left_ = std::max(left_, other.left_);
    top_ = std::max(top_, other.top_);
    right_ = std::min(right_, other.right_);
    bottom_ = std::min(bottom_, other.bottom_);
    if (is_empty())
      left_ = top_ = right_ = bottom_ = 0;
  }
  void Translate(int32_t dx, int32_t dy) {
    left_ += dx;
    right_ += dx;
    top_ += dy;
    bottom_ += dy;
  }

private:
  DesktopRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
      : left_(left), top_(top), right_(right), bottom_(bottom) {}
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t right_ = 0;
  int32_t bottom_ = 0;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_DESKTOP_GEOMETRY_H_
