/*
 * Shows one button of a call window by feeding its picture to a render stream and answering the
 * module's placement calls with one rectangle per area. SetButton stores the values and picture,
 * which Start sends if the button was set before the stream existed. The setters and the draw
 * thread share state under two short locks, stream_lock_ for stream, rotation and picture, and
 * values_lock_ for the rest. They are taken one after the other, never nested, and neither is held
 * during a call to the module, the stream or the observer.
 */
#include "render/layout/button_render.h"

#include "render/geometry/button_placement.h"
#include "render/geometry/fit_to_aspect.h"
#include "render/layout/channel_render.h"
#include "render/layout/render_ids.h"

namespace webrtc {
namespace {

// The settings hold four pictures for each of the two drawn button types.
const voip2::Picture *ButtonPicture(const layout::WindowSettings &settings, int32_t type,
                                    int32_t index) {
  // SetButton passes states straight in, so the hiding state 5 arrives here and must give null
  // instead of reading past the four pictures.
  if (index < 0 || index > 3)
    return nullptr;
  if (type == 0)
    return &settings.group_a[index];
  if (type == 1)
    return &settings.group_b[index];
  return nullptr;
}

bool HasPixels(const voip2::Picture *picture) {
  // The cast comes before the product, so width * height * 4 is computed in size_t and not in 32
  // bits.
  return picture && picture->width > 0 && picture->height > 0 &&
         picture->rgba.size() >= static_cast<size_t>(picture->width) * picture->height * 4;
}

} // namespace

ButtonRender::ButtonRender(VideoRenderModule *module, ButtonRenderObserver *observer,
                           const layout::WindowSettings *settings)
    : module_(module), observer_(observer), settings_(settings), render_id_(NextRenderId()) {}

ButtonRender::~ButtonRender() { Stop(); }

bool ButtonRender::Start() {
  std::lock_guard<std::mutex> changing(changes_);
  if (started_)
    return true;
  // Called without stream_lock_: GetPlacement takes that lock on the draw thread, and a stream
  // change waits for that thread, so holding it here could deadlock.
  VideoRenderCallback *stream = module_->AddRenderStream(render_id_, this, "ButtonRender");
  if (!stream)
    return false;
  VideoFrame copy;
  {
    std::lock_guard<std::mutex> hold(stream_lock_);
    stream_ = stream;
    started_ = true;
    copy = picture_;
  }
  if (copy.length)
    stream->RenderFrame(copy);
  return true;
}

void ButtonRender::Stop() {
  std::lock_guard<std::mutex> changing(changes_);
  {
    std::lock_guard<std::mutex> hold(stream_lock_);
    if (!started_)
      return;
    stream_ = nullptr;
    started_ = false;
  }
  module_->DeleteRenderStream(render_id_);
}

void ButtonRender::SetButton(voip::ButtonType type, voip::ButtonPosition position, int32_t offset_x,
                             int32_t offset_y, int32_t state) {
  std::lock_guard<std::mutex> changing(changes_);
  {
    std::lock_guard<std::mutex> values(values_lock_);
    type_ = type;
    position_ = position;
    offset_x_ = offset_x;
    offset_y_ = offset_y;
    state_ = state;
    // SetVisible returns to this state. State 2, hidden and shown again, is 2; a button set with 4
    // or 5 comes back as 0.
    shown_state_ = state < kHidden ? state : 0;
  }
  // A hidden button still loads picture 0, because SetVisible changes the state alone and sends no
  // picture.
  const voip2::Picture *chosen = ButtonPicture(*settings_, type, state == kHidden ? 0 : state);
  if (!HasPixels(chosen))
    chosen = ButtonPicture(*settings_, type, 0);
  if (!HasPixels(chosen))
    return;
  VideoFrame copy;
  {
    std::lock_guard<std::mutex> hold(stream_lock_);
    PictureToFrame(*chosen, &picture_);
    copy = picture_;
  }
  {
    std::lock_guard<std::mutex> values(values_lock_);
    picture_width_ = copy.width;
    picture_height_ = copy.height;
  }
  // Start and Stop write stream_ under changes_, which is held here, so this read needs no
  // stream_lock_.
  if (stream_)
    stream_->RenderFrame(copy);
}

void ButtonRender::SetVisible(bool visible) {
  std::lock_guard<std::mutex> values(values_lock_);
  state_ = visible ? shown_state_ : kHidden;
}

void ButtonRender::SetRotation(int32_t kind) {
  std::lock_guard<std::mutex> hold(stream_lock_);
  rotation_ = kind == 1 ? 270 : kind == 2 ? 90 : kind == 3 ? 180 : 0;
}

bool ButtonRender::GetButton(uint32_t *picture_width, uint32_t *picture_height, int32_t *position,
                             int32_t *offset_x, int32_t *offset_y) const {
  std::lock_guard<std::mutex> values(values_lock_);
  *picture_width = picture_width_;
  *picture_height = picture_height_;
  *position = position_;
  *offset_x = offset_x_;
  *offset_y = offset_y_;
  return type_ != kNoButton && picture_width_ && picture_height_;
}

void ButtonRender::GetPlacement(uint32_t, const RenderViewInfo &view_info,
                                RenderPlacementList *entries) {
  int32_t rotation;
  {
    std::lock_guard<std::mutex> hold(stream_lock_);
    rotation = rotation_;
  }
  // Brings negative sums into 0 to 359 as well: -90 becomes 270, and 270 + 180 becomes 90.
  rotation = (((view_info.rotation + rotation) % 360) + 360) % 360;
  uint32_t picture_w = view_info.picture_width, picture_h = view_info.picture_height;
  if (rotation == 90 || rotation == 270)
    std::swap(picture_w, picture_h);
  const uint32_t view_w = view_info.view_width, view_h = view_info.view_height;
  if (!picture_w || !picture_h || !view_w || !view_h)
    return;
  int32_t type, state, position, offset_x, offset_y;
  {
    std::lock_guard<std::mutex> values(values_lock_);
    type = type_;
    state = state_;
    position = position_;
    offset_x = offset_x_;
    offset_y = offset_y_;
  }
  if (type == kNoButton || state == 4 || state == 5)
    return;
  RenderAreaList areas;
  if (!observer_->GetButtonAreas(voip::ButtonType(type), state, picture_w, picture_h,
                                 voip::ButtonPosition(position), offset_x, offset_y, &areas) ||
      areas.empty())
    return;
  // The list may already hold entries on arrival, so the second loop begins at the first one added
  // here.
  const size_t first = entries->size();
  for (const RenderArea &area : areas) {
    RenderPlacement entry;
    entry.rect = area.rect;
    entry.z = static_cast<uint32_t>(area.z);
    entry.rotation = rotation;
    entries->push_back(entry);
  }
  const float aspect = static_cast<float>(picture_w) / static_cast<float>(picture_h);
  // The first area that cannot be placed ends the loop; it and the later ones stay in the list
  // without draw being set here.
  for (size_t i = first; i < entries->size(); ++i) {
    RenderPlacement &entry = (*entries)[i];
    ViewRect rect;
    if (!PlaceButtonInArea(entry.rect, picture_w, picture_h, view_w, view_h,
                           static_cast<uint32_t>(position), offset_x, offset_y, 0, &rect))
      break;
    ViewRect crop{0, 1, 0, 1};
    FitToAspect(&rect, &crop, view_w, view_h, aspect, 0);
    // Written as a negated test so that a NaN coordinate is rejected too.
    if (!(rect.x1 > rect.x0 && rect.y1 > rect.y0 && crop.x1 > crop.x0 && crop.y1 > crop.y0))
      break;
    entry.rect = rect;
    entry.crop = crop;
    entry.draw = true;
  }
}

} // namespace webrtc
