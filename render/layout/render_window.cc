/*
 * Keeps the tiles of a call window laid out and tells the render items where to draw. Setters edit
 * the tile set and mark a relayout as pending; the next OnChannelSize or GetChannelPlacement
 * carries it out, so several changes can share one pass. Relayout collects the tiles, runs the
 * theme's solver in pixels and stores the slots as view fractions. Methods that need both locks
 * take api_lock_ before layout_lock_. Observer reports raised by layout changes are queued under
 * the layout lock and run after it is released.
 */
#include "render/layout/render_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/tick_time.h"
#include "render/geometry/tile_layout.h"

namespace webrtc {
namespace {

const char *const kPreview = TileSet::kPreview;
const char *const kBackground = TileSet::kBackground;
// A view larger than this on either side is taken as no view: no size a page can have, and the
// layout's pixel arithmetic stays within float and 32-bit range.
constexpr uint32_t kMaxViewSide = 1u << 16;

// The millisecond clock is cut to 32 bits and wraps after about 49.7 days; unsigned subtraction
// still gives the right distance across the wrap.
uint32_t Now() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

// To be called with the layout lock free, since an observer may call back into the window or wait
// for a thread that needs that lock.
void RunReports(std::vector<std::function<void()>> *reports) {
  for (auto &report : *reports)
    report();
  reports->clear();
}

} // namespace

std::unique_ptr<RenderWindow> RenderWindow::Create(void *view, RenderWindowObserver *observer,
                                                   const layout::WindowSettings &settings,
                                                   RenderModuleMaker make_module) {
  // When Init fails, the window is destroyed on return, and the destructor copes with the items
  // that were not made yet.
  std::unique_ptr<RenderWindow> window(new RenderWindow(view, observer, settings));
  if (!window->Init(make_module))
    return nullptr;
  return window;
}

RenderWindow::RenderWindow(void *view, RenderWindowObserver *observer,
                           const layout::WindowSettings &settings)
    : observer_(observer), settings_(settings), view_(view), last_move_report_(Now() - 10000) {}

bool RenderWindow::Init(RenderModuleMaker make_module) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  factory_ = RenderFactory::Create(view_, this, make_module);
  if (!factory_)
    return false;
  background_ = factory_->CreateChannelRender(kBackground, &settings_, this);
  if (!background_ || !background_->Start())
    return false;
  // The effect item is made when at least one theme enables it, but it is not started here:
  // UpdateEffectVisibility does that. Without such a theme effect_ stays null, so its users test
  // it.
  const auto &themes = settings_.record.themes;
  if (std::any_of(std::begin(themes), std::end(themes),
                  [](const voip2::WindowSettings::Theme &theme) {
                    return theme.effects[0].enabled != 0;
                  })) {
    effect_ = factory_->CreateVisualEffectRender(0, &settings_, this);
    if (!effect_)
      return false;
  }
  const char *const highlites[] = {"@highlite_normal", "@highlite_over", "@highlite_detached"};
  for (size_t i = 0; i < highlites_.size(); ++i) {
    highlites_[i] = factory_->CreateHighliteRender(highlites[i], &settings_, this);
    if (!highlites_[i] || !highlites_[i]->Start())
      return false;
  }
  logo_ = factory_->CreateLogoRender(&settings_, this);
  if (!logo_ || !logo_->Start())
    return false;
  focus_ = factory_->CreateFocusRender(&settings_, this);
  if (!focus_ || !focus_->Start())
    return false;
  // This comes last because SetTheme uses the logo and the background without a null test. It is
  // forced because an unforced call returns early when theme_ already equals 0, before the layout
  // type and solver are chosen.
  SetTheme(0, false, true);
  return true;
}

RenderWindow::~RenderWindow() {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  // The names are copied first, since RemoveChannel erases from channels_ and would invalidate a
  // running iterator. The api lock is recursive, so it can be taken again in there.
  std::vector<std::string> names;
  for (const auto &channel : channels_)
    names.push_back(channel.first);
  for (const std::string &name : names)
    RemoveChannel(name, false);
  for (auto &type : buttons_) {
    for (ButtonRender *button : type.second) {
      if (button)
        button->Stop();
      factory_->DestroyRender(button);
    }
  }
  // The factory is null when its creation failed. Channels and buttons come from the factory too,
  // so in that case the loops above had nothing to visit.
  if (factory_) {
    if (background_)
      background_->Stop();
    factory_->DestroyChannelRender(background_);
    for (HighliteRender *highlite : highlites_) {
      if (highlite)
        highlite->Stop();
      factory_->DestroyRender(highlite);
    }
    if (logo_)
      logo_->Stop();
    factory_->DestroyRender(logo_);
    if (focus_)
      focus_->Stop();
    factory_->DestroyRender(focus_);
    if (effect_)
      effect_->Stop();
    factory_->DestroyRender(effect_);
  }
  // The factory goes last, because the items deleted above point into its module.
  factory_.reset();
}

const voip2::WindowSettings::Theme &RenderWindow::ThemeRecord() const {
  return settings_.record.themes[theme_];
}

uint32_t RenderWindow::Duration(bool animate) const {
  return animate ? settings_.record.animation_ms : 0;
}

float RenderWindow::TileAspect() const {
  // A negative aspect means 1; 0 is passed on as it is.
  const float aspect = ThemeRecord().tile_aspect;
  return aspect < 0 ? 1.f : aspect;
}

