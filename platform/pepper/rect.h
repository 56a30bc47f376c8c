// Sizes and rectangles of the C++ layer over the plugin interface. Plain values.
#ifndef PLATFORM_PEPPER_RECT_H_
#define PLATFORM_PEPPER_RECT_H_

#include "platform/pepper/c_types.h"

namespace pp {

class Size {
public:
  Size() : size_{0, 0} {}
  Size(int32_t width, int32_t height) : size_{width, height} {}
  explicit Size(const PP_Size &size) : size_(size) {}
  int32_t width() const { return size_.width; }
  int32_t height() const { return size_.height; }
  void set_width(int32_t width) { size_.width = width; }
  void set_height(int32_t height) { size_.height = height; }
  bool IsEmpty() const { return size_.width == 0 || size_.height == 0; }
  const PP_Size &pp_size() const { return size_; }
  bool operator==(const Size &other) const {
    return size_.width == other.size_.width && size_.height == other.size_.height;
  }
  bool operator!=(const Size &other) const { return !(*this == other); }

private:
  PP_Size size_;
};

class Rect {
public:
  Rect() : rect_{{0, 0}, {0, 0}} {}
  Rect(int32_t x, int32_t y, int32_t width, int32_t height) : rect_{{x, y}, {width, height}} {}
  explicit Rect(const PP_Rect &rect) : rect_(rect) {}
  int32_t x() const { return rect_.point.x; }
  int32_t y() const { return rect_.point.y; }
  int32_t width() const { return rect_.size.width; }
  int32_t height() const { return rect_.size.height; }
  Size size() const { return Size(rect_.size); }
  const PP_Rect &pp_rect() const { return rect_; }

private:
  PP_Rect rect_;
};

} // namespace pp

#endif // PLATFORM_PEPPER_RECT_H_
