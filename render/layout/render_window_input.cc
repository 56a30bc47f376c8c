// The window's pointer, tap and gesture handling.
#include <algorithm>
#include <cmath>

#include "base/tick_time.h"
#include "platform/user32/user32.h"
#include "render/geometry/button_placement.h"
#include "render/layout/render_window.h"

namespace webrtc {
namespace {

const char *const kPreview = TileSet::kPreview;
// Indexed by the handle from HitTestResizeHandle, row by row from the top left; the values index
// kCursorIds. Opposite corners share a diagonal (handles 0 and 8 give kind 2) and the middle,
// handle 4, keeps the arrow.
constexpr int32_t kHandleCursor[9] = {2, 3, 4, 5, 0, 5, 4, 3, 2};
// The system cursor of each cursor kind.
constexpr uint16_t kCursorIds[6] = {IDC_ARROW,  IDC_SIZEALL,  IDC_SIZENWSE,
                                    IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE};
constexpr uint32_t kMoveReportMs = 1000;
constexpr uint32_t kMiddleHandle = 4;

// Pixels of a rectangle edge, bounded so that any float converts.
int64_t ToPixels(float value) {
  // Only NaN differs from itself, and converting it to an integer would be undefined.
  if (!(value == value))
    return 0;
  return static_cast<int64_t>(std::max(std::min(value, 1e12f), -1e12f));
}

// The values leave the window through a cast to voip2::ViewArea, so they must stay in step with
// that type.
enum Area : int32_t {
  kAreaBig = 0,
  kAreaFloating = 1,
  kAreaStrip = 2,
  kAreaTile = 3,
  kAreaNone = 4
};

} // namespace

int32_t RenderWindow::ResizeBorder() const { return 3; } // the settings give no border width

// Splits the rectangle into three columns and three rows and returns column + 3 * row. With a
// border of 3, a point one pixel inside the left edge and halfway down gives column 0, row 1:
// handle 3 and cursor kind 5.
uint32_t RenderWindow::HitTestResizeHandle(int32_t x, int32_t y, const ViewRect &r, int32_t border,
                                           bool resizable, int32_t *cursor) const {
  const float w = static_cast<float>(tiles_.view_width()),
              h = static_cast<float>(tiles_.view_height());
  const int64_t left = ToPixels(r.x0 * w), top = ToPixels(r.y0 * h);
  const int64_t width = ToPixels((r.x1 - r.x0) * w);
  const int64_t height = ToPixels((r.y1 - r.y0) * h);
  // A margin of -1 puts the borders outside the rectangle, so each point inside a tile that cannot
  // be resized lands on the middle handle.
  int64_t mx = -1, my = -1;
  if (resizable) {
    // A side of at most two borders is split in halves with no middle. A width of 5 with border 3
    // gives 3, so both halves claim the centre pixel, and the left one wins because it is tested
    // first.
    mx = width > 2 * border ? border : (width + 1) / 2;
    my = height > 2 * border ? border : (height + 1) / 2;
  }
  const int column = x < left + mx ? 0 : x >= left + width - mx ? 2 : 1;
  const int row = y < top + my ? 0 : y >= top + height - my ? 2 : 1;
  const uint32_t handle = static_cast<uint32_t>(column + 3 * row);
  *cursor = kHandleCursor[handle];
  return handle;
}

// Returns the type of the first button in map order whose place holds the point, or -1. The caller
// must make sure the view's width and height are not zero, as both are divisors here.
int32_t RenderWindow::ButtonAt(const ViewRect &rect, int32_t x, int32_t y) const {
  // Written as negated comparisons so that NaN edges are refused along with empty rectangles.
  if (!(rect.x0 < rect.x1) || !(rect.y0 < rect.y1))
    return -1;
  const float fx = static_cast<float>(x) / tiles_.view_width(),
              fy = static_cast<float>(y) / tiles_.view_height();
  for (const auto &type : buttons_) {
    for (const ButtonRender *button : type.second) {
      uint32_t width, height;
      int32_t position, offset_x, offset_y;
      if (!button || !button->GetButton(&width, &height, &position, &offset_x, &offset_y))
        continue;
      ViewRect place;
      if (PlaceButtonInArea(rect, width, height, tiles_.view_width(), tiles_.view_height(),
                            static_cast<uint32_t>(position), offset_x, offset_y, 0, &place) &&
          fx >= place.x0 && fx < place.x1 && fy >= place.y0 && fy < place.y1)
        return type.first;
    }
  }
  return -1;
}

void RenderWindow::OnHover(int32_t x, int32_t y) {
  ViewGeometry *floating = tiles_.Find(tiles_.floating_name());
  if (tiles_.floating_name().empty() || !floating)
    return;
  // Back to the arrow first, so that moving off the floating tile drops its resize cursor. The
  // handle itself is not needed while hovering.
  cursor_kind_ = 0;
  ViewRect r;
  float zoom;
  floating->GetCurrent(&r, &zoom);
  if (tiles_.Contains(r, x, y))
    HitTestResizeHandle(x, y, r, ResizeBorder(), floating->IsResizable(), &cursor_kind_);
}

// Returns whether a drag began, which OnMouseEvent hands to its caller. The floating tile can be
// moved or resized; a tile of the layout can only be moved.
bool RenderWindow::OnPress(int32_t x, int32_t y, int32_t area, const std::string &name) {
  std::vector<Report> none;
  // Settles a drag that is still open before its state is overwritten.
  EndDrag(true, &none);
  tiles_.set_drag_name("");
  if (name.empty() || area == kAreaBig || area == kAreaNone)
    return false;
  press_x_ = x;
  press_y_ = y;
  drag_moved_ = false;
  cursor_kind_ = 1;
  tiles_.set_drag_name(name);
  resizing_ = false;
  if (name == tiles_.floating_name()) {
    ViewGeometry &geometry = tiles_.At(name);
    ViewRect r;
    float zoom;
    geometry.GetCurrent(&r, &zoom);
    int32_t cursor = 0;
    const uint32_t handle =
        HitTestResizeHandle(x, y, r, ResizeBorder(), geometry.IsResizable(), &cursor);
    if (handle != kMiddleHandle) {
      resizing_ = true;
      resize_handle_ = handle;
      cursor_kind_ = cursor;
    }
    return true;
  }
  cursor_kind_ = 1;
  // Tiles other than the floating one. A plain tile needs a second one to swap with: two peers and
  // a floating self-view make 3 - 1 = 2, enough to drag.
  const size_t others = tiles_.size() - (tiles_.floating_name().empty() ? 0 : 1);
  if ((area == kAreaTile && others >= 2) || area == kAreaFloating || area == kAreaStrip)
    return true;
  tiles_.set_drag_name("");
  cursor_kind_ = 0;
  return false;
}

void RenderWindow::OnDrag(int32_t x, int32_t y) {
  ViewGeometry *tile = tiles_.Find(tiles_.drag_name());
  if (tiles_.drag_name().empty() || !tile)
    return;
  if (resizing_) {
    tile->ResizeByHandle(static_cast<float>(x), static_cast<float>(y), resize_handle_);
  } else {
    // The floating tile never gets a drop target, so releasing it over a peer does not swap them.
    if (tiles_.drag_name() != tiles_.floating_name())
      drop_name_ = tiles_.TileAt(x, y);
    if (x != press_x_ || y != press_y_) {
      // press_x_ and press_y_ follow the pointer, so this is the step since the last event and not
      // the whole distance. The subtraction is done in 64 bits because two int32_t positions can
      // differ by more than one holds.
      tile->MoveBy(static_cast<float>(int64_t{x} - press_x_),
                   static_cast<float>(int64_t{y} - press_y_));
      drag_moved_ = true;
    }
  }
  press_x_ = x;
  press_y_ = y;
}

// Swaps the dragged tile with the one it was dropped on; without a usable target, or for the
// floating tile, DropInPlace settles it.
void RenderWindow::EndDrag(bool animate, std::vector<Report> *reports) {
  // Zero means no pinch is under way, so the next scale event only records its value.
  last_pinch_time_ = 0;
  if (tiles_.drag_name().empty()) {
    cursor_kind_ = 0;
    return;
  }
  if (tiles_.drag_name() == tiles_.floating_name() || drop_name_.empty() ||
      drop_name_ == tiles_.floating_name()) {
    DropInPlace(animate, reports);
    return;
  }
  // Copied because both names are cleared before Swap runs.
  const std::string dragged = tiles_.drag_name(), dropped = drop_name_;
  tiles_.set_drag_name("");
  drop_name_.clear();
  Swap(dragged, dropped, animate, reports);
  cursor_kind_ = 0;
}

// Ends a drag without a swap: the floating tile snaps to its nearest anchor, a tile of the layout
// returns to its slot. Only the self-view's anchor is reported.
void RenderWindow::DropInPlace(bool animate, std::vector<Report> *reports) {
  ViewGeometry *tile = tiles_.Find(tiles_.drag_name());
  if (tiles_.drag_name().empty() || !tile) {
    cursor_kind_ = 0;
    tiles_.set_drag_name("");
    drop_name_.clear();
    return;
  }
  const uint32_t duration = Duration(animate);
  if (tiles_.drag_name() == tiles_.floating_name()) {
    const uint32_t anchor = tile->SnapToNearestAnchor(duration);
    if (tiles_.drag_name() == kPreview)
      ReportAnchor(anchor, reports);
  } else {
    ViewRect r;
    if (tiles_.SlotRect(tiles_.drag_name(), &r))
      tile->SetRect(r.x0, r.y0, r.x1, r.y1, duration);
    else
      relayout_pending_ = true;
  }
  cursor_kind_ = 0;
  tiles_.set_drag_name("");
  drop_name_.clear();
}

// Returns true when the event was used up. A pinch on the tiled self-view changes the preview
// scale; otherwise the tile is zoomed by the wheel steps.
bool RenderWindow::OnScale(const std::string &name, int32_t steps, float value, uint32_t now,
                           std::vector<Report> *reports) {
  // Unlike EndDrag this leaves last_pinch_time_ alone; zeroing it here would make each pinch event
  // count as the first.
  DropInPlace(true, reports);
  if (name.empty())
    return false;
  if (name == kPreview && name != tiles_.floating_name() && value != 0 && std::isfinite(value)) {
    if (last_pinch_time_ != 0) {
      // Unsigned, so the difference stays right when the millisecond counter wraps.
      const uint32_t dt = now - last_pinch_time_;
      // Enlarging compares the values, shrinking their reciprocals. From 1 to 1.2 over 20 ms gives
      // 0.2 / 20 * 10 = 0.1, taking a scale of 0.5 to 0.6, reported squared as 0.36. Zero was
      // refused above, so neither division meets it.
      float change = value > 1 ? value - last_pinch_ : 1 / last_pinch_ - 1 / value;
      change = dt == 0 ? 0 : change / static_cast<float>(dt) * 10;
      preview_scale_ = std::max(std::min(preview_scale_ + change, 1.f), 0.f);
      const float level = preview_scale_ * preview_scale_;
      void *view = view_;
      RenderWindowObserver *observer = observer_;
      reports->push_back([observer, view, level] { observer->OnPreviewScaleChanged(view, level); });
    }
    last_pinch_ = value;
    last_pinch_time_ = now;
    return true;
  }
  if (name != tiles_.floating_name()) {
    const size_t others = tiles_.size() - (tiles_.floating_name().empty() ? 0 : 1);
    // In a strip layout, or with a single tile besides the floating one, only slot 0 can be
    // zoomed.
    if ((strip_mode_ || others == 1) && tiles_.At(name).GetSlot() != 0)
      return false;
  }
  tiles_.At(name).WheelZoom(steps, Duration(true));
  return true;
}

// Works in two phases: state changes under layout_lock_ while reports are collected, then the
// observer is called with the lock released. The result is false only for a press that starts no
// drag or a double-click check over no tile.
bool RenderWindow::OnMouseEvent(void *view, int32_t kind, int32_t x, int32_t y, int32_t x2,
                                int32_t y2, float value) {
  std::vector<Report> reports;
  bool result = true;
  int32_t report_kind = -1;
  bool point_report = false;
  ViewPoint point;
  std::string name;
  int32_t area = kAreaNone;
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    const uint32_t now = static_cast<uint32_t>(TickTime::MillisecondTimestamp());
    tiles_.set_hover_name(tiles_.TileAt(x, y));
    tiles_.SetPointer(x, y);
    last_activity_[tiles_.hover_name()] = now;
    ViewGeometry *hovered = tiles_.Find(tiles_.hover_name());
    if (!hovered)
      area = kAreaNone;
    else if (tiles_.hover_name() == tiles_.floating_name())
      area = kAreaFloating;
    else if (strip_mode_)
      area = hovered->GetSlot() != 0 ? kAreaStrip : kAreaBig;
    else
      area = kAreaTile;
    // Once set, the event leaves the system cursor alone and sends no tap or point report;
    // collected reports still go out.
    bool done = false;
    switch (kind) {
    case kMouseMoved:
      OnHover(x, y);
      break;
    case kMousePressed:
      result = OnPress(x, y, area, tiles_.hover_name());
      done = true;
      break;
    case kMouseDragged:
      OnDrag(x, y);
      break;
    case kMouseReleased:
      EndDrag(drag_moved_, &reports);
      break;
    case kMouseWheelOrScale:
      if (OnScale(tiles_.hover_name(), x2, value, now, &reports))
        done = true;
      break;
    case kMouseDoubleClickCheck:
      result = area != kAreaNone;
      done = true;
      break;
    case kMouseTap:
      // The size check protects the divisions in ButtonAt.
      if (area != kAreaNone && tiles_.view_width() && tiles_.view_height()) {
        ViewRect rect;
        float zoom;
        tiles_.At(tiles_.hover_name()).GetCurrent(&rect, &zoom);
        const int32_t button = ButtonAt(rect, x, y);
        if (button >= 0) {
          void *window_view = view_;
          RenderWindowObserver *observer = observer_;
          const std::string pressed = tiles_.hover_name();
          reports.push_back([observer, window_view, pressed, button] {
            observer->OnButtonPressed(window_view, pressed, voip::ButtonType(button));
          });
          done = true;
        }
      }
      break;
    case kMouseLeft:
      // The drag must end before the hover name is cleared; the pointer then rests at -1, -1,
      // outside the view.
      DropInPlace(true, &reports);
      tiles_.SetPointer(-1, -1);
      tiles_.set_hover_name("");
      break;
    default:
      break;
    }
    if (!done && cursor_kind_ >= 0 && cursor_kind_ < 6) {
      if (HCURSOR cursor = LoadCursorW(nullptr, MakeIntResourceW(kCursorIds[cursor_kind_])))
        SetCursor(cursor);
    }
    if (!done) {
      if (kind == kMouseMoved) {
        // Repeats within a second are dropped only if the second point lies on the hovered tile
        // too; a different tile there is reported at once.
        if (now - last_move_report_ < kMoveReportMs && tiles_.TileAt(x2, y2) == tiles_.hover_name())
          done = true;
        else {
          last_move_report_ = now;
          report_kind = 3;
        }
      } else if (kind >= kMouseTap && kind <= kMouseTap2) {
        report_kind = kind - kMouseTap;
      }
    }
    // A point report replaces the tap: only for tap kind 0, with a focus switch on, and on a
    // self-view that is laid out as a tile.
    if (!done && report_kind == 0 && (tap_a_ || tap_b_) && area != kAreaNone &&
        area != kAreaFloating && tiles_.hover_name() == kPreview) {
      point = tiles_.At(kPreview).WindowPointToFrame(static_cast<float>(tiles_.pointer_x()),
                                                     static_cast<float>(tiles_.pointer_y()));
      point_report = true;
    }
    name = tiles_.hover_name();
    if (done)
      report_kind = -1;
  }
  // Run after the lock is released, so the observer's own locks are not taken inside layout_lock_,
  // and before the tap or point report.
  for (auto &report : reports)
    report();
  if (point_report)
    observer_->OnPreviewPointTapped(view, point.x, point.y);
  else if (report_kind >= 0)
    observer_->OnMouseTap(view, name, voip2::MouseTap(report_kind), voip2::ViewArea(area));
  return result;
}

} // namespace webrtc
