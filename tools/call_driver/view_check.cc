#include "tools/call_driver/view_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/pepper_browser/png_file.h"
#include "platform/video_source/moving_pattern.h"

namespace call_driver {

namespace {

// `plane` (width x height) averaged down to `to_width` x `to_height` (each no larger).
std::vector<double> AveragedDown(const std::vector<uint8_t> &plane, int width, int height,
                                 int to_width, int to_height) {
  std::vector<double> sums(static_cast<size_t>(to_width) * to_height), counts(sums.size());
  for (int row = 0; row < height; ++row) {
    const size_t to_row = static_cast<size_t>(row) * to_height / height;
    for (int col = 0; col < width; ++col) {
      const size_t at = to_row * to_width + static_cast<size_t>(col) * to_width / width;
      sums[at] += plane[static_cast<size_t>(row) * width + col];
      counts[at] += 1;
    }
  }
  for (size_t at = 0; at < sums.size(); ++at)
    sums[at] /= std::max(1.0, counts[at]);
  return sums;
}

} // namespace

ViewCheck CheckView(const std::string &png, int sent_width, int sent_height, int coded_width,
                    int coded_height) {
  ViewCheck check;
  int view_width = 0, view_height = 0;
  std::vector<uint8_t> rgba;
  if (!pepper_browser::ReadPng(png, &view_width, &view_height, &rgba) || sent_width <= 0 ||
      sent_height <= 0)
    return check;
  const double scale = std::min(static_cast<double>(view_width) / sent_width,
                                static_cast<double>(view_height) / sent_height);
  const int width = static_cast<int>(std::lround(sent_width * scale));
  const int height = static_cast<int>(std::lround(sent_height * scale));
  const int left = (view_width - width) / 2, top = (view_height - height) / 2;
  std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const uint8_t *pixel = &rgba[4 * (static_cast<size_t>(top + row) * view_width + left + col)];
      const double y = 16 + (65.481 * pixel[0] + 128.553 * pixel[1] + 24.966 * pixel[2]) / 255;
      luma[static_cast<size_t>(row) * width + col] = static_cast<uint8_t>(std::lround(y));
    }
  }
  check.frame_number = video_source::ReadPatternFrameNumber(luma.data(), width, width, height);
  if (check.frame_number < 0)
    return check;
  const int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
  std::vector<uint8_t> y(luma.size()), u(static_cast<size_t>(chroma_width) * chroma_height),
      v(u.size());
  video_source::DrawTestPattern(static_cast<uint32_t>(check.frame_number), width, height,
                                {y.data(), u.data(), v.data(), width, chroma_width});
  // A picture coded smaller than shown carries no more detail than its coded size: both are
  // compared at that size.
  const bool smaller =
      coded_width > 0 && coded_height > 0 && coded_width < width && coded_height < height;
  const int compared_width = smaller ? coded_width : width;
  const int compared_height = smaller ? coded_height : height;
  const std::vector<double> shown =
      AveragedDown(luma, width, height, compared_width, compared_height);
  const std::vector<double> drawn = AveragedDown(y, width, height, compared_width, compared_height);
  const int band = compared_height / 8;
  const size_t upper = static_cast<size_t>(band + (compared_height - band) / 2) * compared_width;
  double squared = 0;
  for (size_t i = 0; i < upper; ++i)
    squared += (shown[i] - drawn[i]) * (shown[i] - drawn[i]);
  const double mean = squared / upper;
  check.psnr_db = mean > 0 ? 10 * std::log10(255.0 * 255.0 / mean) : 99;
  return check;
}

} // namespace call_driver