float RenderWindow::HiddenZoom() const { return ThemeRecord().hide_self_view == 1 ? 0.f : 1.f; }

uint32_t RenderWindow::Depth(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return tiles_.Depth(name);
}

// margins_ holds left, right, top, bottom, while SetMargins is given left, top, right, bottom,
// hence the indexes 0, 2, 1, 3. In strip mode only the bottom counts, and the larger value wins: a
// strip of 90 and a margin of 40 give 90, which keeps the tile clear of the strip.
void RenderWindow::SetFloatingMargins(ViewGeometry &geometry, uint32_t duration) {
  if (strip_mode_)
    geometry.SetMargins(0, 0, 0,
                        static_cast<int32_t>(std::max(ThemeRecord().strip_thickness, margins_[3])),
                        duration);
  else
    geometry.SetMargins(static_cast<int32_t>(margins_[0]), static_cast<int32_t>(margins_[2]),
                        static_cast<int32_t>(margins_[1]), static_cast<int32_t>(margins_[3]),
                        duration);
}

void RenderWindow::ReportAnchor(uint32_t anchor, std::vector<Report> *reports) {
  preview_anchor_ = anchor;
  // The report captures copies rather than this, so it reads no window field once the lock is
  // released.
  void *view = view_;
  RenderWindowObserver *observer = observer_;
  reports->push_back(
      [observer, view, anchor] { observer->OnPreviewAnchorChanged(view, int32_t(anchor)); });
}

bool RenderWindow::AddChannel(const std::string &name, bool animate) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    if (channels_.count(name) || name == kBackground)
      return false;
  }
  // A tile that the settings rule out counts as success though nothing is added; a later
  // RemoveChannel for that name finds nothing and returns.
  if ((settings_.record.no_self_view && name == kPreview) ||
      (settings_.record.self_view_only && name != kPreview))
    return true;
  ChannelRender *channel = factory_->CreateChannelRender(name, &settings_, this);
  if (!channel)
    return false;
  channel->SetRotation(orientation_);
  // The channel starts before it enters the maps, so a failed start needs no more than its
  // destruction.
  if (!channel->Start()) {
    factory_->DestroyChannelRender(channel);
    return false;
  }
  const uint32_t duration = Duration(animate);
  std::vector<Report> reports;
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    ViewGeometry geometry;
    geometry.SetMode(ViewGeometry::kTiled, 0);
    geometry.SetZoom(HiddenZoom(), 0);
    bool becomes_floating = false;
    if (name == kPreview) {
      geometry.SetAnchor(preview_anchor_, 0);
      // A self-view that fills the window appears at full zoom and without animation. Otherwise it
      // floats if the layout wants that and no tile floats yet, beginning as a small square of
      // 0.0625 with the floating margins. In the remaining case it stays an ordinary tile.
      if (tiles_.fill_preview()) {
        geometry.SetZoom(1, 0);
        channel->FadeIn(5, duration);
        becomes_floating = preview_floats_ && tiles_.floating_name().empty();
        animate = false;
      } else if (preview_floats_ && tiles_.floating_name().empty()) {
        geometry.SetRect(0, 0, 0.0625f, 0.0625f, 0);
        geometry.SetMode(ViewGeometry::kNativeSize, 0);
        SetFloatingMargins(geometry, 0);
        geometry.SetZoom(1, 0);
        channel->FadeOut(5, duration);
        becomes_floating = true;
      }
    }
    // The last slot belongs to the floating tile, or to the self-view when none floats.
    const std::string last_holder =
        preview_floats_ && !tiles_.floating_name().empty() ? tiles_.floating_name() : kPreview;
    tiles_.Add(name, geometry, last_holder);
    last_activity_[name] = last_move_report_ - 10000;
    if (becomes_floating)
      tiles_.set_floating_name(kPreview);
    // Another tile already floats, so the self-view takes over its place. This has to follow Add,
    // because SetFloating looks the new name up among the tiles.
    if (name == kPreview && preview_floats_ && !tiles_.floating_name().empty() &&
        tiles_.floating_name() != kPreview)
      SetFloating(tiles_.floating_name(), kPreview, animate, &reports);
    relayout_pending_ = true;
    no_animation_ = !animate;
    channels_[name] = channel;
  }
  RunReports(&reports);
  // The sink is connected once the channel is in the maps and the lock is free, so its first frame
  // meets a tile that exists.
  observer_->AddFrameSink(name, channel);
  UpdateEffectVisibility();
  return true;
}

void RenderWindow::RemoveChannel(const std::string &name, bool animate) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  ChannelRender *channel;
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    auto it = channels_.find(name);
    if (it == channels_.end())
      return;
    channel = it->second;
  }
  // Stopping and disconnecting come first, so that neither drawing nor frames use the channel when
  // it is deleted below. Both run without the layout lock, which callbacks such as
  // GetChannelPlacement take.
  channel->Stop();
  observer_->RemoveFrameSink(name, channel);
  std::vector<Report> reports;
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    if (name == tiles_.drag_name())
      EndDrag(false, &reports);
    if (name == drop_name_)
      drop_name_.clear();
    // When a peer floats and either it or the self-view leaves, the two change places first. If
    // the peer leaves, the self-view now floats and the next test spares it; if the self-view
    // leaves, the peer is back in a slot and the floating name is cleared.
    if (!tiles_.floating_name().empty() && (name == kPreview || name == tiles_.floating_name()) &&
        tiles_.floating_name() != kPreview && tiles_.Has(kPreview))
      SetFloating(tiles_.floating_name(), kPreview, animate, &reports);
    if (name == kPreview || name == tiles_.floating_name())
      tiles_.set_floating_name("");
    tiles_.Remove(name);
    last_activity_.erase(name);
    DropInPlace(false, &reports);
    relayout_pending_ = true;
    no_animation_ = !animate;
    channels_.erase(name);
    if (tiles_.hover_name() == name)
      tiles_.set_hover_name("");
  }
  placement_.ForgetDrawn(name);
  RunReports(&reports);
  // Deleted last, when the sink and the maps no longer hold the pointer.
  factory_->DestroyChannelRender(channel);
  UpdateEffectVisibility();
}

