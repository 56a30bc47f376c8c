// The packed solver: every tile gets an equal share of the area at its own aspect; the tiles are
// split into rows (each row a sequence of columns of stacked tiles) by a search over the first
// row's length that keeps the least empty and cropped area.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "render/geometry/tile_layout.h"

namespace webrtc {
namespace {

constexpr size_t kMax = kMaxFixedLayoutTiles;

// A tile that did not fit still gets a place: TileLayoutPacked treats that mark like the start of
// a column, which makes the row too wide and gets it shrunk.
enum class Mark { kStartsColumn, kContinuesColumn, kDidNotFit };

struct TileSizes {
  size_t count = 0;
  std::array<float, kMax> width{};
  std::array<float, kMax> height{};
};

// The outcome of laying out tiles from some index on: area sums and each tile's marks.
struct Outcome {
  // Pixel areas: used is what shows of the tiles, empty is region that no tile covers, cropped is
  // the part of the tiles that falls outside the row.
  float used = 0;
  float empty = 0;
  float cropped = 0;
  float row_height = 0;
  std::array<Mark, kMax> marks{};
  std::array<bool, kMax> ends_row{};

  float Waste() const { return empty + cropped; }
  void AddSums(const Outcome &other) {
    used += other.used;
    empty += other.empty;
    cropped += other.cropped;
  }
  void TakeMarks(const Outcome &other, size_t first, size_t count) {
    for (size_t k = first; k < count; ++k) {
      marks[k] = other.marks[k];
      ends_row[k] = other.ends_row[k];
    }
  }
};

// One row of tiles first..last (inclusive) in a region of the full width and `region_h` high.
Outcome LayOutRow(const TileSizes &tiles, float area_w, size_t first, size_t last, float region_h) {
  Outcome row;
  float tallest = 0;
  for (size_t k = first; k <= last; ++k) {
    tallest = std::max(tallest, tiles.height[k]);
  }
  // Two neighbours that stack lower than 1.25 times the tallest tile set a lower row.
  const float pair_limit = tallest * 10 * 0.125f;
  // With heights 100, 60 and 50 the limit is 125; 60 + 50 = 110 passes and becomes the row height,
  // so those two can share a column. Without such a pair the row is as high as its tallest tile.
  float row_h = tallest;
  bool pair_found = false;
  for (size_t k = first; k < last; ++k) {
    const float pair = tiles.height[k] + tiles.height[k + 1];
    if (pair < pair_limit && (!pair_found || pair < row_h)) {
      row_h = pair;
      pair_found = true;
    }
  }
  row_h = std::min(row_h, region_h);
  row.row_height = row_h;

  float used_w = 0;
  size_t next = first;
  // The last column may stick out past the right edge. Its full width is added to used_w, which
  // ends the loop, while the sums count only the part inside.
  while (next <= last && used_w < area_w) {
    size_t end = next + 1;
    float column_w = tiles.width[next];
    float column_h = tiles.height[next];
    row.marks[next] = Mark::kStartsColumn;
    while (end <= last && column_h + tiles.height[end] <= row_h) {
      column_h += tiles.height[end];
      column_w = std::max(column_w, tiles.width[end]);
      row.marks[end] = Mark::kContinuesColumn;
      ++end;
    }
    const float clipped_w = std::min(column_w, area_w - used_w);
    float left = row_h;
    for (size_t k = next; k < end; ++k) {
      const float visible_w = std::min(tiles.width[k], clipped_w);
      const float visible_h = std::min(tiles.height[k], std::max(left, 0.0f));
      const float visible = visible_w * visible_h;
      row.used += visible;
      row.empty += clipped_w * visible_h - visible;
      row.cropped += tiles.width[k] * tiles.height[k] - visible;
      left -= tiles.height[k];
    }
    if (left > 0) {
      row.empty += left * clipped_w;
    }
    used_w += column_w;
    next = end;
  }
  if (used_w < area_w) {
    row.empty += (area_w - used_w) * row_h;
  }
  // Tiles the loop did not reach count as fully cropped, so a row that is too long scores badly.
  for (size_t k = next; k <= last; ++k) {
    row.cropped += tiles.width[k] * tiles.height[k];
    row.marks[k] = Mark::kDidNotFit;
  }
  return row;
}

// The best split of tiles first.. into rows within a region `region_h` high.
Outcome Partition(const TileSizes &tiles, float area_w, size_t first, float region_h) {
  const size_t n = tiles.count;
  Outcome best;
  best.used = best.empty = best.cropped = std::numeric_limits<float>::max();
  float best_waste = std::numeric_limits<float>::max();
  bool found = false;
  // The longest first row comes first. That try takes the remaining tiles in one row and cannot be
  // skipped, so best is filled whenever first is below the tile count. The recursion ends because
  // first grows from row to row.
  for (size_t count = n - first; count >= 1; --count) {
    const size_t last = first + count - 1;
    Outcome candidate = LayOutRow(tiles, area_w, first, last, region_h);
    candidate.ends_row[last] = true;
    const float below = region_h - candidate.row_height;
    Outcome rest;
    if (last + 1 == n) {
      rest.empty = below > 0 ? below * area_w : 0;
    } else {
      const size_t next = last + 1;
      // Only two or more tiles with room for the next one get another search; otherwise the rest
      // becomes a single row, cropped if need be.
      if (n - next > 1 && tiles.height[next] <= below) {
        rest = Partition(tiles, area_w, next, below);
      } else {
        rest = LayOutRow(tiles, area_w, next, n - 1, below);
        rest.ends_row[n - 1] = true;
      }
      // Drops splits whose remainder wastes more than twice the area it shows, as when no height
      // is left and the rest would be cropped away.
      if (rest.Waste() > 2.0f * rest.used) {
        continue;
      }
      candidate.TakeMarks(rest, next, n);
    }
    const float waste = candidate.Waste() + rest.Waste();
    // The strict comparison keeps the longer first row on a tie. The sums of the rest are merged
    // after waste is computed, or they would count twice.
    if (!found || waste < best_waste) {
      found = true;
      best_waste = waste;
      candidate.AddSums(rest);
      best = candidate;
    }
  }
  return best;
}

struct Row {
  size_t first_tile = 0;
  size_t tile_count = 0;
  size_t column_count = 0;
  std::array<float, kMax> column_width{};
  std::array<size_t, kMax> column_tiles{};
  float width = 0;
  float height = 0;
  bool scaled_down = false;
};

} // namespace

// Four 16:9 tiles in 1280 x 720 get 230400 pixels each, thus 640 x 360. Two tiles in the first row
// and two in the second waste nothing, so the search picks two rows of two. The code then rebuilds
// the rows from the marks, balances their heights and stretches the result over the whole area.
void TileLayoutPacked(uint32_t width, uint32_t height, const std::vector<ViewGeometry> &tiles,
                      std::vector<ViewRect> *out) {
  if (tiles.size() > kMaxFixedLayoutTiles) {
    TileLayoutGrid(width, height, tiles, out);
    return;
  }
  out->clear();
  const size_t n = tiles.size();
  if (n == 0) {
    return;
  }
  // A size of zero would lead to divisions by zero below; the rectangles are normalized, so a unit
  // square serves.
  if (width == 0 || height == 0) {
    width = height = 1;
  }
  const float area_w = static_cast<float>(width);
  const float area_h = static_cast<float>(height);

  TileSizes sizes;
  sizes.count = n;
  const float share = static_cast<float>(width * height) / static_cast<float>(n);
  for (size_t k = 0; k < n; ++k) {
    const float aspect = tiles[k].GetAspect();
    sizes.width[k] = std::sqrt(aspect * share);
    sizes.height[k] = std::sqrt(share / aspect);
  }

  Outcome chosen = Partition(sizes, area_w, 0, area_h);
  chosen.ends_row[n - 1] = true;

  std::array<Row, kMax> rows{};
  size_t row_count = 0;
  for (size_t k = 0; k < n; ++k) {
    Row &row = rows[row_count];
    if (row.tile_count == 0) {
      row.first_tile = k;
    }
    ++row.tile_count;
    if (row.column_count == 0 || chosen.marks[k] != Mark::kContinuesColumn) {
      ++row.column_count;
    }
    const size_t column = row.column_count - 1;
    row.column_width[column] = std::max(row.column_width[column], sizes.width[k]);
    ++row.column_tiles[column];
    row.height = std::max(row.height, sizes.height[k]);
    if (chosen.ends_row[k]) {
      ++row_count;
    }
  }

  float height_sum = 0;
  for (size_t r = 0; r < row_count; ++r) {
    Row &row = rows[r];
    for (size_t c = 0; c < row.column_count; ++c) {
      row.width += row.column_width[c];
    }
    // Shrinks the height as much as the columns will be squeezed: a row 1600 wide and 300 high
    // becomes 240 high in 1280.
    if (row.width > area_w) {
      row.height *= area_w / row.width;
      row.scaled_down = true;
    }
    height_sum += row.height;
  }
  const float stretch = area_h / height_sum;
  float new_sum = 0;
  for (size_t r = 0; r < row_count; ++r) {
    Row &row = rows[r];
    // With height to spare, shrunken rows grow back, at most to their height before shrinking.
    // With too little, only the rows that were not shrunk give way.
    if (stretch > 1 && row.scaled_down) {
      row.height *= std::min(stretch, row.width / area_w);
    } else if (stretch <= 1 && !row.scaled_down) {
      row.height *= stretch;
    }
    new_sum += row.height;
  }

  float y = 0;
  for (size_t r = 0; r < row_count; ++r) {
    const Row &row = rows[r];
    const float row_h = row.height * area_h / new_sum;
    float x = 0;
    size_t tile = row.first_tile;
    for (size_t c = 0; c < row.column_count; ++c) {
      const float column_w = row.column_width[c] / row.width * area_w;
      float stacked = 0;
      for (size_t k = tile; k < tile + row.column_tiles[c]; ++k) {
        stacked += sizes.height[k];
      }
      float tile_y = y;
      for (size_t k = tile; k < tile + row.column_tiles[c]; ++k) {
        const float tile_h = sizes.height[k] / stacked * row_h;
        // Rows, columns and stacks hold consecutive tiles, so appending here keeps the window's
        // order.
        out->push_back(ViewRect{x / area_w, (x + column_w) / area_w, tile_y / area_h,
                                (tile_y + tile_h) / area_h});
        tile_y += tile_h;
      }
      x += column_w;
      tile += row.column_tiles[c];
    }
    y += row_h;
  }
}

} // namespace webrtc
