/*
 * Keeps the list of peers and a cache of each one's state, flags and avatars per theme, and pushes
 * them to the call windows, one per view. Setters change the cache, add or remove tiles and call
 * Relayout, which sends the cached values out; UpdateActivity and UpdatePreview then decide which
 * incoming peers have a tile and whether the self-view has one. Since the cache does not belong to
 * a window, OpenWindow can fill a window opened in mid-call from it. The manager is also the
 * windows' observer and passes their events on. The setters take no lock, so they must run on one
 * thread.
 */
#include "render/layout/layout_manager_impl.h"

#include <algorithm>
#include <set>
#include <utility>

#include "render/layout/render_ids.h"

namespace layout {
namespace {

const char kPreview[] = "@preview";
// Can be listed and cached like a peer, but gets no tile and does not count as active.
const char kLumo[] = "@Lumo";
// The relayout of this name pushes only the window-wide values.
const char kAllWindows[] = "@%#";
const char kBackground[] = "@background";

// While another peer is active, a new peer in these states gets no tile; see PlacePeer and
// UpdateActivity.
bool Incoming(uint32_t state) { return state >= 3 && state <= 5; }

// The state a call's last peer shows once its session has ended.
uint32_t EndState(int end_reason, bool was_connected) {
  // Only reason 128 looks at `was_connected`. Every result of this function is 8 or more, so an
  // ended peer is neither incoming nor a reason for UpdatePreview to show the self-view.
  if (end_reason == 128)
    return was_connected ? 12 : 8;
  if (end_reason == 130)
    return 11;
  if (end_reason == 131 || (end_reason >= 138 && end_reason <= 140))
    return 10;
  if (end_reason >= 132 && end_reason <= 137)
    return 9;
  // Reasons between and beyond the cases above end here, for example 129 and 141.
  return 12;
}

// Names of the manager's own items and of the windows' background tile, never a call's peer.
bool ReservedName(const std::string &name) {
  return name == kPreview || name == kAllWindows || name == kBackground;
}

// The theme selects an entry's avatar list, so SetAvatar and SetWindowTheme check it before they
// store or use it.
bool ValidTheme(int32_t theme) { return theme >= 0 && theme < TLayoutManagerImpl::kThemeCount; }

} // namespace

TLayoutManagerImpl::TLayoutManagerImpl(LayoutMgrObserver *observer, void *window_context,
                                       bool preview_enabled, WindowMaker make_window)
    : make_window_(std::move(make_window)), observer_(observer), window_context_(window_context),
      preview_enabled_(preview_enabled) {}

TLayoutManagerImpl::~TLayoutManagerImpl() {
  while (!windows_.empty()) {
    RemoveChannelsOf(windows_.begin()->second);
    // The window leaves the map before it is destroyed, so a lookup made during its destruction no
    // longer finds it.
    std::unique_ptr<webrtc::CallWindow> window = std::move(windows_.begin()->second.window);
    windows_.erase(windows_.begin());
    window.reset();
  }
  force_preview_ = false;
  Prune();
  last_peer_.clear();
  cache_.clear();
}

// Null for a view without a window; the setters for a single view then do nothing.
TLayoutManagerImpl::WindowEntry *TLayoutManagerImpl::FindWindow(void *view) {
  auto it = windows_.find(reinterpret_cast<uintptr_t>(view));
  return it == windows_.end() ? nullptr : &it->second;
}

// Creates the entry on first use, so even a Relayout of a new name adds it to the cache, where
// later relayouts count it. The reference stays valid until that name is erased.
TLayoutManagerImpl::CachedData &TLayoutManagerImpl::Entry(const std::string &name) {
  std::unique_ptr<CachedData> &entry = cache_[name];
  if (!entry)
    entry = std::make_unique<CachedData>();
  return *entry;
}

// AddPeer and SetPeerParticipants keep reserved names out of `peers_`, so the peer setters that
// test this ignore "@preview".
bool TLayoutManagerImpl::Listed(const std::string &name) const {
  return std::find(peers_.begin(), peers_.end(), name) != peers_.end();
}

// Looks up without creating an entry. An unknown name counts as 8, which is not incoming.
uint32_t TLayoutManagerImpl::StateOf(const std::string &name) const {
  auto it = cache_.find(name);
  return it == cache_.end() ? 8 : it->second->state;
}

// Sends one name's cached values to the window `only`, or to all windows when it is null. It does
// not add tiles, so a window may be told of a name it has no tile for.
void TLayoutManagerImpl::Relayout(const std::string &name, WindowEntry *only) {
  size_t others = 0;
  bool beyond_incoming = false;
  for (const auto &item : cache_) {
    if (item.first == kPreview)
      continue;
    ++others;
    if (item.second->state > 5)
      beyond_incoming = true;
  }
  // True with no cached peer or with a single one in state 5 or below. One peer in state 3 gives
  // true; the same peer in state 7, or two peers both in state 3, give false. The self-view is not
  // counted.
  const bool pre_connection = others == 0 || (others == 1 && !beyond_incoming);
  for (auto &window : windows_) {
    if (only && only != &window.second)
      continue;
    window.second.window->SetOrientation(orientation_);
    window.second.window->SetPreviewMode(pre_connection);
  }
  // Must come before Entry, which would otherwise cache this name as if it were a peer.
  if (name == kAllWindows)
    return;

  CachedData &entry = Entry(name);
  for (auto &window : windows_) {
    WindowEntry &target = window.second;
    if (only && only != &target)
      continue;
    // Windows can have different themes, so the avatar list is chosen for each window.
    const std::list<AvatarEntry> &avatars = entry.avatars[target.theme];
    std::set<int32_t> types;
    for (const AvatarEntry &avatar : avatars)
      types.insert(avatar.type);
    std::vector<int32_t> &shown = target.shown_avatars[name];
    // Kinds the window was given earlier but that its present theme lacks are cleared with an
    // empty frame. If kinds 0 and 2 were shown and the new theme has only 2, kind 0 is cleared and
    // 2 replaced.
    for (int32_t type : shown) {
      if (!types.count(type))
        target.window->SetPeerAvatar(name, webrtc::VideoFrame(), voip2::AvatarType(type));
    }
    shown.clear();
    for (const AvatarEntry &avatar : avatars) {
      shown.push_back(avatar.type);
      target.window->SetPeerAvatar(name, avatar.frame ? *avatar.frame : webrtc::VideoFrame(),
                                   voip2::AvatarType(avatar.type));
    }
    target.window->SetPeerState(name, entry.state, entry.status_flag, entry.video_on,
                                entry.video_call);
  }
}

// Also called for names that already have a tile, so AddChannel has to cope with repeats.
void TLayoutManagerImpl::AddChannelEverywhere(const std::string &name) {
  if (name == kLumo)
    return;
  for (auto &window : windows_)
    window.second.window->AddChannel(name, true);
}

void TLayoutManagerImpl::PlacePeer(const std::string &name, bool video_on, bool video_call,
                                   uint32_t state) {
  // An incoming peer gets no tile while another is active, but its values are cached all the same,
  // and UpdateActivity can add the tile later.
  if (!(any_peer_active_ && Incoming(state)))
    AddChannelEverywhere(name);
  CachedData &entry = Entry(name);
  entry.video_on = video_on;
  entry.video_call = video_call;
  entry.state = state;
  Relayout(name);
}

// Does not touch `peers_`; that is left to the callers.
void TLayoutManagerImpl::RemovePeerEverywhere(const std::string &name) {
  for (auto &window : windows_) {
    window.second.window->RemoveChannel(name, true);
    window.second.shown_avatars.erase(name);
  }
  // The self-view's entry survives, so its avatars are still there when it is shown again.
  if (name != kPreview)
    cache_.erase(name);
  // One peer fewer in the cache can change the preview mode of all windows.
  Relayout(kAllWindows);
}

// Names without a tile in this window, such as a held back incoming peer, are removed too, so
// RemoveChannel must accept unknown names.
void TLayoutManagerImpl::RemoveChannelsOf(WindowEntry &entry) {
  entry.window->RemoveChannel(kPreview, true);
  if (!last_peer_.empty())
    entry.window->RemoveChannel(last_peer_, true);
  for (const std::string &peer : peers_)
    entry.window->RemoveChannel(peer, true);
}

// Recomputes whether a listed peer is past the incoming states. When that changes, tiles of
// waiting peers are taken away or given back. Run it after changes to `peers_` or to a state.
void TLayoutManagerImpl::UpdateActivity() {
  bool active = false;
  for (const std::string &peer : peers_) {
    if (peer != kLumo && !Incoming(StateOf(peer)))
      active = true;
  }
  if (active != any_peer_active_) {
    for (const std::string &peer : peers_) {
      const uint32_t state = StateOf(peer);
      // State 4, which SetPeerParticipants gives to the peers it adds, is left as it is here.
      if (state != 3 && state != 5)
        continue;
      if (active) {
        for (auto &window : windows_)
          window.second.window->RemoveChannel(peer, true);
      } else {
        AddChannelEverywhere(peer);
        Relayout(peer);
      }
    }
  }
  any_peer_active_ = active;
}

// Shows the self-view when it is forced, or when it is enabled or has avatars and some listed peer
// is in a state below 8. Its avatars are read from `shown_avatars`, which Relayout fills, so
// callers that change them relayout first.
void TLayoutManagerImpl::UpdatePreview() {
  bool has_avatars = false;
  if (cache_.count(kPreview)) {
    for (const auto &window : windows_) {
      auto shown = window.second.shown_avatars.find(kPreview);
      if (shown != window.second.shown_avatars.end() && !shown->second.empty())
        has_avatars = true;
    }
  }
  bool show = force_preview_;
  if (!show && (has_avatars || preview_enabled_) && !peers_.empty()) {
    for (const std::string &peer : peers_) {
      // The signed comparison lets a negative state count as below 8: -1 is stored as 4294967295
      // and read back as -1.
      if (static_cast<int32_t>(StateOf(peer)) < 8)
        show = true;
    }
  }
  // Only a change adds or removes the tile; new values for a self-view already shown are pushed by
  // ConfigurePreview.
  if (show == preview_shown_)
    return;
  if (show)
    PlacePeer(kPreview, preview_enabled_, true, 7);
  else
    RemovePeerEverywhere(kPreview);
  preview_shown_ = show;
}

// Writes the self-view's entry even when it stays hidden, and relayouts before UpdatePreview so
// that its avatars are counted.
void TLayoutManagerImpl::ConfigurePreview() {
  CachedData &entry = Entry(kPreview);
  entry.video_on = preview_enabled_ || force_preview_;
  entry.video_call = true;
  entry.state = 7;
  Relayout(kPreview);
  UpdatePreview();
}

void TLayoutManagerImpl::RemoveFromParticipants(const std::string &name) {
  for (auto it = participants_.begin(); it != participants_.end();) {
    auto found = std::find(it->second.begin(), it->second.end(), name);
    if (found != it->second.end())
      it->second.erase(found);
    // Empty lists are dropped, as in SetPeerParticipants, so a name found in the map has at least
    // one participant.
    it = it->second.empty() ? participants_.erase(it) : std::next(it);
  }
}

// Keeps the ended peer, so a window opened after the call can still show its last state, and the
// self-view only while it is forced.
void TLayoutManagerImpl::Prune() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    const bool keep = it->first == last_peer_ || (force_preview_ && it->first == kPreview);
    it = keep ? std::next(it) : cache_.erase(it);
  }
}