void RenderWindow::ApplyTileStyle(const std::string &name, ViewGeometry &geometry,
                                  bool fill_preview, size_t laid_out, uint32_t duration) {
  bool option = false; // the settings give no resize border
  const uint32_t corner = settings_.record.floating_corner_style;
  uint32_t style = solver_kind_ == 3 ? corner : 0;
  float zoom = solver_kind_ == 3 ? 1.f : HiddenZoom();
  float aspect_override = 0;
  // The cases are ordered by precedence: a self-view that fills the window, then the floating
  // tile, then slot 0 when it is the big one or one of two. The remaining tiles get the corner
  // style and full zoom under solver 3, and no style and the theme's zoom under the others.
  // Callers outside Relayout pass 0 for laid_out, so for them slot 0 is special in strip mode
  // alone.
  if (fill_preview && name == kPreview) {
    option = false;
    style = 0;
    zoom = 1;
  } else if (name == tiles_.floating_name()) {
    style = corner;
    zoom = 1;
    aspect_override = TileAspect();
  } else if (geometry.GetSlot() == 0 && (strip_mode_ || laid_out == 2)) {
    option = false;
    style = 0;
    zoom = HiddenZoom();
  }
  geometry.SetOption(option);
  geometry.SetStyleValue(style);
  geometry.SetZoom(zoom, duration);
  geometry.SetAspectOverride(aspect_override);
  // The settings have no decoration switches: every tile shows all three.
  geometry.SetFlags(1, 1, 1);
}

