#include "libvoip/voip2/window_settings_converter.h"

namespace voip2 {
namespace {

void LoadAll(void *const *bitmaps, Picture *pictures, size_t count,
             const std::function<bool(void *, Picture *)> &load) {
  for (size_t i = 0; i < count; ++i) {
    if (!bitmaps[i] || !load || !load(bitmaps[i], &pictures[i]))
      pictures[i] = Picture();
  }
}

} // namespace

std::unique_ptr<layout::WindowSettings>
ConvertWindowSettings(const WindowSettings &settings,
                      const std::function<bool(void *bitmap, Picture *picture)> &load) {
  auto converted = std::make_unique<layout::WindowSettings>();
  converted->record = settings;
  if (converted->record.option == 0)
    converted->record.option = kDefaultWindowOption;
  for (size_t group = 0; group < layout::WindowSettings::kStateGroups; ++group) {
    WindowSettings::StateGroup &record = converted->record.states[group];
    for (uint32_t &flags : record.flags)
      flags &= ~1u;
    layout::WindowSettings::StateGroup &target = converted->states[group];
    target.value = record.value;
    LoadAll(record.bitmaps, target.pictures, layout::WindowSettings::kGroupPictures, load);
  }
  LoadAll(settings.group_a_bitmaps, converted->group_a, 4, load);
  LoadAll(settings.group_b_bitmaps, converted->group_b, 4, load);
  LoadAll(&settings.extra_bitmap, &converted->extra, 1, load);
  return converted;
}

webrtc::VideoFrame PictureFrame(const Picture *picture) {
  webrtc::VideoFrame frame;
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->rgba.size() / 4 / static_cast<size_t>(picture->width) <
          static_cast<size_t>(picture->height))
    return frame;
  if (frame.CopyBuffer(static_cast<uint32_t>(picture->rgba.size()), picture->rgba.data()) != 0)
    return frame;
  frame.width = static_cast<uint32_t>(picture->width);
  frame.height = static_cast<uint32_t>(picture->height);
  return frame;
}

} // namespace voip2
