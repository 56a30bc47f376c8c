// The layout manager: which pictures every call window shows. It keeps the call's peers, their
// states, media flags and avatars per theme, the self-view's rules and one window per page view,
// and turns the engine's operations into tile operations on the windows. It is also the windows'
// observer (their events go on to the engine's observer) and, through its render manager base,
// the router of every peer's frames to the windows' tiles.
//
// Every operation runs on the engine thread "voip.w". The window-event slots run on the windows'
// threads and only forward, except the self-view anchor, which is kept atomically.
#ifndef RENDER_LAYOUT_LAYOUT_MANAGER_IMPL_H_
#define RENDER_LAYOUT_LAYOUT_MANAGER_IMPL_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/layout/call_window.h"
#include "render/layout/layout_manager.h"
#include "render/pipeline/render_mgr.h"
#include "video/coding/video_frame.h"

namespace layout {

class TLayoutManagerImpl : public TLayoutManager, public RenderMgr {
public:
  // Makes the window of one page view with `observer` as its observer; null when it cannot.
  using WindowMaker = std::function<std::unique_ptr<webrtc::CallWindow>(
      void *view, webrtc::RenderWindowObserver *observer, const WindowSettings &settings,
      void *context)>;

  static constexpr int32_t kThemeCount = 7;

  TLayoutManagerImpl(LayoutMgrObserver *observer, void *window_context, bool preview_enabled,
                     WindowMaker make_window);
  ~TLayoutManagerImpl() override;
  TLayoutManagerImpl(const TLayoutManagerImpl &) = delete;
  TLayoutManagerImpl &operator=(const TLayoutManagerImpl &) = delete;

  // The operations by what they do.
  // True also when the view has a window already; false when none could be made.
  bool OpenWindow(void *view, const WindowSettings &settings);
  void SetPeerMediaFlags(const std::string &name, bool video_on, bool video_call);
  void SetPeerStatusFlag(const std::string &name, bool flag);
  void SetPreviewEnabled(bool enabled);
  void SetForcePreview(bool force);
  void SetOrientation(voip::OrientationMode mode);
  void SetMaskPreviewTap(bool on);
  void SetCameraPreviewTap(bool on);
  void InjectTap(void *view, int x, int y);
  void InjectScale(void *view, int x, int y, float value);
  void SetWindowBackground(void *view, const webrtc::VideoFrame &picture);
  void SetWindowLayoutParams(void *view, bool overlay_shown, unsigned left, unsigned top,
                             unsigned right, unsigned bottom, bool animate,
                             bool margins_outside_layout);

  // TLayoutManager, the engine's names.
  void AddPeer(const std::string &name, bool video_on, int state,
               const std::list<std::string> *participants) override;
  void RemovePeer(const std::string &name, int end_reason, bool was_connected) override;
  void AddWindow(void *view, const WindowSettings &settings) override;
  void RemoveWindow(void *view) override;
  void SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x,
                         int y) override;
  void ShowButton(voip::ButtonType button, bool show) override;
  void SetLayoutFlag(bool on) override;
  void UpdateAllPeers(voip::OrientationMode mode) override;
  void SetAllWindowsOptionA(int value) override;
  void SetAllWindowsOptionB(int value) override;
  void SetPeerParticipants(const std::string &name,
                           const std::list<std::string> &participants) override;
  void SetPeerState(const std::string &name, int state) override;
  void SetPeerVideoParam(const std::string &name, bool remote_audio) override;
  void SetPeerVideoSize(const std::string &name, bool remote_video, bool media_connected) override;
  void SetPreviewFlag(bool shown) override;
  void SetWindowEffect(void *view, int a, int b) override;
  void SetWindowEffectLevel(void *view, int a, int b, float level) override;
  void SetWindowImage(void *view, const webrtc::VideoFrame &picture) override;
  void SetAvatar(const std::string &name, const webrtc::VideoFrame &picture, voip2::AvatarType type,
                 voip::WindowThemeType theme) override;
  void SetWindowText(void *view, const std::string &text) override;
  void SetPeerWindowFlag(void *view, const std::string &name, bool flag) override;
  void SetPeerWindowFlag2(void *view, const std::string &name, bool flag) override;
  void SetWindowTheme(void *view, voip::WindowThemeType theme, bool flag) override;
  void SetWindowRegion(void *view, bool overlay_shown, unsigned left, unsigned top, unsigned right,
                       unsigned bottom, bool animate, bool margins_outside_layout) override;
  void ShowFocusPoint(bool show, float x, float y) override;
  void OnFrame(const std::string &name, const webrtc::VideoFrame &frame) override;

  // webrtc::RenderWindowObserver, the windows' events.
  void OnMouseTap(void *view, const std::string &name, voip2::MouseTap tap,
                  voip2::ViewArea area) override;
  void OnButtonPressed(void *view, const std::string &name, voip::ButtonType button) override;
  void OnContentAspectChanged(void *view, float aspect) override;
  void OnVideoStreamChanged(void *view, const std::string &name, bool present) override;
  void OnPreviewPointTapped(void *view, float x, float y) override;
  void OnPreviewScaleChanged(void *view, float value) override;
  void OnPreviewAnchorChanged(void *view, int32_t anchor) override;

private:
  struct AvatarEntry {
    std::unique_ptr<webrtc::VideoFrame> frame;
    int32_t type = -1;
  };
  struct CachedData {
    virtual ~CachedData() = default;
    bool video_on = false;
    bool video_call = false;
    bool status_flag = false;
    uint32_t state = 8;
    std::vector<std::list<AvatarEntry>> avatars = std::vector<std::list<AvatarEntry>>(kThemeCount);
  };
  struct WindowEntry {
    std::unique_ptr<webrtc::CallWindow> window;
    // The avatar types last pushed to this window, by item.
    std::map<std::string, std::vector<int32_t>> shown_avatars;
    int32_t theme = 0;
  };
  using Windows = std::map<uintptr_t, WindowEntry>;

  WindowEntry *FindWindow(void *view);
  CachedData &Entry(const std::string &name);
  bool Listed(const std::string &name) const;
  uint32_t StateOf(const std::string &name) const;

  void Relayout(const std::string &name, WindowEntry *only = nullptr);
  void PlacePeer(const std::string &name, bool video_on, bool video_call, uint32_t state);
  void AddChannelEverywhere(const std::string &name);
  void RemovePeerEverywhere(const std::string &name);
  void RemoveChannelsOf(WindowEntry &entry);
  void UpdateActivity();
  void UpdatePreview();
  void ConfigurePreview();
  void RemoveFromParticipants(const std::string &name);
  void Prune();

  const WindowMaker make_window_;
  Windows windows_;
  std::map<std::string, std::unique_ptr<CachedData>> cache_;
  voip::OrientationMode orientation_{};
  std::list<std::string> peers_;
  std::map<std::string, std::list<std::string>> participants_;
  std::atomic<int32_t> preview_placement_{-1};
  LayoutMgrObserver *const observer_;
  void *const window_context_;
  bool force_preview_ = false;
  bool preview_enabled_;
  bool preview_shown_ = false;
  std::string last_peer_;
  bool any_peer_active_ = false;
};

} // namespace layout

#endif // RENDER_LAYOUT_LAYOUT_MANAGER_IMPL_H_