void RenderWindow::Relayout(uint32_t width, uint32_t height, bool no_animation,
                            bool include_dragged) {
  // The slots are emptied before the early return, so an empty window keeps no rects from a former
  // size.
  tiles_.set_slots({});
  if (tiles_.empty() || width == 0 || height == 0)
    return;
  // Decides where the strip lies: along the bottom when upright, along the right side otherwise.
  const bool upright = orientation_ == 0 || orientation_ == 3;
  const bool margins_apply = !margins_outside_layout_;
  const float left = margins_apply ? static_cast<float>(margins_[0]) : 0.f;
  const float right = margins_apply ? static_cast<float>(margins_[1]) : 0.f;
  const float top = margins_apply ? static_cast<float>(margins_[2]) : 0.f;
  const float bottom = margins_apply ? static_cast<float>(margins_[3]) : 0.f;
  // The area left for the tiles, not below 0 even when the margins exceed the view. A width of
  // 1000 with 50 on both sides leaves 900.
  const float t = std::max(static_cast<float>(width) - left - right, 0.f);
  const float v = std::max(static_cast<float>(height) - top - bottom, 0.f);
  const float full_w = margins_outside_layout_ ? static_cast<float>(width) : t;
  const float full_h = margins_outside_layout_ ? static_cast<float>(height) : v;
  const bool fill_preview = tiles_.fill_preview();
  const bool strip = strip_mode_ && !fill_preview;

  std::vector<std::string> collected;
  // Tiles that the solver must not place are left out: the self-view when it fills the window,
  // else the floating one, and in strip mode the tile of slot 0, which gets the big rect further
  // down.
  for (const auto &tile : tiles_) {
    if (fill_preview ? tile.first == kPreview : tile.first == tiles_.floating_name())
      continue;
    if (strip && tile.second.GetSlot() == 0)
      continue;
    collected.push_back(tile.first);
  }
  // The big tile was left out of the list, so it is counted back in; ApplyTileStyle treats slot 0
  // differently when the total is 2.
  const size_t laid_out = collected.size() + (strip ? 1 : 0);
  for (auto &tile : tiles_)
    ApplyTileStyle(tile.first, tile.second, fill_preview, laid_out, 0);

  const float side = upright ? v : t;
  const voip2::WindowSettings::Theme &record = ThemeRecord();
  // The strip's thickness is the theme's, or the whole side when that is 0, capped by the ratio: a
  // side of 400, a thickness of 120 and a ratio of 0.25 give 100.
  float f = record.strip_thickness ? static_cast<float>(record.strip_thickness) : side;
  if (record.strip_ratio > 0)
    f = std::min(f, std::trunc(side * record.strip_ratio));
  float e = 0, d = 0;
  // e and d are the strip's width and height. Along its length it takes the full area, and across
  // it the thickness, cut to what the area has. With no tile for the strip both stay 0, and the
  // big tile gets all the room.
  if (strip && !collected.empty()) {
    e = (upright || t < f) ? t : f;
    d = (upright && v >= f) ? f : v;
  }
  std::vector<ViewRect> rects;
  if (!collected.empty()) {
    // The solvers get the tiles in slot order, which makes the position of a rect in their answer
    // stand for a slot.
    std::sort(collected.begin(), collected.end(),
              [this](const std::string &a, const std::string &b) {
                return tiles_.At(a).GetSlot() < tiles_.At(b).GetSlot();
              });
    std::vector<ViewGeometry> tiles;
    for (const std::string &name : collected)
      tiles.push_back(tiles_.At(name));
    const float area_w = strip ? e : t, area_h = strip ? d : v;
    const uint32_t aw = static_cast<uint32_t>(area_w), ah = static_cast<uint32_t>(area_h);
    switch (solver_kind_) {
    case 1:
      TileLayoutGrid(aw, ah, tiles, &rects);
      break;
    case 2:
      TileLayoutPacked(aw, ah, tiles, &rects);
      break;
    case 3:
      // No cap on a tile's area beyond the strip's; the first gap between tiles.
      TileLayoutStrip(aw, ah, tiles, &rects, area_w * area_h, record.gaps[0], false, !upright);
      break;
    default:
      TileLayoutColumns(aw, ah, tiles, TileAspect(), &rects, strip, upright, record.gaps[0],
                        record.gaps[1]);
      break;
    }
    // The solvers answer in fractions of their area; here these become pixels, so 0.5 of 900 is
    // 450. The strip is then pushed to the far edge: with v 800 and d 100 it begins at 700.
    for (ViewRect &r : rects) {
      r = {r.x0 * area_w, r.x1 * area_w, r.y0 * area_h, r.y1 * area_h};
      if (strip) {
        if (upright) {
          r.y0 += v - d;
          r.y1 += v - d;
        } else {
          r.x0 += t - e;
          r.x1 += t - e;
        }
      }
    }
  }
  // The big tile takes what the strip leaves and goes to the front, because slot 0 is the first
  // rect.
  if (strip) {
    ViewRect big{0, full_w - (upright ? 0 : e), 0, full_h - (upright ? d : 0)};
    rects.insert(rects.begin(), big);
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    ViewRect &r = rects[i];
    // Adding the left and top margins moves a rect from the tile area into the view. The big tile
    // keeps its place at the view's edge when the margins lie outside the layout.
    if (!(margins_outside_layout_ && strip && i == 0)) {
      r.x0 += static_cast<float>(margins_[0]);
      r.x1 += static_cast<float>(margins_[0]);
      r.y0 += static_cast<float>(margins_[2]);
      r.y1 += static_cast<float>(margins_[2]);
    }
    // Back to fractions, now of the whole view: pixel 450 of 1000 becomes 0.45.
    r = {r.x0 / width, r.x1 / width, r.y0 / height, r.y1 / height};
  }
  ViewGeometry *preview = tiles_.Find(kPreview);
  if (fill_preview && preview) {
    preview->SetRect(0, 0, 1, 1, 0);
    // The full-window rect is inserted at the self-view's own slot, so the tiles behind it keep
    // matching their indexes. The minimum holds the position at the end of the list when the slot
    // is higher than the number of rects.
    const size_t slot = std::min<size_t>(preview->GetSlot(), rects.size());
    rects.insert(rects.begin() + static_cast<std::ptrdiff_t>(slot), ViewRect{0, 1, 0, 1});
  }
  tiles_.set_slots(std::move(rects));
  tiles_.PlaceInSlots(no_animation ? 0 : Duration(true), include_dragged);
}

// Makes new_name the floating tile. With an old floating tile the two trade places: the old one
// takes the slot and rect of the new one, which takes the highest slot and the old one's mode,
// margins and anchor. Of four tiles, with the old one in slot 3 and the new one in slot 1, they
// end in slots 1 and 3.
void RenderWindow::SetFloating(const std::string &old_name, const std::string &new_name,
                               bool animate, std::vector<Report> *reports) {
  if (tiles_.drag_name() == old_name || tiles_.drag_name() == new_name)
    EndDrag(animate, reports);
  ViewRect new_rect;
  // Without a rect for the new tile there is nowhere to send the old one. A relayout is asked for
  // and the floating name stays as it was.
  if (!tiles_.SlotRect(new_name, &new_rect)) {
    relayout_pending_ = true;
    return;
  }
  const uint32_t duration = Duration(animate);
  const uint32_t highest = static_cast<uint32_t>(tiles_.size()) - 1;
  ViewGeometry &fresh = tiles_.At(new_name);
  if (!old_name.empty() && old_name != new_name && tiles_.Has(old_name)) {
    ViewGeometry &old = tiles_.At(old_name);
    // The slot is read before either tile is changed; the next two calls overwrite it.
    const uint32_t new_slot = fresh.GetSlot();
    old.SetSlot(new_slot);
    fresh.SetSlot(highest);
    fresh.CopyAnchor(old);
    fresh.SwapAspectOverride(old);
    fresh.SwapFlags(old);
    fresh.SwapMode(old, duration);
    fresh.SwapMargins(old, duration);
    // The anchor is snapped after mode and margins have been taken over, so it is chosen with the
    // floating tile's settings. It is reported just for the self-view.
    const uint32_t anchor = fresh.SnapToNearestAnchor(duration);
    if (new_name == kPreview)
      ReportAnchor(anchor, reports);
    fresh.SwapZoom(old, duration);
    old.SetRect(new_rect.x0, new_rect.y0, new_rect.x1, new_rect.y1, duration);
    // The name changes before the styling, because ApplyTileStyle recognises the floating tile by
    // comparing names with it.
    tiles_.set_floating_name(new_name);
    ApplyTileStyle(old_name, old, false, 0, duration);
    ApplyTileStyle(new_name, fresh, false, 0, duration);
    return;
  }
  tiles_.set_floating_name(new_name);
  ApplyTileStyle(new_name, fresh, false, 0, duration);
  // No tile gives up the floating place here, so whichever one holds the highest slot moves to the
  // slot that the new floating tile leaves. This keeps slots unique.
  const std::string top = tiles_.FindBySlot(highest);
  if (!top.empty() && top != new_name)
    tiles_.At(top).SetSlot(fresh.GetSlot());
  fresh.SetSlot(highest);
  // A self-view that fills the window stays tiled even though it becomes the floating one by name.
  fresh.SetMode(new_name == kPreview && tiles_.fill_preview() ? ViewGeometry::kTiled
                                                              : ViewGeometry::kNativeSize,
                duration);
  SetFloatingMargins(fresh, duration);
  const uint32_t anchor = fresh.SnapToNearestAnchor(duration);
  if (new_name == kPreview)
    ReportAnchor(anchor, reports);
}

