/*
 * Runs one tile of a call window as a main video stream plus up to eight item streams for avatars,
 * status picture and glow. Setters change the tile's state and its streams; the module then calls
 * GetPlacement for each stream to learn whether and where to draw it, and GetImage to have a
 * fading picture's alpha scaled. Locks nest in the order streams_change_, lock_, then delivery_ or
 * fades_lock_. Streams are added and deleted under streams_change_ but without lock_, since
 * GetPlacement needs lock_ while the module draws.
 */
#include "render/layout/channel_render.h"

#include <algorithm>
#include <utility>

#include "base/tick_time.h"
#include "render/geometry/fit_to_aspect.h"
#include "render/layout/render_ids.h"
#include "video/coding/round_mask.h"

namespace webrtc {
namespace {

// An item is drawn while its mask_bit is in the tile's mask; z_step is added to the tile's base z,
// so with a base of 100 the status picture gets 102 and the main picture 107.
struct ItemInfo {
  uint32_t mask_bit;
  uint32_t z_step;
};

// Items 0 to 7, then the main picture.
constexpr ItemInfo kItemInfo[ChannelRender::kItems] = {
    {kMaskAvatar0, 3}, {kMaskAvatar1, 3}, {kMaskAvatar2, 1},  {kMaskAvatar3, 4},
    {kMaskStatus, 2},  {kMaskGlow, 9},    {kMaskAvatar4, 11}, {kMaskAvatar5, 4}};
constexpr ItemInfo kMainInfo = {kMaskVideo, 7};

// Cut to 32 bits, which wraps after about 49 days; unsigned subtraction of two such times still
// gives the right distance across the wrap.
uint32_t Now() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

// Kind 2 and unknown kinds share item 2. Items 4 and 5, status and glow, cannot be reached by a
// kind.
int ItemOfKind(int32_t kind) {
  switch (kind) {
  case 0:
    return 0;
  case 1:
    return 1;
  case 3:
    return 3;
  case 4:
    return 6;
  case 5:
    return 7;
  default:
    return 2;
  }
}

bool Proper(const ViewRect &r) { return r.x1 > r.x0 && r.y1 > r.y0; }

// A picture of `width` x `height` pixels inside `tile` at the given vertical end, centred
// horizontally and shrunk to the tile's width keeping its aspect.
ViewRect PictureBand(const ViewRect &tile, uint32_t width, uint32_t height, uint32_t view_width,
                     uint32_t view_height, bool bottom) {
  // Tile edges are fractions of the view, so the fitting is done in pixels and turned back into
  // fractions below. A 200 x 100 picture in a tile of 100 x 80 pixels becomes 100 x 50; a smaller
  // picture is never enlarged.
  const float tile_w = tile.Width() * view_width, tile_h = tile.Height() * view_height;
  float w = static_cast<float>(width), h = static_cast<float>(height);
  if (w > tile_w) {
    h = h * tile_w / w;
    w = tile_w;
  }
  if (h > tile_h) {
    w = w * tile_h / h;
    h = tile_h;
  }
  ViewRect r;
  r.x0 = tile.CentreX() - w / view_width * 0.5f;
  r.x1 = tile.CentreX() + w / view_width * 0.5f;
  r.y0 = bottom ? tile.y1 - h / view_height : tile.y0;
  r.y1 = bottom ? tile.y1 : tile.y0 + h / view_height;
  return r;
}

// The small tolerance keeps float rounding from counting as a crop.
bool CropsPicture(const ViewRect &crop) {
  constexpr float kEdge = 0.00001f;
  return crop.x0 > kEdge || crop.y0 > kEdge || crop.x1 < 1 - kEdge || crop.y1 < 1 - kEdge;
}

} // namespace

// On a bad size, too few bytes or a failed copy the frame is left empty, with length 0, which
// callers test instead of a return value. Bytes beyond width * height * 4 are ignored.
void PictureToFrame(const voip2::Picture &picture, VideoFrame *frame) {
  const size_t bytes = static_cast<size_t>(picture.width) * picture.height * 4;
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() < bytes ||
      frame->CopyBuffer(static_cast<uint32_t>(bytes), picture.rgba.data()) != 0) {
    frame->SetLength(0);
    frame->width = frame->height = 0;
    return;
  }
  frame->width = static_cast<uint32_t>(picture.width);
  frame->height = static_cast<uint32_t>(picture.height);
  frame->video_type = kVideoARGB;
}

