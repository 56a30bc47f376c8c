// A call window that only remembers what its owner made of it: the tiles it shows with their
// states, flags and avatar sizes, and the window-wide values last given.
#ifndef RENDER_LAYOUT_FAKE_CALL_WINDOW_H_
#define RENDER_LAYOUT_FAKE_CALL_WINDOW_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/layout/call_window.h"
#include "video/coding/video_frame.h"

namespace webrtc {

// A tile starts in state 8, the state ChannelRender starts in and the one
// TLayoutManagerImpl::StateOf gives for a name it does not know.
struct FakeTile {
  uint32_t state = 8;
  bool flag_a = false, flag_b = false, flag_c = false;
  // Width of the last picture of each avatar kind; 0 once cleared.
  std::map<int32_t, uint32_t> avatars;
};

// Kept outside the window so that it can still be read once the window is gone. A value with its
// own field holds the last call only; `calls` keeps its entries in order.
struct FakeWindowRecord {
  void *view = nullptr;
  std::map<std::string, FakeTile> tiles;
  std::vector<std::string> calls; // "add x", "remove x", "theme 3", …
  int32_t orientation = 0;
  bool preview_mode = false;
  // Stays -1 until SetPreviewAnchor is called, so an anchor of 0 can be told from none.
  int32_t preview_anchor = -1;
  int32_t theme = 0;
  bool tap_a = false, tap_b = false;
  uint32_t background_width = 0;
  std::string caption;
  bool destroyed = false;
};

// Writes through a record it does not own. The record must outlive the window, since even the
// destructor writes to it.
class FakeCallWindow : public CallWindow {
public:
  explicit FakeCallWindow(FakeWindowRecord *record) : r_(record) {}
  ~FakeCallWindow() override { r_->destroyed = true; }

  // Logged even when the name already has a tile; emplace then leaves the old tile's state and
  // avatars alone and the result is false.
  bool AddChannel(const std::string &name, bool) override {
    r_->calls.push_back("add " + name);
    return r_->tiles.emplace(name, FakeTile()).second;
  }
  // Logged only when a tile was there, so the removals TLayoutManagerImpl sends for names without
  // one leave no trace.
  void RemoveChannel(const std::string &name, bool) override {
    if (r_->tiles.erase(name))
      r_->calls.push_back("remove " + name);
  }
  void SetPeerState(const std::string &name, uint32_t state, bool a, bool b, bool c) override {
    auto it = r_->tiles.find(name);
    // The layout manager pushes states to windows that hold no tile for the peer; such a push must
    // not create one here.
    if (it == r_->tiles.end())
      return;
    it->second.state = state;
    it->second.flag_a = a;
    it->second.flag_b = b;
    it->second.flag_c = c;
  }
  void SetPeerAvatar(const std::string &name, const VideoFrame &picture,
                     voip2::AvatarType kind) override {
    auto it = r_->tiles.find(name);
    if (it != r_->tiles.end())
      it->second.avatars[kind] = picture.width;
  }
  void SetOrientation(voip::OrientationMode mode) override { r_->orientation = mode; }
  void SetPreviewMode(bool on) override { r_->preview_mode = on; }
  void SetPreviewAnchor(int32_t anchor, bool) override { r_->preview_anchor = anchor; }
  void SetTheme(int32_t index, bool, bool) override { r_->theme = index; }
  void SetButtonPosition(voip::ButtonType button, voip::ButtonPosition, int, int) override {
    r_->calls.push_back("button " + std::to_string(button));
  }
  void ShowButton(voip::ButtonType button, bool shown) override {
    r_->calls.push_back((shown ? "show " : "hide ") + std::to_string(button));
  }
  void ShowFocusPoint(float, float) override { r_->calls.push_back("focus"); }
  void HideFocusPoint() override { r_->calls.push_back("unfocus"); }
  void SetTapToFocusA(bool on) override { r_->tap_a = on; }
  void SetTapToFocusB(bool on) override { r_->tap_b = on; }
  void InjectTap(int x, int y) override {
    r_->calls.push_back("tap " + std::to_string(x) + " " + std::to_string(y));
  }
  void InjectScale(int, int, float) override { r_->calls.push_back("scale"); }
  void SetBackgroundPicture(const VideoFrame &picture) override {
    r_->background_width = picture.width;
  }
  // Only `left` reaches the log, so a difference in the other arguments does not show.
  void SetLayoutParams(bool, unsigned left, unsigned, unsigned, unsigned, bool, bool) override {
    r_->calls.push_back("params " + std::to_string(left));
  }
  void SetCaption(const std::string &text) override { r_->caption = text; }
  void MakePrimary(const std::string &name, bool) override {
    r_->calls.push_back("primary " + name);
  }
  void CyclePeerZoom(const std::string &name, bool) override {
    r_->calls.push_back("zoom " + name);
  }

private:
  FakeWindowRecord *const r_;
};

} // namespace webrtc

#endif // RENDER_LAYOUT_FAKE_CALL_WINDOW_H_
