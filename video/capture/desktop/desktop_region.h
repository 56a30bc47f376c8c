// A set of pixels as rows of spans in one canonical form: rows ordered by their bottom never
// overlap, spans neither overlap nor touch, and two rows that touch never hold equal spans.
// One thread at a time.
#ifndef VIDEO_CAPTURE_DESKTOP_DESKTOP_REGION_H_
#define VIDEO_CAPTURE_DESKTOP_DESKTOP_REGION_H_

#include <map>
#include <memory>
#include <vector>

#include "video/capture/desktop/desktop_geometry.h"

namespace webrtc {

class DesktopRegion {
public:
  struct RowSpan {
    int32_t left, right;
    bool operator==(const RowSpan &other) const {
      return left == other.left && right == other.right;
    }
  };
  struct Row {
    int32_t top, bottom;
    std::vector<RowSpan> spans;
  };
  // Rows keyed by their bottom.
  typedef std::map<int32_t, std::unique_ptr<Row>> Rows;

  DesktopRegion() = default;
  explicit DesktopRegion(const DesktopRect &rect) { AddRect(rect); }
  DesktopRegion(const DesktopRegion &other) { *this = other; }
  DesktopRegion &operator=(const DesktopRegion &other);

  void Clear() { rows_.clear(); }
  bool is_empty() const { return rows_.empty(); }
  void SetRect(const DesktopRect &rect);
  void AddRect(const DesktopRect &rect);
  void AddRegion(const DesktopRegion &other);
  void Swap(DesktopRegion *other) { rows_.swap(other->rows_); }
  const Rows &rows() const { return rows_; }

  // The region as rectangles: rows top-down, spans left to right, each rectangle running down
  // through every following touching row that holds the same span.
  std::vector<DesktopRect> Rectangles() const;

  class Iterator {
  public:
    explicit Iterator(const DesktopRegion &region) : rects_(region.Rectangles()), position_(0) {}
    bool IsAtEnd() const { return position_ >= rects_.size(); }
    void Advance() { ++position_; }
    const DesktopRect &rect() const { return rects_[position_]; }

  private:
    std::vector<DesktopRect> rects_;
    size_t position_;
  };

private:
  static void AddSpanToRow(Row *row, int32_t left, int32_t right);
  // Joins the row at `row` with the one before it when they touch and hold equal spans.
  void MergeWithPrecedingRow(Rows::iterator row);

  Rows rows_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_DESKTOP_DESKTOP_REGION_H_
