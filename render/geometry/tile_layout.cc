#include "render/geometry/tile_layout.h"

#include <algorithm>
#include <cmath>

namespace webrtc {

void TileLayoutColumns(uint32_t width, uint32_t height, const std::vector<ViewGeometry> &tiles,
                       float aspect, std::vector<ViewRect> *out, bool reorder, bool upright,
                       float gap_x, float gap_y) {
  out->clear();
  const int n = static_cast<int>(tiles.size());
  if (n == 0) {
    return;
  }
  if (aspect == 0) {
    float sum = 0;
    for (const ViewGeometry &tile : tiles) {
      sum += tile.GetAspect();
    }
    aspect = sum / static_cast<float>(n);
  }
  if (width == 0 || height == 0) {
    width = height = 1;
  }
  const float area_w = static_cast<float>(width);
  const float area_h = static_cast<float>(height);

  // Ties keep the fewer columns.
  int cols = 1;
  float best_score = -1;
  for (int c = 1; c <= n; ++c) {
    const int rows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(c)));
    float cell_w = area_w / static_cast<float>(c);
    float cell_h = area_h / static_cast<float>(rows);
    if (cell_h * aspect > cell_w) {
      cell_h = cell_w / aspect;
    } else {
      cell_w = cell_h * aspect;
    }
    const float score = cell_w * cell_h * static_cast<float>(rows + (c - 1) * (n / c));
    if (score > best_score) {
      best_score = score;
      cols = c;
    }
  }
  const int rows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cols)));
  const float cell_w = 1.0f / static_cast<float>(cols);
  const float cell_h = 1.0f / static_cast<float>(rows);
  const int missing = rows * cols - n;

  const float height_ratio = area_h / area_w * aspect;
  for (int k = 0; k < n; ++k) {
    const int row = k / cols;
    const int col = k % cols;
    ViewRect rect{static_cast<float>(col) / static_cast<float>(cols), 0,
                  static_cast<float>(row) / static_cast<float>(rows), 0};
    rect.x1 = rect.x0 + cell_w;
    rect.y1 = rect.y0 + cell_h;
    if (row == rows - 1 && missing != 0) {
      const float shift = static_cast<float>(missing) * cell_w * 0.5f;
      rect.x0 += shift;
      rect.x1 += shift;
    }
    if (n >= 2 && height_ratio > 0) {
      float w = rect.Width();
      float h = rect.Height();
      const float needed_w = h * height_ratio;
      if (needed_w > w) {
        h = w / height_ratio;
      } else {
        w = needed_w;
      }
      const float cx = rect.CentreX();
      const float cy = rect.CentreY();
      rect = ViewRect{cx - w * 0.5f, cx + w * 0.5f, cy - h * 0.5f, cy + h * 0.5f};
    }
    out->push_back(rect);
  }

  const float gx = gap_x / area_w;
  const float gy = gap_y / area_h;
  const bool by_columns = reorder && !upright;
  for (int k = 0; k < n; ++k) {
    const int row = k / cols;
    const int col = k % cols;
    int in_row, row_count;
    if (by_columns) {
      in_row = cols;
      row_count = col == cols - 1 ? n - col * rows : rows;
    } else {
      in_row = row == rows - 1 ? n - row * cols : cols;
      row_count = rows;
    }
    ViewRect &rect = (*out)[static_cast<size_t>(k)];
    rect.x0 += col == 0 ? gx : gx / 2;
    rect.x1 -= col == in_row - 1 ? gx : gx / 2;
    rect.y0 += row == 0 ? gy : gy / 2;
    rect.y1 -= row == row_count - 1 ? gy : gy / 2;
  }
  if (by_columns && n >= 2) {
    std::reverse(out->begin() + 1, out->end());
  }
}