ChannelRender::ChannelRender(VideoRenderModule *module, const std::string &name,
                             const layout::WindowSettings *settings,
                             ChannelRenderObserver *observer)
    : module_(module), name_(name), settings_(settings), observer_(observer),
      render_id_(NextRenderId()) {
  // Each item has its own id, by which ItemOf tells which picture a module call is about.
  for (uint32_t &id : item_ids_)
    id = NextRenderId();
}

ChannelRender::~ChannelRender() { Stop(); }

bool ChannelRender::Start() {
  std::lock_guard<std::mutex> changing(streams_change_);
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (started_)
      return true;
  }
  VideoRenderCallback *stream = module_->AddRenderStream(render_id_, this, name_);
  // Both locks are needed to write video_stream_, because DeliverFrame reads it under delivery_
  // alone.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  std::lock_guard<std::mutex> delivering(delivery_);
  video_stream_ = stream;
  started_ = stream != nullptr;
  return started_;
}

void ChannelRender::Stop() {
  std::lock_guard<std::mutex> changing(streams_change_);
  std::array<bool, kItems> had{};
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!started_)
      return;
    // DeliverFrame holds delivery_ throughout RenderFrame, so this waits for a frame on its way
    // before the stream is deleted below.
    std::lock_guard<std::mutex> delivering(delivery_);
    for (int i = 0; i < kItems; ++i) {
      // The pointers are cleared first and the streams deleted after lock_ is released; had
      // remembers which ones exist.
      had[i] = items_[i] != nullptr;
      items_[i] = nullptr;
    }
    video_stream_ = nullptr;
    started_ = false;
  }
  for (int i = 0; i < kItems; ++i) {
    if (had[i])
      module_->DeleteRenderStream(item_ids_[i]);
  }
  module_->DeleteRenderStream(render_id_);
}

void ChannelRender::DeliverFrame(const VideoFrame &frame) {
  {
    std::lock_guard<std::mutex> delivering(delivery_);
    if (video_stream_) {
      VideoFrame copy(frame);
      video_stream_->RenderFrame(copy);
    }
  }
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The observer hears of the first frame, not of later ones, until SetState clears frame_seen_.
  // The preview tile is never reported.
  if (!frame_seen_ && state_ < 8 && flag_b_) {
    frame_seen_ = true;
    if (name_ != "@preview")
      observer_->OnChannelVideo(name_, true);
  }
}

// The caller must hold streams_change_: it keeps items_[item] unchanged while lock_ is released
// around AddRenderStream. The stream is made with the first picture and reused afterwards; before
// Start the picture is dropped.
void ChannelRender::ShowItem(int item, const std::string &suffix, VideoFrame *picture) {
  VideoRenderCallback *stream;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!started_)
      return;
    stream = items_[item];
  }
  if (!stream) {
    stream = module_->AddRenderStream(item_ids_[item], this, name_ + suffix);
    if (!stream)
      return;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    items_[item] = stream;
  }
  stream->RenderFrame(*picture);
}

// The caller holds streams_change_. Clearing the pointer first also makes the mask stop counting
// on avatar 1 when that item goes.
void ChannelRender::HideItem(int item) {
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!items_[item])
      return;
    items_[item] = nullptr;
  }
  module_->DeleteRenderStream(item_ids_[item]);
}

void ChannelRender::UpdateStatusPicture() {
  int index;
  int32_t theme;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    index = StatusPictureIndex(state_, flag_a_, flag_b_);
    theme = theme_;
  }
  VideoFrame picture;
  // An index of -1 leaves the picture empty, and so does a picture the settings lack; both hide
  // the item.
  if (index >= 0)
    PictureToFrame(settings_->states[theme].pictures[index], &picture);
  if (picture.length != 0)
    ShowItem(kStatusItem, " Status", &picture);
  else
    HideItem(kStatusItem);
}