bool TLayoutManagerImpl::OpenWindow(void *view, const WindowSettings &settings) {
  // A second call for the same view succeeds but ignores the new settings.
  if (FindWindow(view))
    return true;
  std::unique_ptr<webrtc::CallWindow> window =
      make_window_ ? make_window_(view, this, settings, window_context_) : nullptr;
  if (!window)
    return false;
  const int32_t placement = preview_placement_.load();
  // The anchor last reported by any window carries over to the new one; a negative value leaves
  // the new window's own.
  if (placement >= 0)
    window->SetPreviewAnchor(placement, false);
  for (const std::string &peer : peers_) {
    // The same rule as in PlacePeer: incoming peers wait while another is active.
    if ((any_peer_active_ && Incoming(StateOf(peer))) || peer == kLumo)
      continue;
    window->AddChannel(peer, true);
  }
  if (!last_peer_.empty() && last_peer_ != kLumo)
    window->AddChannel(last_peer_, true);
  if (preview_shown_)
    window->AddChannel(kPreview, true);
  // Relayout walks `windows_`, so the window has to be in the map before the cached values can be
  // pushed to it. The tiles were added above, so they are there to take them.
  WindowEntry &entry = windows_[reinterpret_cast<uintptr_t>(view)];
  entry.window = std::move(window);
  for (const std::string &peer : std::list<std::string>(peers_))
    Relayout(peer, &entry);
  if (!last_peer_.empty())
    Relayout(last_peer_, &entry);
  if (preview_shown_)
    Relayout(kPreview, &entry);
  return true;
}

