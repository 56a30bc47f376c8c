/*
 * Converts between PNG files and tightly packed RGBA buffers through libpng's simplified API.
 */
#include "platform/pepper_browser/png_file.h"

#include <png.h>

#include <cstdio>

namespace pepper_browser {

bool WritePng(const std::string &path, int width, int height, const std::vector<uint8_t> &rgba) {
  // Widening before multiplying keeps the product out of int range limits. A 2 by 3 picture needs
  // 24 bytes.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4)
    return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
  png_image_free(&image);
  return written;
}

bool ReadPng(const std::string &path, int *width, int *height, std::vector<uint8_t> *rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  image.format = PNG_FORMAT_RGBA;
  // The size depends on the format, so PNG_FORMAT_RGBA has to be set first. From here on a failed
  // read still changes the outputs.
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  const bool read = png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr);
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  png_image_free(&image);
  return read;
}

} // namespace pepper_browser