void ChannelRender::SetState(uint32_t state, bool flag_a, bool flag_b, bool flag_c) {
  std::lock_guard<std::mutex> changing(streams_change_);
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // A pulse waiting to play or playing is dropped on leaving state 7.
    if (state != 7)
      pulse_pending_ = false;
    state_ = state;
    flag_a_ = flag_a;
    flag_b_ = flag_b;
    flag_c_ = flag_c;
    // Video counts as seen only with both flags set and a state up to 7; otherwise the next
    // accepted frame has to report it anew. The observer is called with streams_change_ held,
    // which is not recursive, so it must not call back into SetState, SetAvatar or Stop.
    if ((!flag_b || !flag_c || state > 7) && frame_seen_) {
      frame_seen_ = false;
      if (name_ != "@preview")
        observer_->OnChannelVideo(name_, false);
    }
  }
  UpdateStatusPicture();
}

void ChannelRender::SetTheme(int32_t theme) {
  // theme_ indexes the settings' state groups without another check, so an index out of range is
  // ignored here.
  if (theme < 0 || theme >= static_cast<int32_t>(layout::WindowSettings::kStateGroups))
    return;
  std::lock_guard<std::mutex> changing(streams_change_);
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    theme_ = theme;
  }
  UpdateStatusPicture();
}

void ChannelRender::SetAvatar(const VideoFrame &picture, int32_t kind) {
  std::lock_guard<std::mutex> changing(streams_change_);
  VideoFrame copy(picture);
  ShowItem(ItemOfKind(kind), " Avatar", &copy);
}

void ChannelRender::SetGlow(const uint8_t colour[4], uint32_t size, double softness) {
  std::lock_guard<std::mutex> changing(streams_change_);
  if (size == 0 || size > kMaxGlowSize) {
    HideItem(kGlowItem);
    return;
  }
  // The glow is a square of twice the radius: size 10 gives 20 x 20 pixels, 1600 bytes. It is
  // filled with the colour first and then cut round by the mask.
  const uint32_t side = 2 * size;
  std::vector<uint8_t> pixels(size_t{side} * side * 4);
  for (size_t i = 0; i < pixels.size(); i += 4)
    std::copy(colour, colour + 4, pixels.begin() + static_cast<std::ptrdiff_t>(i));
  // A soft band of one pixel: the inner radius is one less than the glow's.
  if (!ApplyRoundMask(pixels.data(), static_cast<int>(side), static_cast<int>(side),
                      static_cast<int>(size), 1, softness))
    return;
  VideoFrame picture(kVideoARGB);
  if (picture.CopyBuffer(static_cast<uint32_t>(pixels.size()), pixels.data()) != 0)
    return;
  picture.width = picture.height = side;
  ShowItem(kGlowItem, " GlowRender", &picture);
}

void ChannelRender::SetRotation(int32_t kind) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  rotation_ = kind == 1 ? 270 : kind == 2 ? 90 : kind == 3 ? 180 : 0;
}

void ChannelRender::ClearAvatars() {
  std::lock_guard<std::mutex> changing(streams_change_);
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // From state 8 on the mask forces avatar 0 on, so the avatars are kept.
    if (state_ >= 8)
      return;
  }
  // Items 4 and 5 are left out: status and glow are not avatars.
  for (int item : {0, 1, 2, 3, 6, 7})
    HideItem(item);
}

void ChannelRender::GetFlags(bool *flag_c, bool *connected) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  *flag_c = flag_c_;
  *connected = state_ < 8;
}