void TLayoutManagerImpl::AddWindow(void *view, const WindowSettings &settings) {
  OpenWindow(view, settings);
}

void TLayoutManagerImpl::RemoveWindow(void *view) {
  auto it = windows_.find(reinterpret_cast<uintptr_t>(view));
  if (it == windows_.end())
    return;
  RemoveChannelsOf(it->second);
  std::unique_ptr<webrtc::CallWindow> window = std::move(it->second.window);
  windows_.erase(it);
  window.reset();
  // The ids are not tied to one window, so they are reset only after the last window has been
  // destroyed, not merely taken out of the map.
  if (windows_.empty())
    webrtc::ResetRenderIds();
}

// Adds a peer or updates a listed one; the name is not listed twice.
void TLayoutManagerImpl::AddPeer(const std::string &name, bool video_on, int state,
                                 const std::list<std::string> *participants) {
  if (ReservedName(name))
    return;
  if (!Listed(name))
    peers_.push_back(name);
  // The tile left from the previous call goes when someone else joins. If the same peer returns,
  // its entry and avatars are reused.
  if (!last_peer_.empty() && last_peer_ != name)
    RemovePeerEverywhere(last_peer_);
  last_peer_.clear();
  PlacePeer(name, video_on, false, static_cast<uint32_t>(state));
  // The peer now stands on its own, so a change of another peer's participants must not remove it.
  RemoveFromParticipants(name);
  if (participants)
    SetPeerParticipants(name, *participants);
  // Runs after the new state is cached: a peer added in state 7 takes away the tiles of those
  // waiting in state 3 or 5.
  UpdateActivity();
  UpdatePreview();
}

