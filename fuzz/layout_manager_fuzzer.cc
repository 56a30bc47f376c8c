// The page's reach into the layout: engine commands with peer names (the reserved "@" names too),
// states, themes, layout values, pictures of any claimed size, and the view's pointer and
// gesture events at any coordinates, against one layout manager whose windows compose over
// render modules without a view. Nothing may crash or read outside a picture or a table.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "render/layout/layout_manager_impl.h"
#include "render/layout/render_window.h"
#include "testing/fake_render_module.h"

namespace {

webrtc::FakeRenderModule *last_module = nullptr;

webrtc::VideoRenderModule *MakeModule(void *, void *, void *, webrtc::CriticalSectionWrapper *) {
  last_module = new webrtc::FakeRenderModule;
  return last_module;
}

class QuietObserver : public layout::LayoutMgrObserver {
public:
  void OnMouseTap(void *, const std::string &, voip2::MouseTap, voip2::ViewArea) override {}
  void OnButtonPressed(void *, const std::string &, voip::ButtonType) override {}
  void OnFrameProportion(void *, float) override {}
  void OnPeerVideoInWindow(void *, const std::string &, bool) override {}
  void OnWindowGeometry(void *, float, float) override {}
  void OnWindowValue(void *, float) override {}
};

class Input {
public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t Int() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
      value = (value << 8) | Byte();
    return static_cast<int32_t>(value);
  }
  bool Bool() { return Byte() & 1; }
  float Float() {
    static const float kSpecial[] = {0.f,
                                     -1.f,
                                     1.f,
                                     0.5f,
                                     2.f,
                                     1e30f,
                                     -1e30f,
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity()};
    const uint8_t pick = Byte();
    if (pick < sizeof(kSpecial) / sizeof(kSpecial[0]))
      return kSpecial[pick];
    return static_cast<float>(Int()) / 65536.f;
  }
  std::string Name() {
    static const char *const kNames[] = {"alice", "bob",         "carol", "@preview",
                                         "@Lumo", "@background", "@%#",   ""};
    return kNames[Byte() % (sizeof(kNames) / sizeof(kNames[0]))];
  }

private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

webrtc::VideoFrame Picture(Input &in) {
  webrtc::VideoFrame frame(in.Bool() ? webrtc::kVideoARGB : webrtc::kVideoI420);
  const uint32_t bytes = in.Byte() * 4u;
  if (bytes && frame.VerifyAndAllocate(bytes) == 0) {
    std::memset(frame.buffer, 0x80, bytes);
    frame.SetLength(bytes);
  }
  // Claimed sizes need not match the bytes.
  frame.width = in.Bool() ? static_cast<uint32_t>(in.Int()) : in.Byte();
  frame.height = in.Bool() ? static_cast<uint32_t>(in.Int()) : in.Byte();
  return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096)
    return 0;
  Input in(data, size);
  QuietObserver observer;
  std::map<void *, std::pair<webrtc::RenderWindow *, webrtc::FakeRenderModule *>> windows;
  int views[3] = {};
  layout::WindowSettings settings;
  settings.states[0].pictures[5].width = 2;
  settings.states[0].pictures[5].height = 2;
  settings.states[0].pictures[5].rgba.assign(16, 0x40);
  for (voip2::Picture &picture : settings.group_a) {
    picture.width = 3;
    picture.height = 5;
    picture.rgba.assign(60, 0x20);
  }
  settings.record.themes[1].layout_type = 2;
  settings.record.themes[2].layout_type = 3;
  settings.record.themes[3].layout_type = 1;
  settings.record.themes[4].layout_type = -7;
  // Every solver, the effect's rings, the glow, the pulse and the filling self-view.
  for (int32_t theme = 0; theme < 7; ++theme)
    settings.record.themes[theme].solver_kind = theme % 5;
  settings.record.themes[1].decorations = 1;
  settings.record.themes[5].tile_aspect = -2;
  voip2::WindowSettings::Effect &effect = settings.record.themes[0].effects[0];
  effect.enabled = 1;
  effect.marker_width = 9;
  effect.marker_height = 7;
  effect.rings = {50, 6, 4, 30, {0xFF00FFC0u, 0x00FF0080u}, {0.5f, 1.f, 2.f}};
  settings.record.preview_fills_window = in.Bool();
  settings.record.glow_size = in.Byte();
  settings.record.glow_softness = 0.25;
  settings.record.avatar_pulse = {0.9f, 1.1f};
  settings.record.effect_inset = in.Byte();
  layout::TLayoutManagerImpl manager(
      &observer, nullptr, in.Bool(),
      [&windows](void *view, webrtc::RenderWindowObserver *window_observer,
                 const layout::WindowSettings &window_settings,
                 void *) -> std::unique_ptr<webrtc::CallWindow> {
        auto window =
            webrtc::RenderWindow::Create(view, window_observer, window_settings, &MakeModule);
        if (window)
          windows[view] = {window.get(), last_module};
        return window;
      });
  while (!in.empty()) {
    void *view = &views[in.Byte() % 3];
    switch (in.Byte() % 26) {
    case 0:
      manager.AddWindow(view, settings);
      break;
    case 1:
      manager.RemoveWindow(view);
      windows.erase(view);
      break;
    case 2: {
      const std::string name = in.Name();
      std::list<std::string> participants;
      const bool with = in.Bool();
      for (int i = in.Byte() % 4; i > 0; --i)
        participants.push_back(in.Name());
      manager.AddPeer(name, in.Bool(), in.Int(), with ? &participants : nullptr);
      break;
    }
    case 3: {
      const std::string name = in.Name();
      manager.RemovePeer(name, in.Int(), in.Bool());
      break;
    }
    case 4: {
      const std::string name = in.Name();
      manager.SetPeerState(name, in.Int());
      break;
    }
    case 5: {
      const std::string name = in.Name();
      const bool video = in.Bool();
      manager.SetPeerVideoSize(name, video, in.Bool());
      break;
    }
    case 6: {
      const std::string name = in.Name();
      manager.SetPeerVideoParam(name, in.Bool());
      break;
    }
    case 7: {
      const std::string name = in.Name();
      std::list<std::string> participants;
      for (int i = in.Byte() % 4; i > 0; --i)
        participants.push_back(in.Name());
      manager.SetPeerParticipants(name, participants);
      break;
    }
    case 8: {
      const std::string name = in.Name();
      const webrtc::VideoFrame picture = Picture(in);
      const int32_t type = in.Int();
      manager.SetAvatar(name, picture, voip2::AvatarType(type), voip::WindowThemeType(in.Int()));
      break;
    }
    case 9:
      manager.SetWindowTheme(in.Bool() ? nullptr : view, voip::WindowThemeType(in.Int() % 9),
                             in.Bool());
      break;
    case 10:
      manager.SetWindowImage(view, Picture(in));
      break;
    case 11: {
      const bool overlay = in.Bool();
      const unsigned l = static_cast<unsigned>(in.Int()), t = static_cast<unsigned>(in.Int()),
                     r = static_cast<unsigned>(in.Int()), b = static_cast<unsigned>(in.Int());
      const bool animate = in.Bool();
      manager.SetWindowRegion(view, overlay, l, t, r, b, animate, in.Bool());
      break;
    }
    case 12: {
      const std::string name = in.Name();
      manager.SetPeerWindowFlag(view, name, in.Bool());
      break;
    }
    case 13: {
      const std::string name = in.Name();
      manager.SetPeerWindowFlag2(view, name, in.Bool());
      break;
    }
    case 14:
      manager.UpdateAllPeers(voip::OrientationMode(in.Int()));
      break;
    case 15:
      manager.SetLayoutFlag(in.Bool());
      break;
    case 16:
      manager.SetPreviewFlag(in.Bool());
      break;
    case 17: {
      const std::string name = in.Name();
      manager.OnFrame(name, Picture(in));
      break;
    }
    case 18: {
      const int32_t x = in.Int(), y = in.Int();
      manager.InjectTap(view, x, y);
      break;
    }
    case 19: {
      const int32_t x = in.Int(), y = in.Int();
      manager.InjectScale(view, x, y, in.Float());
      break;
    }
    case 20: {
      auto it = windows.find(view);
      if (it == windows.end())
        break;
      const int32_t kind = in.Byte() % 12, x = in.Int(), y = in.Int(), x2 = in.Int(), y2 = in.Int();
      it->second.first->OnMouseEvent(view, kind, x, y, x2, y2, in.Float());
      break;
    }
    case 21: {
      auto it = windows.find(view);
      if (it == windows.end())
        break;
      it->second.second->view_width = in.Bool() ? in.Byte() * 8u : static_cast<uint32_t>(in.Int());
      it->second.second->view_height = in.Bool() ? in.Byte() * 8u : static_cast<uint32_t>(in.Int());
      break;
    }
    case 22:
      manager.SetWindowText(view, in.Name());
      break;
    case 23: {
      const int32_t type = in.Int() % 4, position = in.Int(), x = in.Int();
      manager.SetButtonPosition(voip::ButtonType(type), voip::ButtonPosition(position), x,
                                in.Int());
      break;
    }
    case 24: {
      const int32_t type = in.Int();
      manager.ShowButton(voip::ButtonType(type), in.Bool());
      break;
    }
    default:
      for (auto &window : windows)
        window.second.second->Compose();
      break;
    }
  }
  return 0;
}