// A fade already running for this kind is turned round from its present alpha, so the picture does
// not jump: one faded out to 100 climbs from 100 to 255. A new one starts at 0. The flags make
// ChannelMask show the item although its base mask may lack it.
void ChannelRender::FadeIn(int32_t kind, uint32_t duration) {
  std::lock_guard<std::mutex> hold(fades_lock_);
  auto inserted = fades_.emplace(kind, Fade());
  Fade &fade = inserted.first->second;
  if (inserted.second)
    fade.alpha = 0;
  fade.start = fade.alpha;
  fade.target = 255;
  fade.start_time = Now();
  fade.duration = duration;
  if (kind == 5)
    fade5_ = true;
  else if (kind == 0)
    fade0_ = true;
  else if (kind == 2)
    fade2_ = true;
}

// Leaves the fade flags alone: the item has to stay in the mask until GetImage sees the fade reach
// 0.
void ChannelRender::FadeOut(int32_t kind, uint32_t duration) {
  std::lock_guard<std::mutex> hold(fades_lock_);
  auto inserted = fades_.emplace(kind, Fade());
  Fade &fade = inserted.first->second;
  if (inserted.second)
    fade.alpha = 255;
  fade.start = fade.alpha;
  fade.target = 0;
  fade.start_time = Now();
  fade.duration = duration;
}

// Gives -1 for the main picture and kItems for an id that is not this tile's. It needs no lock, as
// the ids do not change after construction.
int ChannelRender::ItemOf(uint32_t render_id) const {
  if (render_id == render_id_)
    return -1;
  for (int i = 0; i < kItems; ++i) {
    if (item_ids_[i] == render_id)
      return i;
  }
  return kItems;
}

// The caller holds lock_, and fades_lock_ is taken inside it; taking them the other way round
// elsewhere could deadlock.
ChannelMaskInput ChannelRender::MaskInputLocked() const {
  ChannelMaskInput in;
  in.name = name_;
  in.flag_b = flag_b_;
  in.flag_c = flag_c_;
  in.frame_seen = frame_seen_;
  in.state = state_;
  in.has_avatar1 = items_[1] != nullptr;
  std::lock_guard<std::mutex> fades(fades_lock_);
  in.fade0 = fade0_;
  in.fade2 = fade2_;
  in.fade5 = fade5_;
  return in;
}