void TLayoutManagerImpl::RemovePeer(const std::string &name, int end_reason, bool was_connected) {
  if (!Listed(name))
    return;
  // Comes before the size test, because it also unlists the participants still in an incoming
  // state. With "a" and its participants "b" and "c" in state 4, only "a" is left and it counts as
  // the last peer.
  if (participants_.count(name))
    SetPeerParticipants(name, {});
  // The last peer keeps its tile and shows how the call ended, until AddPeer replaces it. With the
  // self-view forced, it is removed like any other.
  if (peers_.size() == 1 && !force_preview_) {
    last_peer_ = name;
    SetPeerState(name, static_cast<int>(EndState(end_reason, was_connected)));
  } else {
    RemovePeerEverywhere(name);
  }
  // Only now, because SetPeerState ignores a name that is not listed.
  peers_.remove(name);
  UpdateActivity();
  UpdatePreview();
  // After UpdatePreview has hidden a self-view that is not forced, its entry can go too.
  if (peers_.empty())
    Prune();
}

void TLayoutManagerImpl::SetPeerState(const std::string &name, int state) {
  if (!Listed(name))
    return;
  CachedData &entry = Entry(name);
  const uint32_t new_state = static_cast<uint32_t>(state);
  // Added even while another peer is active, unlike a new peer's placing; callers may rely on it.
  if (Incoming(entry.state) || Incoming(new_state))
    AddChannelEverywhere(name);
  else
    RemoveFromParticipants(name);
  // Set after the test above, which needs the old state as well as the new one.
  entry.state = new_state;
  Relayout(name);
  UpdatePreview();
  UpdateActivity();
}

void TLayoutManagerImpl::SetPeerMediaFlags(const std::string &name, bool video_on,
                                           bool video_call) {
  if (!Listed(name))
    return;
  CachedData &entry = Entry(name);
  entry.video_on = video_on;
  entry.video_call = video_call;
  Relayout(name);
  UpdatePreview();
}

// Reaches the windows as the first of SetPeerState's three flags.
void TLayoutManagerImpl::SetPeerStatusFlag(const std::string &name, bool flag) {
  if (!Listed(name))
    return;
  Entry(name).status_flag = flag;
  Relayout(name);
}

// Replaces the participants of a peer. New ones become listed peers in state 4; dropped ones are
// unlisted if still incoming. Only incoming peers come and go, so the activity cannot change here.
void TLayoutManagerImpl::SetPeerParticipants(const std::string &name,
                                             const std::list<std::string> &participants) {
  // A copy, because the stored list is replaced before the two are compared.
  std::list<std::string> old;
  auto current = participants_.find(name);
  if (current != participants_.end())
    old = current->second;
  if (participants.empty())
    participants_.erase(name);
  else
    participants_[name] = participants;
  auto contains = [](const std::list<std::string> &list, const std::string &item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  };
  for (const std::string &added : participants) {
    // A name given twice is placed once: the second time it is already listed.
    if (contains(old, added) || Listed(added) || ReservedName(added))
      continue;
    PlacePeer(added, false, false, 4);
    peers_.push_back(added);
  }
  for (const std::string &removed : old) {
    // A participant that has moved on from the incoming states stays, even though it is no longer
    // in the list.
    if (contains(participants, removed) || !Listed(removed) || !Incoming(StateOf(removed)))
      continue;
    peers_.remove(removed);
    RemovePeerEverywhere(removed);
  }
}