// Exchanges two tiles. If one of them floats, SetFloating does the work with that one as the old
// tile; otherwise slots, rects and zooms change hands. Nothing happens while the self-view fills
// the window, when a name is unknown or when a rect is missing.
void RenderWindow::Swap(const std::string &a, const std::string &b, bool animate,
                        std::vector<Report> *reports) {
  if (tiles_.fill_preview() || !tiles_.Has(a) || !tiles_.Has(b))
    return;
  if (a == tiles_.floating_name()) {
    SetFloating(a, b, animate, reports);
    return;
  }
  if (b == tiles_.floating_name()) {
    SetFloating(b, a, animate, reports);
    return;
  }
  // Both rects are fetched before a slot changes, since each is looked up by the tile's present
  // slot.
  ViewRect ra, rb;
  if (!tiles_.SlotRect(a, &ra) || !tiles_.SlotRect(b, &rb))
    return;
  const uint32_t duration = Duration(animate);
  ViewGeometry &ga = tiles_.At(a), &gb = tiles_.At(b);
  const uint32_t slot_a = ga.GetSlot();
  ga.SetSlot(gb.GetSlot());
  gb.SetSlot(slot_a);
  ga.SetRect(rb.x0, rb.y0, rb.x1, rb.y1, duration);
  gb.SetRect(ra.x0, ra.y0, ra.x1, ra.y1, duration);
  ga.SwapZoom(gb, duration);
  ApplyTileStyle(a, ga, false, 0, duration);
  ApplyTileStyle(b, gb, false, 0, duration);
}

void RenderWindow::SetLayoutType(int32_t type, bool animate, std::vector<Report> *reports) {
  if (tiles_.fill_preview() || type == layout_type_)
    return;
  // Type 0 floats the self-view, 1 is a plain grid, 2 has both a floating self-view and a strip,
  // and 3 has the strip alone.
  const bool floats = type == 0 || type == 2;
  // The mode is set before SetFloating runs, because SetFloatingMargins reads it to choose the
  // bottom margin.
  strip_mode_ = type == 2 || type == 3;
  preview_floats_ = floats;
  const uint32_t duration = Duration(animate);
  if (preview_floats_ && tiles_.Has(kPreview) && tiles_.floating_name() != kPreview) {
    if (!tiles_.floating_name().empty())
      SetFloating(tiles_.floating_name(), kPreview, animate, reports);
    else
      SetFloating("", kPreview, animate, reports);
    if (!tiles_.floating_name().empty())
      SetFloatingMargins(tiles_.At(tiles_.floating_name()), duration);
  } else if (!preview_floats_ && !tiles_.floating_name().empty() &&
             tiles_.Has(tiles_.floating_name())) {
    // The layout no longer floats a tile, so the floating one returns to the grid: tiled, without
    // margins and with the theme's zoom.
    ViewGeometry &floating = tiles_.At(tiles_.floating_name());
    floating.SetMode(ViewGeometry::kTiled, 0);
    floating.SetMargins(0, 0, 0, 0, 0);
    floating.SetZoom(HiddenZoom(), duration);
    tiles_.set_floating_name("");
  }
  layout_type_ = type;
}

void RenderWindow::SetTheme(int32_t index, bool animate, bool force) {
  if (index < 0 || index >= kThemes)
    return;
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  std::vector<Report> reports;
  std::vector<ChannelRender *> channels;
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    if (!force && index == theme_)
      return;
    theme_ = index;
    const voip2::WindowSettings::Theme &theme = ThemeRecord();
    const int32_t type = std::clamp<int32_t>(theme.layout_type, 0, 3);
    SetLayoutType(type, animate, &reports);
    // Unknown solvers fall back to 0, the column solver. So do pairs that don't fit: solver 3
    // needs a strip type, 2 or 3, and solver 2 a type without one, 0 or 1. Solver 2 with type 2
    // thus becomes 0.
    solver_kind_ = theme.solver_kind >= 0 && theme.solver_kind <= 3 ? theme.solver_kind : 0;
    if ((solver_kind_ == 3 && type < 2) || (solver_kind_ == 2 && type > 1))
      solver_kind_ = 0;
    SetDecorations(theme.decorations != 0 && overlay_shown_);
    relayout_pending_ = true;
    // The channels are copied so that they can be called below without the layout lock. The api
    // lock, still held, keeps them alive, because RemoveChannel needs it as well.
    for (const auto &channel : channels_)
      channels.push_back(channel.second);
  }
  RunReports(&reports);
  if (effect_)
    effect_->SetTheme(index);
  // A theme whose effect is enabled starts it when the tiles ask for it.
  UpdateEffectVisibility();
  logo_->Refresh(index);
  for (ChannelRender *channel : channels)
    channel->SetTheme(index);
  background_->SetTheme(index);
}

