// The window's pointer, tap and gesture handling.
#include <algorithm>
#include <cmath>

#include "base/tick_time.h"
#include "platform/user32/user32.h"
#include "render/geometry/button_placement.h"
#include "render/layout/render_window.h"

namespace webrtc {
namespace {

const char kPreview[] = "@preview";
constexpr int32_t kHandleCursor[9] = {2, 3, 4, 5, 0, 5, 4, 3, 2};
// The system cursor of each cursor kind.
constexpr uint16_t kCursorIds[6] = {IDC_ARROW,  IDC_SIZEALL,  IDC_SIZENWSE,
                                    IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE};
constexpr uint32_t kMoveReportMs = 1000;
constexpr uint32_t kMiddleHandle = 4;

// Pixels of a rectangle edge, bounded so that any float converts.
int64_t ToPixels(float value) {
  if (!(value == value))
    return 0;
  return static_cast<int64_t>(std::max(std::min(value, 1e12f), -1e12f));
}

enum Area : int32_t {
  kAreaBig = 0,
  kAreaFloating = 1,
  kAreaStrip = 2,
  kAreaTile = 3,
  kAreaNone = 4
};

} // namespace

int32_t RenderWindow::ResizeBorder() const { return 3; } // the settings give no border width

bool RenderWindow::Contains(const ViewRect &r, int32_t x, int32_t y) const {
  const float w = static_cast<float>(view_width_), h = static_cast<float>(view_height_);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  return fx >= w * r.x0 && fx < w * r.x1 && fy >= h * r.y0 && fy < h * r.y1;
}

std::string RenderWindow::TileAt(int32_t x, int32_t y) const {
  std::string best;
  uint32_t best_depth = UINT32_MAX;
  for (const auto &tile : geometry_) {
    if (tile.first == drag_name_)
      continue;
    ViewRect r;
    float zoom;
    tile.second.GetCurrent(&r, &zoom);
    if (!Contains(r, x, y))
      continue;
    const uint32_t depth = DepthLocked(tile.first);
    if (depth < best_depth) {
      best_depth = depth;
      best = tile.first;
    }
  }
  return best;
}

uint32_t RenderWindow::HitTestResizeHandle(int32_t x, int32_t y, const ViewRect &r, int32_t border,
                                           bool resizable, int32_t *cursor) const {
  const float w = static_cast<float>(view_width_), h = static_cast<float>(view_height_);
  const int64_t left = ToPixels(r.x0 * w), top = ToPixels(r.y0 * h);
  const int64_t width = ToPixels((r.x1 - r.x0) * w);
  const int64_t height = ToPixels((r.y1 - r.y0) * h);
  int64_t mx = -1, my = -1;
  if (resizable) {
    mx = width > 2 * border ? border : (width + 1) / 2;
    my = height > 2 * border ? border : (height + 1) / 2;
  }
  const int column = x < left + mx ? 0 : x >= left + width - mx ? 2 : 1;
  const int row = y < top + my ? 0 : y >= top + height - my ? 2 : 1;
  const uint32_t handle = static_cast<uint32_t>(column + 3 * row);
  *cursor = kHandleCursor[handle];
  return handle;
}

int32_t RenderWindow::ButtonAt(const ViewRect &rect, int32_t x, int32_t y) const {
  if (!(rect.x0 < rect.x1) || !(rect.y0 < rect.y1))
    return -1;
  const float fx = static_cast<float>(x) / view_width_, fy = static_cast<float>(y) / view_height_;
  for (const auto &type : buttons_) {
    for (const ButtonRender *button : type.second) {
      uint32_t width, height;
      int32_t position, offset_x, offset_y;
      if (!button || !button->GetButton(&width, &height, &position, &offset_x, &offset_y))
        continue;
      ViewRect place;
      if (PlaceButtonInArea(rect, width, height, view_width_, view_height_,
                            static_cast<uint32_t>(position), offset_x, offset_y, 0, &place) &&
          fx >= place.x0 && fx < place.x1 && fy >= place.y0 && fy < place.y1)
        return type.first;
    }
  }
  return -1;
}

void RenderWindow::OnHover(int32_t x, int32_t y) {
  auto floating = geometry_.find(floating_name_);
  if (floating_name_.empty() || floating == geometry_.end())
    return;
  cursor_kind_ = 0;
  ViewRect r;
  float zoom;
  floating->second.GetCurrent(&r, &zoom);
  if (Contains(r, x, y))
    HitTestResizeHandle(x, y, r, ResizeBorder(), floating->second.IsResizable(), &cursor_kind_);
}

bool RenderWindow::OnPress(int32_t x, int32_t y, int32_t area, const std::string &name) {
  std::vector<Report> none;
  EndDrag(true, &none);
  drag_name_.clear();
  if (name.empty() || area == kAreaBig || area == kAreaNone)
    return false;
  press_x_ = x;
  press_y_ = y;
  drag_moved_ = false;
  cursor_kind_ = 1;
  drag_name_ = name;
  resizing_ = false;
  if (name == floating_name_) {
    ViewGeometry &geometry = geometry_.at(name);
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
  const size_t others = geometry_.size() - (floating_name_.empty() ? 0 : 1);
  if ((area == kAreaTile && others >= 2) || area == kAreaFloating || area == kAreaStrip)
    return true;
  drag_name_.clear();
  cursor_kind_ = 0;
  return false;
}

void RenderWindow::OnDrag(int32_t x, int32_t y) {
  auto it = geometry_.find(drag_name_);
  if (drag_name_.empty() || it == geometry_.end())
    return;
  if (resizing_) {
    it->second.ResizeByHandle(static_cast<float>(x), static_cast<float>(y), resize_handle_);
  } else {
    if (drag_name_ != floating_name_)
      drop_name_ = TileAt(x, y);
    if (x != press_x_ || y != press_y_) {
      it->second.MoveBy(static_cast<float>(int64_t{x} - press_x_),
                        static_cast<float>(int64_t{y} - press_y_));
      drag_moved_ = true;
    }
  }
  press_x_ = x;
  press_y_ = y;
}

void RenderWindow::EndDrag(bool animate, std::vector<Report> *reports) {
  last_pinch_time_ = 0;
  if (drag_name_.empty()) {
    cursor_kind_ = 0;
    return;
  }
  if (drag_name_ == floating_name_ || drop_name_.empty() || drop_name_ == floating_name_) {
    DropInPlace(animate, reports);
    return;
  }
  const std::string dragged = drag_name_, dropped = drop_name_;
  drag_name_.clear();
  drop_name_.clear();
  Swap(dragged, dropped, animate, reports);
  cursor_kind_ = 0;
}

void RenderWindow::DropInPlace(bool animate, std::vector<Report> *reports) {
  auto it = geometry_.find(drag_name_);
  if (drag_name_.empty() || it == geometry_.end()) {
    cursor_kind_ = 0;
    drag_name_.clear();
    drop_name_.clear();
    return;
  }
  const uint32_t duration = Duration(animate);
  if (drag_name_ == floating_name_) {
    const uint32_t anchor = it->second.SnapToNearestAnchor(duration);
    if (drag_name_ == kPreview)
      ReportAnchor(anchor, reports);
  } else {
    ViewRect r;
    if (GetSlotRect(drag_name_, &r))
      it->second.SetRect(r.x0, r.y0, r.x1, r.y1, duration);
    else
      relayout_pending_ = true;
  }
  cursor_kind_ = 0;
  drag_name_.clear();
  drop_name_.clear();
}

bool RenderWindow::OnScale(const std::string &name, int32_t steps, float value, uint32_t now,
                           std::vector<Report> *reports) {
  DropInPlace(true, reports);
  if (name.empty())
    return false;
  if (name == kPreview && name != floating_name_ && value != 0 && std::isfinite(value)) {
    if (last_pinch_time_ != 0) {
      const uint32_t dt = now - last_pinch_time_;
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
  if (name != floating_name_) {
    const size_t others = geometry_.size() - (floating_name_.empty() ? 0 : 1);
    if ((strip_mode_ || others == 1) && geometry_.at(name).GetSlot() != 0)
      return false;
  }
  geometry_.at(name).WheelZoom(steps, Duration(true));
  return true;
}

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
    hover_name_ = TileAt(x, y);
    last_x_ = x;
    last_y_ = y;
    last_activity_[hover_name_] = now;
    auto hovered = geometry_.find(hover_name_);
    if (hovered == geometry_.end())
      area = kAreaNone;
    else if (hover_name_ == floating_name_)
      area = kAreaFloating;
    else if (strip_mode_)
      area = hovered->second.GetSlot() != 0 ? kAreaStrip : kAreaBig;
    else
      area = kAreaTile;
    bool done = false;
    switch (kind) {
    case kMouseMoved:
      OnHover(x, y);
      break;
    case kMousePressed:
      result = OnPress(x, y, area, hover_name_);
      done = true;
      break;
    case kMouseDragged:
      OnDrag(x, y);
      break;
    case kMouseReleased:
      EndDrag(drag_moved_, &reports);
      break;
    case kMouseWheelOrScale:
      if (OnScale(hover_name_, x2, value, now, &reports))
        done = true;
      break;
    case kMouseDoubleClickCheck:
      result = area != kAreaNone;
      done = true;
      break;
    case kMouseTap:
      if (area != kAreaNone && view_width_ && view_height_) {
        ViewRect rect;
        float zoom;
        geometry_.at(hover_name_).GetCurrent(&rect, &zoom);
        const int32_t button = ButtonAt(rect, x, y);
        if (button >= 0) {
          void *window_view = view_;
          RenderWindowObserver *observer = observer_;
          const std::string pressed = hover_name_;
          reports.push_back([observer, window_view, pressed, button] {
            observer->OnButtonPressed(window_view, pressed, voip::ButtonType(button));
          });
          done = true;
        }
      }
      break;
    case kMouseLeft:
      DropInPlace(true, &reports);
      last_x_ = last_y_ = -1;
      hover_name_.clear();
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
        if (now - last_move_report_ < kMoveReportMs && TileAt(x2, y2) == hover_name_)
          done = true;
        else {
          last_move_report_ = now;
          report_kind = 3;
        }
      } else if (kind >= kMouseTap && kind <= kMouseTap2) {
        report_kind = kind - kMouseTap;
      }
    }
    if (!done && report_kind == 0 && (tap_a_ || tap_b_) && area != kAreaNone &&
        area != kAreaFloating && hover_name_ == kPreview) {
      point = geometry_.at(kPreview).WindowPointToFrame(static_cast<float>(last_x_),
                                                        static_cast<float>(last_y_));
      point_report = true;
    }
    name = hover_name_;
    if (done)
      report_kind = -1;
  }
  for (auto &report : reports)
    report();
  if (point_report)
    observer_->OnPreviewPointTapped(view, point.x, point.y);
  else if (report_kind >= 0)
    observer_->OnMouseTap(view, name, voip2::MouseTap(report_kind), voip2::ViewArea(area));
  return result;
}

} // namespace webrtc