// Keeps a copy, one picture per kind and theme. The name need not be listed: an avatar that comes
// before AddPeer waits in the entry that PlacePeer then uses.
void TLayoutManagerImpl::SetAvatar(const std::string &name, const webrtc::VideoFrame &picture,
                                   voip2::AvatarType type, voip::WindowThemeType theme) {
  if (!ValidTheme(theme))
    return;
  std::list<AvatarEntry> &avatars = Entry(name).avatars[theme];
  auto it = std::find_if(avatars.begin(), avatars.end(),
                         [type](const AvatarEntry &avatar) { return avatar.type == type; });
  if (it == avatars.end())
    it = avatars.emplace(avatars.end());
  if (!it->frame)
    it->frame = std::make_unique<webrtc::VideoFrame>();
  it->frame->CopyFrame(picture);
  it->type = type;
  // Fills `shown_avatars`, from which UpdatePreview sees that the self-view now has an avatar.
  Relayout(name);
  UpdatePreview();
}

void TLayoutManagerImpl::SetPreviewEnabled(bool enabled) {
  preview_enabled_ = enabled;
  ConfigurePreview();
}

void TLayoutManagerImpl::SetForcePreview(bool force) {
  if (force == force_preview_)
    return;
  force_preview_ = force;
  ConfigurePreview();
}

void TLayoutManagerImpl::SetOrientation(voip::OrientationMode mode) {
  orientation_ = mode;
  Relayout(kAllWindows);
}

// A null view means all windows; a view without a window changes nothing.
void TLayoutManagerImpl::SetWindowTheme(void *view, voip::WindowThemeType theme, bool flag) {
  if (!ValidTheme(theme))
    return;
  WindowEntry *only = nullptr;
  if (view) {
    only = FindWindow(view);
    if (!only)
      return;
  }
  for (auto &window : windows_) {
    if (only && only != &window.second)
      continue;
    // Set before the relayouts below, which pick the avatars by this theme and clear the kinds it
    // lacks.
    window.second.theme = theme;
    window.second.window->SetTheme(theme, flag, false);
  }
  for (const std::string &peer : std::list<std::string>(peers_))
    Relayout(peer, only);
  // The test keeps Relayout from creating an entry for a self-view that was never set up.
  if (cache_.count(kPreview))
    Relayout(kPreview, only);
  UpdatePreview();
}

// Goes to the windows open now and is not stored, so OpenWindow does not repeat it for later ones.
// The same holds for the buttons' visibility, the focus point and the two tap settings.
void TLayoutManagerImpl::SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position,
                                           int x, int y) {
  for (auto &window : windows_)
    window.second.window->SetButtonPosition(button, position, x, y);
}

void TLayoutManagerImpl::ShowButton(voip::ButtonType button, bool show) {
  for (auto &window : windows_)
    window.second.window->ShowButton(button, show);
}

void TLayoutManagerImpl::ShowFocusPoint(bool show, float x, float y) {
  for (auto &window : windows_) {
    if (show)
      window.second.window->ShowFocusPoint(x, y);
    else
      window.second.window->HideFocusPoint();
  }
}

void TLayoutManagerImpl::SetMaskPreviewTap(bool on) {
  for (auto &window : windows_)
    window.second.window->SetTapToFocusA(on);
}

void TLayoutManagerImpl::SetCameraPreviewTap(bool on) {
  for (auto &window : windows_)
    window.second.window->SetTapToFocusB(on);
}

void TLayoutManagerImpl::InjectTap(void *view, int x, int y) {
  if (WindowEntry *entry = FindWindow(view))
    entry->window->InjectTap(x, y);
}

void TLayoutManagerImpl::InjectScale(void *view, int x, int y, float value) {
  if (WindowEntry *entry = FindWindow(view))
    entry->window->InjectScale(x, y, value);
}

void TLayoutManagerImpl::SetWindowBackground(void *view, const webrtc::VideoFrame &picture) {
  if (WindowEntry *entry = FindWindow(view))
    entry->window->SetBackgroundPicture(picture);
}