void ChannelRender::GetPlacement(uint32_t render_id, const RenderViewInfo &view_info,
                                 RenderPlacementList *entries) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const int item = ItemOf(render_id);
  if (item == kItems)
    return;
  // Added before the checks, so a picture that is not to be drawn still gets an entry, without
  // draw being set here.
  entries->push_back(RenderPlacement());
  RenderPlacement &entry = entries->back();
  const bool main = item == -1;
  const ItemInfo info_of = main ? kMainInfo : kItemInfo[item];

  int32_t rotation = view_info.rotation;
  // The glow and the preview's main picture follow the view's rotation but not the tile's own.
  if (item != kGlowItem && !(main && name_ == "@preview"))
    rotation += rotation_;
  rotation = ((rotation % 360) + 360) % 360;
  entry.rotation = rotation;
  uint32_t picture_w = view_info.picture_width, picture_h = view_info.picture_height;
  if (rotation == 90 || rotation == 270)
    std::swap(picture_w, picture_h);
  const uint32_t view_w = view_info.view_width, view_h = view_info.view_height;
  if (!picture_w || !picture_h || !view_w || !view_h)
    return;
  const float aspect = static_cast<float>(picture_w) / static_cast<float>(picture_h);

  uint32_t mask = ChannelMask(MaskInputLocked());
  if (!(mask & info_of.mask_bit))
    return;

  video_shown_ = (mask & kMaskVideo) != 0;
  bool sizes_changed = view_w != view_width_ || view_h != view_height_;
  // The reported frame size is the main picture's while video is in the mask, otherwise that of
  // avatar 0 or 1. The other items do not touch it.
  if ((main && video_shown_) || ((item == 0 || item == 1) && !video_shown_)) {
    sizes_changed |= picture_w != frame_width_ || picture_h != frame_height_;
    frame_width_ = picture_w;
    frame_height_ = picture_h;
  }
  view_width_ = view_w;
  view_height_ = view_h;
  // Reported before the placement is asked for, so the observer already knows the new sizes when
  // it answers.
  if (sizes_changed)
    observer_->OnChannelSize(name_, view_w, view_h, frame_width_, frame_height_, video_shown_);

  ChannelPlacement place;
  bool floating = false;
  float zoom = -1;
  if (!observer_->GetChannelPlacement(name_, &place, &floating, &zoom))
    return;
  const bool shows_video = place.hidden && frame_seen_ && name_ != "@preview";
  const std::pair<bool, uint32_t> allowed[] = {{place.inset_allowed, kMaskInset},
                                               {place.avatar0_allowed, kMaskAvatar0},
                                               {place.avatar5_allowed, kMaskAvatar5},
                                               {place.avatar4_allowed, kMaskAvatar4}};
  // A refused bit leaves the mask, and the item owning it ends here. The inset bit belongs to no
  // item; its removal shows in what OnChannelDrawn reports.
  for (const auto &rule : allowed) {
    if (!rule.first) {
      mask &= ~rule.second;
      if (info_of.mask_bit == rule.second)
        return;
    }
  }
  if (!place.items_allowed && (item == 0 || item == 1 || item == 2 || item == 4 || item == 6))
    return;
  if (floating && (item == 2 || item == 3 || item == 4))
    return;

  entry.z = static_cast<uint32_t>(place.base_z) + info_of.z_step;
  const bool dimmed = (mask & kMaskDimmed) != 0;
  // Going from dimmed to not dimmed arms one pulse, whose clock starts when an avatar is next
  // drawn.
  if (dimmed_ && !dimmed) {
    pulse_pending_ = true;
    pulse_started_ = false;
  }
  dimmed_ = dimmed;

  ViewRect rect = place.rect;
  ViewRect crop{0, 1, 0, 1};
  switch (item) {
  case -1:
    // With zoom left at -1 the whole picture fills the tile, without fitting its aspect.
    if (zoom != -1)
      FitToAspect(&rect, &crop, view_w, view_h, aspect, zoom);
    break;
  case 0:
  case 1: {
    // The avatar in the middle half of the tile, whole.
    const float hx = rect.Width() * 0.25f, hy = rect.Height() * 0.25f;
    rect = {rect.x0 + hx, rect.x1 - hx, rect.y0 + hy, rect.y1 - hy};
    FitToAspect(&rect, &crop, view_w, view_h, aspect, 0);
    break;
  }
  case 2:
  case kStatusItem:
    // Items 2 and 3 share the band at the tile's top: 2 is drawn while shows_video is false, 3
    // while it is true.
    if (item == 2 && shows_video)
      return;
    rect = PictureBand(rect, picture_w, picture_h, view_w, view_h, item == kStatusItem);
    FitToAspect(&rect, &crop, view_w, view_h, aspect, 1);
    // These two are shown whole or not at all.
    if (CropsPicture(crop))
      return;
    break;
  case 3:
    if (!shows_video)
      return;
    rect = PictureBand(rect, picture_w, picture_h, view_w, view_h, false);
    FitToAspect(&rect, &crop, view_w, view_h, aspect, 1);
    break;
  case kGlowItem: {
    const float glow = 2.f * static_cast<float>(settings_->record.glow_size);
    // The smaller fraction wins: a glow_size of 10 in a view of 400 x 200 gives 20/200 = 0.1 and
    // 20/400 = 0.05, so half is 0.025. The tile's own width and height cap it.
    const float half = std::min({glow / static_cast<float>(view_h), glow / static_cast<float>(view_w),
                                 rect.Height(), rect.Width()}) *
                       0.5f;
    rect = {rect.CentreX() - half, rect.CentreX() + half, rect.CentreY() - half,
            rect.CentreY() + half};
    FitToAspect(&rect, &crop, view_w, view_h, aspect, 0);
    break;
  }
  case 6:
    FitToAspect(&rect, &crop, view_w, view_h, aspect, 1);
    break;
  // Item 7 takes the tile's whole rectangle, uncropped.
  default:
    break;
  }
  if (!Proper(rect) || !Proper(crop))
    return;
  if ((item == 0 || item == 1) && !dimmed_)
    rect = PulsedLocked(rect);
  entry.rect = rect;
  entry.crop = crop;
  entry.extra = place.extra;
  entry.draw = true;
  observer_->OnChannelDrawn(name_, ChannelDrawn{dimmed_, (mask & kMaskInset) != 0});
}