void RenderWindow::SetPeerState(const std::string &name, uint32_t state, bool flag_a, bool flag_b,
                                bool flag_c) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  auto it = channels_.find(name);
  if (it == channels_.end())
    return;
  it->second->SetState(state, flag_a, flag_b, flag_c);
  const voip2::WindowSettings &record = settings_.record;
  // Colour 1 is used when flag_b is set and flag_c is not; the other combinations use colour 0.
  it->second->SetGlow(record.glow_colours[!flag_b || flag_c ? 0 : 1], record.glow_size,
                      record.glow_softness);
  // The channel's flags have just changed, and they decide whether the effect runs.
  UpdateEffectVisibility();
}

void RenderWindow::SetPeerAvatar(const std::string &name, const VideoFrame &picture,
                                 voip2::AvatarType kind) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  auto it = channels_.find(name);
  if (it != channels_.end())
    it->second->SetAvatar(picture, kind);
}

void RenderWindow::SetOrientation(voip::OrientationMode mode) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  if (mode == orientation_)
    return;
  // Also read when a channel or button is made later, so new items start with the current turn.
  orientation_ = mode;
  for (const auto &channel : channels_)
    channel.second->SetRotation(mode);
  for (const auto &type : buttons_) {
    for (ButtonRender *button : type.second) {
      if (button)
        button->SetRotation(mode);
    }
  }
  background_->SetRotation(mode);
  // The rings turn with the tiles they are drawn over.
  if (effect_)
    effect_->SetRotation(mode);
  relayout_pending_ = true;
}

void RenderWindow::SetPreviewMode(bool on) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  const bool fills = settings_.record.preview_fills_window != 0;
  const uint32_t duration = Duration(true);
  auto preview = channels_.find(kPreview);
  if (preview != channels_.end()) {
    // The fade runs before the test for an unchanged mode, so a repeated call still brings it in
    // line with the decorations.
    if (decorations_shown_ || (on && fills))
      preview->second->FadeIn(5, duration);
    else
      preview->second->FadeOut(5, duration);
  }
  if (on == preview_mode_)
    return;
  preview_mode_ = on;
  tiles_.set_fill_preview(on && fills);
  ViewGeometry *geometry = tiles_.Find(kPreview);
  ViewGeometry *floating = tiles_.Find(tiles_.floating_name());
  // Entering full view makes the floating tile tiled and the next relayout jump. The other branch
  // undoes this: a floating self-view gets its style and native size back, and the floating tile
  // its margins, which may have changed in the meantime.
  if (on && fills) {
    if (floating)
      floating->SetMode(ViewGeometry::kTiled, 0);
    if (geometry)
      geometry->SetZoom(1, duration);
    no_animation_ = true;
  } else {
    if (tiles_.floating_name() == kPreview && geometry) {
      ApplyTileStyle(kPreview, *geometry, false, 0, duration);
      geometry->SetMode(ViewGeometry::kNativeSize, duration);
    }
    if (floating)
      SetFloatingMargins(*floating, duration);
    if (geometry)
      geometry->SetZoom(tiles_.floating_name() == kPreview ? 1.f : HiddenZoom(), duration);
  }
  relayout_pending_ = true;
}

void RenderWindow::SetPreviewAnchor(int32_t anchor, bool animate) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  if (anchor < 0)
    return;
  ViewGeometry *geometry = tiles_.Find(kPreview);
  if (geometry)
    geometry->SetAnchor(static_cast<uint32_t>(anchor), Duration(animate));
  // Kept even when there is no self-view yet; AddChannel gives it to the tile when that arrives.
  preview_anchor_ = static_cast<uint32_t>(anchor);
}

void RenderWindow::SetButtonPosition(voip::ButtonType type, voip::ButtonPosition position, int x,
                                     int y) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  // Each button type has two items, set 0 and set 1, made on first use. If one can't be made or
  // started, the call ends there, its entry stays null, and a later call tries again.
  for (int32_t set = 0; set < 2; ++set) {
    ButtonRender *button;
    {
      std::lock_guard<std::recursive_mutex> hold(layout_lock_);
      auto it = buttons_.find(type);
      button = it == buttons_.end() ? nullptr : it->second[set];
    }
    if (!button) {
      button = factory_->CreateButtonRender(this, &settings_);
      if (!button)
        return;
      button->SetRotation(orientation_);
      if (!button->Start()) {
        factory_->DestroyRender(button);
        return;
      }
      std::lock_guard<std::recursive_mutex> hold(layout_lock_);
      // emplace leaves an existing entry alone, so set 1 lands in the array that set 0 created.
      auto inserted = buttons_.emplace(type, std::array<ButtonRender *, 2>{});
      inserted.first->second[set] = button;
    }
    button->SetButton(type, position, x, y, set);
  }
}