void TLayoutManagerImpl::SetWindowLayoutParams(void *view, bool overlay_shown, unsigned left,
                                               unsigned top, unsigned right, unsigned bottom,
                                               bool animate, bool margins_outside_layout) {
  if (WindowEntry *entry = FindWindow(view))
    entry->window->SetLayoutParams(overlay_shown, left, top, right, bottom, animate,
                                   margins_outside_layout);
}

void TLayoutManagerImpl::SetWindowText(void *view, const std::string &text) {
  if (WindowEntry *entry = FindWindow(view))
    entry->window->SetCaption(text);
}

void TLayoutManagerImpl::SetPeerWindowFlag(void *view, const std::string &name, bool flag) {
  if (WindowEntry *entry = FindWindow(view))
    entry->window->MakePrimary(name, flag);
}

void TLayoutManagerImpl::SetPeerWindowFlag2(void *view, const std::string &name, bool flag) {
  if (WindowEntry *entry = FindWindow(view))
    entry->window->CyclePeerZoom(name, flag);
}

// This and the following methods map the engine's interface to the setters above, which tell what
// each really changes. Here the flag forces the self-view.
void TLayoutManagerImpl::SetLayoutFlag(bool on) { SetForcePreview(on); }
void TLayoutManagerImpl::UpdateAllPeers(voip::OrientationMode mode) { SetOrientation(mode); }
// Any nonzero value turns the option on.
void TLayoutManagerImpl::SetAllWindowsOptionA(int value) { SetMaskPreviewTap(value != 0); }
void TLayoutManagerImpl::SetAllWindowsOptionB(int value) { SetCameraPreviewTap(value != 0); }

void TLayoutManagerImpl::SetPeerVideoParam(const std::string &name, bool remote_audio) {
  SetPeerStatusFlag(name, remote_audio);
}

// Carries no size: the two values become the second and third flags of SetPeerState.
void TLayoutManagerImpl::SetPeerVideoSize(const std::string &name, bool remote_video,
                                          bool media_connected) {
  SetPeerMediaFlags(name, remote_video, media_connected);
}

void TLayoutManagerImpl::SetPreviewFlag(bool shown) { SetPreviewEnabled(shown); }

// No renderer of this build has an effect level to set.
void TLayoutManagerImpl::SetWindowEffect(void *, int, int) {}
void TLayoutManagerImpl::SetWindowEffectLevel(void *, int, int, float) {}

void TLayoutManagerImpl::SetWindowImage(void *view, const webrtc::VideoFrame &picture) {
  SetWindowBackground(view, picture);
}

void TLayoutManagerImpl::SetWindowRegion(void *view, bool overlay_shown, unsigned left,
                                         unsigned top, unsigned right, unsigned bottom,
                                         bool animate, bool margins_outside_layout) {
  SetWindowLayoutParams(view, overlay_shown, left, top, right, bottom, animate,
                        margins_outside_layout);
}

void TLayoutManagerImpl::OnFrame(const std::string &name, const webrtc::VideoFrame &frame) {
  OnVideoFrame(name, frame);
}

// The windows' events go straight to the observer on the thread that raised them, with the view
// telling which window it was.
void TLayoutManagerImpl::OnMouseTap(void *view, const std::string &name, voip2::MouseTap tap,
                                    voip2::ViewArea area) {
  observer_->OnMouseTap(view, name, tap, area);
}

void TLayoutManagerImpl::OnButtonPressed(void *view, const std::string &name,
                                         voip::ButtonType button) {
  observer_->OnButtonPressed(view, name, button);
}

void TLayoutManagerImpl::OnContentAspectChanged(void *view, float aspect) {
  observer_->OnFrameProportion(view, aspect);
}

void TLayoutManagerImpl::OnVideoStreamChanged(void *view, const std::string &name, bool present) {
  observer_->OnPeerVideoInWindow(view, name, present);
}

void TLayoutManagerImpl::OnPreviewPointTapped(void *view, float x, float y) {
  observer_->OnWindowGeometry(view, x, y);
}

void TLayoutManagerImpl::OnPreviewScaleChanged(void *view, float value) {
  observer_->OnWindowValue(view, value);
}

// Not passed on: it is kept for the next window that opens. The load and store of this one value
// are the only access to it here.
void TLayoutManagerImpl::OnPreviewAnchorChanged(void *, int32_t anchor) {
  preview_placement_.store(anchor);
}

} // namespace layout
