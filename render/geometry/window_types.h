// The records of a render window and its views that the layout manager reads and the engine
// interface carries: window settings, pictures, buttons, themes and the taps on a view. Plain
// values, usable on any thread.
#ifndef RENDER_GEOMETRY_WINDOW_TYPES_H_
#define RENDER_GEOMETRY_WINDOW_TYPES_H_

#include <cstdint>
#include <vector>

#include "render/geometry/ring_picture.h"

namespace voip {

enum ButtonType : int32_t {};
enum ButtonPosition : int32_t {};
enum WindowThemeType : int32_t {};
enum OrientationMode : int32_t {};

} // namespace voip

namespace voip2 {

enum MouseTap : int32_t {};
enum ViewArea : int32_t {};
enum AvatarType : int32_t {};

// Settings of a render window: button images (bitmap handles), colours and per-state layout
// tables. The window operations read it; it is copied whole into the message of WindowAdd.
struct WindowSettings {
  struct StateGroup {
    void *bitmaps[15] = {};
    int32_t value = 0;
    uint32_t flags[8] = {};
  };
  StateGroup states[7];
  void *group_a_bitmaps[4] = {};
  void *group_b_bitmaps[4] = {};
  void *extra_bitmap = nullptr;
  int32_t option = 0;
  // Window-wide switches: the window never shows "@preview", or shows nothing else.
  int32_t no_self_view = 0;
  int32_t self_view_only = 0;
  // The animated rings drawn over a dimmed tile's avatar: a marker of the ring picture centred
  // on the avatar, moved by the offsets (pixels).
  struct Effect {
    int32_t enabled = 0;
    uint32_t marker_width = 0;
    uint32_t marker_height = 0;
    int32_t x_offset = 0;
    int32_t y_offset = 0;
    webrtc::RingParameters rings;
  };
  // Per-theme layout values, indexed by voip::WindowThemeType.
  struct Theme {
    int32_t hide_self_view = 0; // compared with 1 by the renderer
    int32_t layout_type = 0;    // 0 the main window's layout, 1 the secondary window's
    // 0 rows of columns, 1 grid, 2 packed, 3 strip.
    int32_t solver_kind = 0;
    // Width over height of a tile for the columns solver; 0 takes the tiles' mean.
    float tile_aspect = 0;
    float gaps[2] = {};
    // The strip of the strip layouts: its thickness in pixels (0: the whole short side) and, above
    // 0, its largest share of the short side.
    uint32_t strip_thickness = 0;
    float strip_ratio = 0;
    // The tiles' fades follow the page's overlay.
    int32_t decorations = 0;
    Effect effects[2];
  };
  Theme themes[7];
  // The self-view fills the whole window in preview mode.
  int32_t preview_fills_window = 0;
  // Pixels a tile's effect marker area is shrunk by on every side, and a floating tile's corner
  // radius.
  uint32_t effect_inset = 0;
  uint32_t floating_corner_style = 0;
  // Milliseconds of every animated layout change.
  uint32_t animation_ms = 0;
  // The glow behind a tile: RGBA colours (the first while the peer is not active), the radius in
  // pixels and the fall-off of its soft edge.
  uint8_t glow_colours[2][4] = {};
  uint32_t glow_size = 0;
  double glow_softness = 0;
  // Scales of the avatars' pulse when a tile stops being dimmed, 50 a second.
  std::vector<float> avatar_pulse;
};

// A 32-bit RGBA picture handed to the engine with a window or avatar operation; the engine owns
// it once the operation runs.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba; // width * height * 4 bytes
};

} // namespace voip2

#endif // RENDER_GEOMETRY_WINDOW_TYPES_H_