void RenderWindow::ShowButton(voip::ButtonType type, bool shown) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  auto it = buttons_.find(type);
  if (it == buttons_.end())
    return;
  for (ButtonRender *button : it->second) {
    if (button)
      button->SetVisible(shown);
  }
}

void RenderWindow::ShowFocusPoint(float x, float y) { focus_->Show(true, x, y); }

void RenderWindow::HideFocusPoint() { focus_->Show(false, 0, 0); }

void RenderWindow::SetTapToFocusA(bool on) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  tap_a_ = on;
}

void RenderWindow::SetTapToFocusB(bool on) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  tap_b_ = on;
}

// Takes the same path as a tap delivered by the view, so both behave alike.
void RenderWindow::InjectTap(int x, int y) { OnMouseEvent(view_, kMouseTap, x, y, 0, 0, 0.f); }

void RenderWindow::InjectScale(int x, int y, float value) {
  OnMouseEvent(view_, kMouseWheelOrScale, x, y, 0, 0, value);
}

void RenderWindow::SetBackgroundPicture(const VideoFrame &picture) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  background_->DeliverFrame(picture);
}

void RenderWindow::SetLayoutParams(bool overlay_shown, unsigned left, unsigned top, unsigned right,
                                   unsigned bottom, bool animate, bool margins_outside_layout) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  overlay_shown_ = overlay_shown;
  // The parameters come as left, top, right, bottom but are stored as left, right, top, bottom,
  // the order that Relayout and SetFloatingMargins index by.
  margins_[0] = left;
  margins_[1] = right;
  margins_[2] = top;
  margins_[3] = bottom;
  margins_outside_layout_ = margins_outside_layout;
  logo_->SetEnabled(!overlay_shown);
  if (ThemeRecord().decorations)
    SetDecorations(overlay_shown);
  relayout_pending_ = true;
  // The floating tile is not among the tiles the solver places, so its margins are updated here at
  // once. While the self-view fills the window this waits for SetPreviewMode to restore them.
  if (!tiles_.floating_name().empty() && !tiles_.fill_preview())
    SetFloatingMargins(tiles_.At(tiles_.floating_name()), Duration(animate));
}

void RenderWindow::SetDecorations(bool on) {
  if (on == decorations_shown_)
    return;
  decorations_shown_ = on;
  const uint32_t duration = Duration(true);
  for (const auto &channel : channels_) {
    ChannelRender *tile = channel.second;
    // Kind 5 stays visible in preview mode even when the decorations go; kinds 0 and 2 follow the
    // decorations alone.
    if (on || preview_mode_)
      tile->FadeIn(5, duration);
    else
      tile->FadeOut(5, duration);
    for (int32_t kind : {0, 2}) {
      if (on)
        tile->FadeIn(kind, duration);
      else
        tile->FadeOut(kind, duration);
    }
  }
}

bool RenderWindow::decorations_shown() const {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return decorations_shown_;
}

void RenderWindow::UpdateEffectVisibility() {
  if (!effect_)
    return;
  // Callers hold the api lock, so the copied pointers stay valid while GetFlags is called without
  // the layout lock.
  std::vector<ChannelRender *> tiles;
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    for (const auto &channel : channels_) {
      if (channel.first != kPreview)
        tiles.push_back(channel.second);
    }
  }
  bool all_c = true, all_connected = true;
  for (ChannelRender *tile : tiles) {
    bool flag_c, connected;
    tile->GetFlags(&flag_c, &connected);
    all_c = all_c && flag_c;
    all_connected = all_connected && connected;
  }
  // The effect runs when there is at least one tile besides the self-view, all of those are
  // connected and at least one lacks flag_c. Two connected tiles with the flag on one of them
  // start it; with the flag on both it stops.
  if (!tiles.empty() && !all_c && all_connected)
    effect_->Start();
  else
    effect_->Stop();
}

void RenderWindow::SetCaption(const std::string &text) {
  std::lock_guard<std::recursive_mutex> api(api_lock_);
  caption_ = text;
  factory_->SetRenderParams(text);
}

void RenderWindow::MakePrimary(const std::string &name, bool animate) {
  std::vector<Report> reports;
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    // Tiles other than the self-view: with one peer the self-view can take its place.
    if (!(strip_mode_ || tiles_.peer_count() < 2))
      return;
    ViewGeometry *tile = tiles_.Find(name);
    if (!tile || tile->GetSlot() == 0)
      return;
    const std::string first = tiles_.FindBySlot(0);
    if (first.empty())
      return;
    // The drag ends before the exchange, so it can't go on with a slot that has changed hands.
    EndDrag(animate, &reports);
    Swap(name, first, animate, &reports);
    // A single tile made primary sets the content's aspect by its own picture.
    uint32_t width, height, has_video;
    // The pointer still names the same tile: Swap exchanges the properties of two tiles, not their
    // entries.
    tile->GetFrameInfo(&width, &height, &has_video);
    if (tiles_.peer_count() == 1 && has_video == 1 && height)
      ReportAspect(static_cast<float>(width) / static_cast<float>(height), &reports);
  }
  RunReports(&reports);
}

void RenderWindow::ReportAspect(float aspect, std::vector<Report> *reports) {
  // Differences up to 0.001 are dropped: going from 1.7778 to 1.7773 reports nothing. The new
  // value is stored right away, so the same aspect isn't queued twice.
  if (std::fabs(aspect - content_aspect_) <= 0.001f)
    return;
  content_aspect_ = aspect;
  void *view = view_;
  RenderWindowObserver *observer = observer_;
  reports->push_back([observer, view, aspect] { observer->OnContentAspectChanged(view, aspect); });
}