// Scales the rectangle about its centre by the pulse table's entry for the elapsed time; an entry
// of 1 leaves it as it is. At 50 entries a second, 25 entries would last 500 ms. After the last
// entry both flags are cleared, so the pulse plays once per arming.
ViewRect ChannelRender::PulsedLocked(const ViewRect &rect) {
  const std::vector<float> &table = settings_->record.avatar_pulse;
  if (table.empty() || !pulse_pending_)
    return rect;
  const uint32_t now = Now();
  if (!pulse_started_) {
    pulse_started_ = true;
    pulse_start_ = now;
  }
  const uint64_t elapsed = now - pulse_start_;
  if (elapsed >= uint64_t{table.size()} * 1000 / kPulseEntriesPerSecond) {
    pulse_pending_ = pulse_started_ = false;
    return rect;
  }
  const float scale = table[(elapsed * kPulseEntriesPerSecond / 1000) % table.size()];
  const float hx = rect.Width() * 0.5f * scale, hy = rect.Height() * 0.5f * scale;
  return {rect.CentreX() - hx, rect.CentreX() + hx, rect.CentreY() - hy, rect.CentreY() + hy};
}

// Scales the alpha of items 0, 2 and 7 while they fade. Each return of false comes before out is
// written.
bool ChannelRender::GetImage(uint32_t render_id, const VideoFrame &picture, VideoFrame *out,
                             bool *changed) {
  const int item = ItemOf(render_id);
  const int32_t kind = item == 0 ? 0 : item == 2 ? 2 : item == 7 ? 5 : -1;
  if (kind < 0 || picture.video_type != kVideoARGB || picture.length == 0)
    return false;
  uint32_t base_mask;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    base_mask = ChannelBaseMask(MaskInputLocked());
  }
  // An item the base mask shows anyway is drawn at its full alpha, not faded.
  if (base_mask & kItemInfo[item].mask_bit)
    return false;
  std::lock_guard<std::mutex> hold(fades_lock_);
  auto it = fades_.find(kind);
  if (it == fades_.end())
    return false;
  Fade &fade = it->second;
  const uint32_t elapsed = Now() - fade.start_time;
  int32_t alpha;
  // Copied because the fade may be erased below, after which the reference is dead.
  const int32_t start = fade.start, target = fade.target;
  // From 0 to 255 over 200 ms, 50 ms in gives 255 * 50 / 200 = 63. A duration of 0 goes to the
  // other branch and is never divided by.
  if (elapsed < fade.duration) {
    alpha = start +
            (target - start) * static_cast<int32_t>(elapsed) / static_cast<int32_t>(fade.duration);
  } else {
    alpha = target;
    // A finished fade out clears its flag, so the mask drops the item. A finished fade in keeps
    // the flag, and the item stays.
    if (target == 0) {
      if (kind == 0)
        fade0_ = false;
      else if (kind == 2)
        fade2_ = false;
      else
        fade5_ = false;
    }
    fades_.erase(it);
  }
  // With equal ends the alpha does not move, so the picture is made again only if *changed came in
  // false.
  if (start == target && *changed)
    return false;
  alpha = std::clamp(alpha, 0, 255);
  out->CopyFrame(picture);
  // Kept as the pictures were always made: 255 gives 254.
  for (uint32_t i = 3; i < out->length; i += 4)
    out->buffer[i] = static_cast<uint8_t>(out->buffer[i] * alpha / 256);
  // Remembers where a running fade stands for a later reversal. The test matters because indexing
  // would bring back a fade just erased.
  if (fades_.count(kind))
    fades_[kind].alpha = alpha;
  *changed = true;
  return true;
}

} // namespace webrtc
