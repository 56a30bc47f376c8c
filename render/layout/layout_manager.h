// What the call engine uses of the layout manager: peers, windows, buttons and pictures of the
// views. The engine creates it in its constructor and calls it on "voip.w"; its observer posts
// to "voip.w".
#ifndef RENDER_LAYOUT_LAYOUT_MANAGER_H_
#define RENDER_LAYOUT_LAYOUT_MANAGER_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "render/geometry/window_types.h"

namespace webrtc {
class VideoFrame;
} // namespace webrtc

namespace layout {

// The window settings converted for the layout manager: the page's record (option defaulted,
// flag words without their lowest bit) with a picture loaded from each of its bitmap handles.
struct WindowSettings {
  static constexpr size_t kStateGroups = 7;
  static constexpr size_t kGroupPictures = 15;
  struct StateGroup {
    voip2::Picture pictures[kGroupPictures];
    int32_t value = 0;
  };
  voip2::WindowSettings record;
  StateGroup states[kStateGroups];
  voip2::Picture group_a[4];
  voip2::Picture group_b[4];
  voip2::Picture extra;
};

class LayoutMgrObserver {
public:
  virtual void OnMouseTap(void *window, const std::string &peer_id, voip2::MouseTap tap,
                          voip2::ViewArea area) = 0;
  virtual void OnButtonPressed(void *window, const std::string &peer_id,
                               voip::ButtonType button) = 0;
  virtual void OnFrameProportion(void *window, float proportion) = 0;
  virtual void OnPeerVideoInWindow(void *window, const std::string &peer_id, bool shown) = 0;
  virtual void OnWindowGeometry(void *window, float a, float b) = 0;
  virtual void OnWindowValue(void *window, float value) = 0;

protected:
  virtual ~LayoutMgrObserver() = default;
};

class TLayoutManager {
public:
  virtual ~TLayoutManager() = default;

  virtual void AddPeer(const std::string &peer_id, bool video, int mode,
                       const std::list<std::string> *peers) = 0;
  virtual void RemovePeer(const std::string &peer_id, int end_code, bool was_active) = 0;
  virtual void AddWindow(void *window, const WindowSettings &settings) = 0;
  virtual void RemoveWindow(void *window) = 0;
  virtual void SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x,
                                 int y) = 0;
  virtual void ShowButton(voip::ButtonType button, bool show) = 0;
  virtual void SetLayoutFlag(bool on) = 0;
  virtual void UpdateAllPeers(voip::OrientationMode mode) = 0;
  virtual void SetAllWindowsOptionA(int value) = 0;
  virtual void SetAllWindowsOptionB(int value) = 0;
  virtual void SetPeerParticipants(const std::string &peer_id,
                                   const std::list<std::string> &peers) = 0;
  virtual void SetPeerState(const std::string &peer_id, int state) = 0;
  virtual void SetPeerVideoParam(const std::string &peer_id, bool remote_audio) = 0;
  virtual void SetPeerVideoSize(const std::string &peer_id, bool remote_video,
                                bool media_connected) = 0;
  virtual void SetPreviewFlag(bool shown) = 0;
  virtual void SetWindowEffect(void *window, int a, int b) = 0;
  virtual void SetWindowEffectLevel(void *window, int a, int b, float level) = 0;
  // Both keep their own copy of the picture.
  virtual void SetWindowImage(void *window, const webrtc::VideoFrame &picture) = 0;
  virtual void SetAvatar(const std::string &peer_id, const webrtc::VideoFrame &picture,
                         voip2::AvatarType type, voip::WindowThemeType theme) = 0;
  virtual void SetWindowText(void *window, const std::string &text) = 0;
  virtual void SetPeerWindowFlag(void *window, const std::string &text, bool flag) = 0;
  virtual void SetPeerWindowFlag2(void *window, const std::string &text, bool flag) = 0;
  virtual void SetWindowTheme(void *window, voip::WindowThemeType theme, bool flag) = 0;
  virtual void SetWindowRegion(void *window, bool flag, unsigned a, unsigned b, unsigned c,
                               unsigned d, bool flag_a, bool flag_b) = 0;
  virtual void ShowFocusPoint(bool show, float x, float y) = 0;
  // Every camera preview frame comes with the peer id "@preview".
  virtual void OnFrame(const std::string &peer_id, const webrtc::VideoFrame &frame) = 0;
};

} // namespace layout

#endif // RENDER_LAYOUT_LAYOUT_MANAGER_H_