void RenderWindow::CyclePeerZoom(const std::string &name, bool animate) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  ViewGeometry *tile = tiles_.Find(name);
  if (tile && name != tiles_.floating_name())
    tile->CycleZoom(Duration(animate));
}

void RenderWindow::OnChannelSize(const std::string &name, uint32_t view_width, uint32_t view_height,
                                 uint32_t frame_width, uint32_t frame_height, bool shows_video) {
  std::vector<Report> reports;
  {
    std::lock_guard<std::recursive_mutex> hold(layout_lock_);
    ViewGeometry *tile = tiles_.Find(name);
    float aspect = content_aspect_;
    // With two or more peers the content counts as 4:3. With fewer, a tile in slot 0 that shows
    // video gives its own ratio, 1280 by 720 being about 1.78; otherwise the last aspect stays.
    if (tiles_.peer_count() >= 2) {
      aspect = 4.f / 3.f;
    } else if (tile && tile->GetSlot() == 0 && shows_video && frame_height) {
      aspect = static_cast<float>(frame_width) / static_cast<float>(frame_height);
    }
    if (view_width > kMaxViewSide || view_height > kMaxViewSide)
      view_width = view_height = 0;
    // A size of 0, or one reset to 0 above, changes nothing and reports no aspect. The background
    // has no tile but is let through, so the view's size is known even in an empty window.
    if (view_width && view_height && (name == kBackground || tile)) {
      if (view_width != tiles_.view_width() || view_height != tiles_.view_height()) {
        tiles_.SetViewSize(view_width, view_height);
        relayout_pending_ = true;
        // A resized view is laid out in one jump, so the tiles don't trail behind it.
        no_animation_ = true;
      }
      bool changed = false;
      if (tile) {
        tile->SetViewSize(view_width, view_height);
        if (tile->GetMode() != ViewGeometry::kTiled)
          tile->SetMode(ViewGeometry::kNativeSize, 0);
        tile->SetFrameSize(frame_width, frame_height, shows_video ? 1 : 0, &changed);
      }
      // Changes that setters left pending are carried out here too, by whichever channel reports
      // first.
      if (changed || relayout_pending_) {
        Relayout(tiles_.view_width(), tiles_.view_height(), no_animation_, false);
        relayout_pending_ = false;
      }
      ReportAspect(aspect, &reports);
    }
  }
  RunReports(&reports);
}

bool RenderWindow::GetChannelPlacement(const std::string &name, ChannelPlacement *info,
                                       bool *floating, float *zoom) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  if (!tiles_.has_view())
    return false;
  // A change made since the last size report is laid out before the answer; without this the
  // channel would be drawn once more at its old place.
  if (relayout_pending_) {
    Relayout(tiles_.view_width(), tiles_.view_height(), no_animation_, false);
    relayout_pending_ = false;
  }
  return placement_.Channel(name, info, floating, zoom);
}

// Called with no window lock taken, so the observer can call back into the window.
void RenderWindow::OnChannelVideo(const std::string &name, bool present) {
  observer_->OnVideoStreamChanged(view_, name, present);
}

void RenderWindow::OnChannelDrawn(const std::string &name, const ChannelDrawn &drawn) {
  placement_.SetDrawn(name, drawn);
}

bool RenderWindow::GetButtonAreas(voip::ButtonType, int32_t state, uint32_t picture_width,
                                  uint32_t picture_height, voip::ButtonPosition position,
                                  int32_t offset_x, int32_t offset_y, RenderAreaList *areas) {
  // The overlays ask from their placement calls; the lock keeps a setter on another thread from
  // moving tiles halfway through the answer.
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return placement_.ButtonAreas(state, picture_width, picture_height,
                                static_cast<uint32_t>(position), offset_x, offset_y, areas);
}

bool RenderWindow::GetEffectAreas(int32_t effect_index, RenderAreaList *areas, uint32_t) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return placement_.EffectAreas(effect_index, areas);
}

bool RenderWindow::GetHighliteAreas(const std::string &name, RenderAreaList *areas,
                                    RenderPlacementList *) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return placement_.HighliteAreas(name, areas);
}

bool RenderWindow::GetLogoAreas(const std::string &name, RenderAreaList *areas, ViewRect *avoid) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return placement_.LogoAreas(name, preview_floats_, areas, avoid);
}

bool RenderWindow::GetFocusPoint(int32_t *z, ViewPoint *point, RenderPlacementList *) {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return placement_.FocusPoint(z, point);
}

int32_t RenderWindow::cursor_kind() const {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return cursor_kind_;
}

// Returned by value, as the next relayout replaces the list once the lock is free.
std::vector<ViewRect> RenderWindow::slots() const {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return tiles_.slots();
}

bool RenderWindow::TileRect(const std::string &name, ViewRect *rect) const {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return tiles_.TileRect(name, rect);
}

uint32_t RenderWindow::TileSlot(const std::string &name) const {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return tiles_.TileSlot(name);
}

std::string RenderWindow::floating_name() const {
  std::lock_guard<std::recursive_mutex> hold(layout_lock_);
  return tiles_.floating_name();
}

} // namespace webrtc
