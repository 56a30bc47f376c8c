#include "video/capture/desktop/desktop_region.h"

#include <algorithm>

namespace webrtc {

DesktopRegion &DesktopRegion::operator=(const DesktopRegion &other) {
  if (&other == this)
    return *this;
  rows_.clear();
  for (const auto &[bottom, row] : other.rows_)
    rows_.emplace(bottom, std::make_unique<Row>(*row));
  return *this;
}

void DesktopRegion::SetRect(const DesktopRect &rect) {
  Clear();
  AddRect(rect);
}

void DesktopRegion::AddRegion(const DesktopRegion &other) {
  for (const DesktopRect &rect : other.Rectangles())
    AddRect(rect);
}

void DesktopRegion::AddSpanToRow(Row *row, int32_t left, int32_t right) {
  std::vector<RowSpan> &spans = row->spans;
  if (spans.empty() || left > spans.back().right) {
    spans.push_back({left, right});
    return;
  }
  // First span ending at or after `left`, and one past the last span starting at or before
  // `right`: touching spans are joined.
  auto first = std::lower_bound(spans.begin(), spans.end(), left,
                                [](const RowSpan &span, int32_t x) { return span.right < x; });
  auto last = std::upper_bound(first, spans.end(), right,
                               [](int32_t x, const RowSpan &span) { return x < span.left; });
  if (first == last) {
    spans.insert(first, {left, right});
    return;
  }
  const int32_t new_left = std::min(left, first->left);
  const int32_t new_right = std::max(right, (last - 1)->right);
  *first = {new_left, new_right};
  spans.erase(first + 1, last);
}

void DesktopRegion::MergeWithPrecedingRow(Rows::iterator row) {
  if (row == rows_.begin() || row == rows_.end())
    return;
  auto previous = std::prev(row);
  if (previous->second->bottom == row->second->top &&
      previous->second->spans == row->second->spans) {
    row->second->top = previous->second->top;
    rows_.erase(previous);
  }
}

void DesktopRegion::AddRect(const DesktopRect &rect) {
  if (rect.is_empty())
    return;
  Rows::iterator row = rows_.upper_bound(rect.top());
  int32_t top = rect.top();
  while (top < rect.bottom()) {
    if (row == rows_.end() || top < row->second->top) {
      const int32_t bottom =
          row == rows_.end() ? rect.bottom() : std::min(rect.bottom(), row->second->top);
      auto created = std::make_unique<Row>();
      created->top = top;
      created->bottom = bottom;
      row = rows_.emplace_hint(row, bottom, std::move(created));
    }
    if (top > row->second->top) {
      auto upper = std::make_unique<Row>(*row->second);
      upper->bottom = top;
      row->second->top = top;
      rows_.emplace_hint(row, top, std::move(upper));
    }
    if (rect.bottom() < row->second->bottom) {
      auto upper = std::make_unique<Row>(*row->second);
      upper->top = top;
      upper->bottom = rect.bottom();
      row->second->top = rect.bottom();
      row = rows_.emplace_hint(row, rect.bottom(), std::move(upper));
    }
    AddSpanToRow(row->second.get(), rect.left(), rect.right());
    top = row->second->bottom;
    MergeWithPrecedingRow(row);
    // The merge may have removed the row before; `row` stays valid.
    ++row;
  }
  MergeWithPrecedingRow(row);
}

std::vector<DesktopRect> DesktopRegion::Rectangles() const {
  std::vector<DesktopRect> rects;
  for (auto row = rows_.begin(); row != rows_.end(); ++row) {
    auto previous = row == rows_.begin() ? rows_.end() : std::prev(row);
    for (const RowSpan &span : row->second->spans) {
      if (previous != rows_.end() && previous->second->bottom == row->second->top &&
          std::find(previous->second->spans.begin(), previous->second->spans.end(), span) !=
              previous->second->spans.end())
        continue;
      int32_t bottom = row->second->bottom;
      for (auto next = std::next(row); next != rows_.end() && next->second->top == bottom; ++next) {
        if (std::find(next->second->spans.begin(), next->second->spans.end(), span) ==
            next->second->spans.end())
          break;
        bottom = next->second->bottom;
      }
      rects.push_back(DesktopRect::MakeLTRB(span.left, row->second->top, span.right, bottom));
    }
  }
  return rects;
}

} // namespace webrtc
