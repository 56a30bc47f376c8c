// The records of a render window and its views that the layout manager reads and the engine
// interface carries: window settings, pictures, buttons, themes and the taps on a view. Plain
// values, usable on any thread.
#ifndef RENDER_WINDOW_TYPES_H_
#define RENDER_WINDOW_TYPES_H_

#include <cstdint>
#include <vector>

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
  // Per-theme layout values, indexed by voip::WindowThemeType.
  struct Theme {
    int32_t hide_self_view = 0; // compared with 1 by the renderer
    int32_t layout_type = 0;    // 0 the main window's layout, 1 the secondary window's
  };
  Theme themes[7];
};

// A 32-bit RGBA picture handed to the engine with a window or avatar operation; the engine owns
// it once the operation runs.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba; // width * height * 4 bytes
};

} // namespace voip2

#endif // RENDER_WINDOW_TYPES_H_