void TileLayoutGrid(uint32_t width, uint32_t height, const std::vector<ViewGeometry> &tiles,
                    std::vector<ViewRect> *out) {
  out->clear();
  const int n = static_cast<int>(tiles.size());
  const bool portrait = width < height;
  const float third = 0.33333334f;
  switch (n) {
  case 0:
  case 1:
    out->push_back(ViewRect{0, 1, 0, 1});
    return;
  case 2:
    if (portrait) {
      *out = {ViewRect{0, 1, 0, 0.5f}, ViewRect{0, 1, 0.5f, 1}};
    } else {
      *out = {ViewRect{0, 0.5f, 0, 1}, ViewRect{0.5f, 1, 0, 1}};
    }
    return;
  case 3:
  case 4:
  case 5:
    if (portrait) {
      // Rows of two; an odd last tile spans the width.
      const float row_h = n == 5 ? third : 0.5f;
      for (int k = 0; k < n; ++k) {
        const float y0 = static_cast<float>(k / 2) * row_h;
        const bool alone = k == n - 1 && n % 2 == 1;
        const float x0 = alone ? 0 : static_cast<float>(k % 2) * 0.5f;
        out->push_back(ViewRect{x0, alone ? 1 : x0 + 0.5f, y0, y0 + row_h});
      }
    } else if (n == 5) {
      *out = {ViewRect{0, 0.5f, 0, 0.5f}, ViewRect{0.5f, 1, 0, 0.5f}, ViewRect{0, third, 0.5f, 1},
              ViewRect{third, 2 * third, 0.5f, 1}, ViewRect{2 * third, 1, 0.5f, 1}};
    } else {
      // Columns of two, top to bottom; with three the last spans the height.
      for (int k = 0; k < n; ++k) {
        const float x0 = static_cast<float>(k / 2) * 0.5f;
        const bool alone = k == n - 1 && n % 2 == 1;
        const float y0 = alone ? 0 : static_cast<float>(k % 2) * 0.5f;
        out->push_back(ViewRect{x0, x0 + 0.5f, y0, alone ? 1 : y0 + 0.5f});
      }
    }
    return;
  default:
    break;
  }

  int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  int rows = cols;
  int leftover;
  if (!portrait) {
    while ((cols - 1) * rows >= n) {
      --cols;
    }
    leftover = rows + n - cols * rows;
  } else {
    while ((rows - 1) * cols >= n) {
      --rows;
    }
    leftover = cols + n - cols * rows;
  }
  const float cell_w = 1.0f / static_cast<float>(cols);
  const float cell_h = 1.0f / static_cast<float>(rows);
  // After the lowering above the leftover is between 1 and the other dimension.
  if (leftover != 0) {
    if (portrait) {
      --rows;
    } else {
      --cols;
    }
  }
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const float x0 = static_cast<float>(col) * cell_w;
      const float y0 = static_cast<float>(row) * cell_h;
      out->push_back(ViewRect{x0, x0 + cell_w, y0, y0 + cell_h});
    }
  }
  const float share = 1.0f / static_cast<float>(leftover);
  for (int k = 0; k < leftover; ++k) {
    const float part0 = static_cast<float>(k) * share;
    if (portrait) {
      const float y0 = static_cast<float>(rows) * cell_h;
      out->push_back(ViewRect{part0, part0 + share, y0, y0 + cell_h});
    } else {
      const float x0 = static_cast<float>(cols) * cell_w;
      out->push_back(ViewRect{x0, x0 + cell_w, part0, part0 + share});
    }
  }
}

void TileLayoutStrip(uint32_t width, uint32_t height, const std::vector<ViewGeometry> &tiles,
                     std::vector<ViewRect> *out, float max_area, float gap, bool from_start,
                     bool vertical) {
  if (tiles.size() > kMaxFixedLayoutTiles) {
    TileLayoutGrid(width, height, tiles, out);
    return;
  }
  out->clear();
  const size_t n = tiles.size();
  if (n == 0) {
    return;
  }
  if (width == 0 || height == 0) {
    width = height = 1;
  }
  const float area_w = static_cast<float>(width);
  const float area_h = static_cast<float>(height);
  const float length = (vertical ? area_h : area_w) - static_cast<float>(n - 1) * gap;
  float root_sum = 0;
  for (const ViewGeometry &tile : tiles) {
    root_sum += std::sqrt(tile.GetAspect());
  }
  const float fitting = (length / root_sum) * (length / root_sum);
  const float area = std::min(fitting, std::min(max_area, area_w * area_h / static_cast<float>(n)));

  float position = 0;
  for (const ViewGeometry &tile : tiles) {
    const float aspect = tile.GetAspect();
    const float w = std::sqrt(aspect * area);
    const float h = std::sqrt(area / aspect);
    ViewRect pixels;
    if (!vertical) {
      pixels.y0 = area_h - h;
      pixels.y1 = area_h;
      if (from_start) {
        pixels.x0 = position;
        pixels.x1 = position + w;
      } else {
        pixels.x1 = area_w - position;
        pixels.x0 = pixels.x1 - w;
      }
      position += w + gap;
    } else {
      pixels.x0 = area_w - w;
      pixels.x1 = area_w;
      if (from_start) {
        pixels.y1 = area_h - position;
        pixels.y0 = pixels.y1 - h;
      } else {
        pixels.y0 = position;
        pixels.y1 = position + h;
      }
      position += h + gap;
    }
    out->push_back(
        ViewRect{pixels.x0 / area_w, pixels.x1 / area_w, pixels.y0 / area_h, pixels.y1 / area_h});
  }
}

} // namespace webrtc
