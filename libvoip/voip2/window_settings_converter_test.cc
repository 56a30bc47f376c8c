#include "libvoip/voip2/window_settings_converter.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

// Handles are addresses inside this block; a loaded picture is 1 pixel wide and as high as the
// handle's offset, so each picture tells which handle it came from.
char handles[200];
void *Handle(int n) { return &handles[n]; }
int HandleOf(const Picture &picture) { return picture.height; }

bool LoadByOffset(void *bitmap, Picture *picture) {
  const int offset = static_cast<int>(static_cast<char *>(bitmap) - handles);
  if (offset == 199)
    return false; // a bitmap of a depth the loader does not take
  picture->width = 1;
  picture->height = offset;
  picture->rgba.assign(4u * static_cast<unsigned>(offset), 0xFF);
  return true;
}

TEST(WindowSettingsConverterTest, NullHandlesGiveEmptyPicturesAndTheDefaultOption) {
  WindowSettings settings;
  for (auto &group : settings.states)
    for (uint32_t &flags : group.flags)
      flags = 0xFFFFFFFF;
  int loads = 0;
  auto converted = ConvertWindowSettings(settings, [&](void *, Picture *) { return ++loads > 0; });
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(converted->record.option, kDefaultWindowOption);
  for (const auto &group : converted->states)
    for (const Picture &picture : group.pictures)
      EXPECT_TRUE(picture.rgba.empty());
  for (const auto &group : converted->record.states)
    for (uint32_t flags : group.flags)
      EXPECT_EQ(flags, 0xFFFFFFFEu);
  EXPECT_TRUE(converted->extra.rgba.empty());
}

TEST(WindowSettingsConverterTest, EveryHandleIsLoadedInItsPlace) {
  WindowSettings settings;
  settings.option = 7;
  int next = 1;
  for (auto &group : settings.states) {
    group.value = next * 10;
    for (void *&bitmap : group.bitmaps)
      bitmap = Handle(next++);
    group.flags[0] = 6;
    group.flags[7] = 9;
  }
  for (void *&bitmap : settings.group_a_bitmaps)
    bitmap = Handle(next++);
  for (void *&bitmap : settings.group_b_bitmaps)
    bitmap = Handle(next++);
  settings.extra_bitmap = Handle(next++);
  settings.states[3].bitmaps[2] = Handle(199);
  settings.group_b_bitmaps[1] = nullptr;

  auto converted = ConvertWindowSettings(settings, LoadByOffset);
  EXPECT_EQ(converted->record.option, 7);
  int expected = 1;
  for (size_t g = 0; g < 7; ++g) {
    EXPECT_EQ(converted->states[g].value, settings.states[g].value) << "group " << g;
    EXPECT_EQ(converted->record.states[g].flags[0], 6u) << "group " << g;
    EXPECT_EQ(converted->record.states[g].flags[7], 8u) << "group " << g;
    for (size_t i = 0; i < 15; ++i, ++expected) {
      const Picture &picture = converted->states[g].pictures[i];
      if (g == 3 && i == 2)
        EXPECT_TRUE(picture.rgba.empty()) << "a bitmap that fails to load";
      else
        EXPECT_EQ(HandleOf(picture), expected) << "group " << g << " picture " << i;
    }
  }
  for (const Picture &picture : converted->group_a)
    EXPECT_EQ(HandleOf(picture), expected++);
  EXPECT_EQ(HandleOf(converted->group_b[0]), expected++);
  EXPECT_TRUE(converted->group_b[1].rgba.empty());
  ++expected;
  EXPECT_EQ(HandleOf(converted->group_b[2]), expected++);
  EXPECT_EQ(HandleOf(converted->group_b[3]), expected++);
  EXPECT_EQ(HandleOf(converted->extra), expected);
}

TEST(WindowSettingsConverterTest, PicturesBecomeFramesOnlyWhenTheirPixelsFillTheirSize) {
  const struct {
    const char *name;
    int width;
    int height;
    size_t bytes;
    bool kept;
  } cases[] = {
      {"a whole picture", 3, 2, 24, true},   {"more bytes than needed", 3, 2, 28, true},
      {"one byte short", 3, 2, 23, false},   {"zero width", 0, 2, 24, false},
      {"negative height", 3, -2, 24, false}, {"huge size", 0x40000000, 0x40000000, 24, false},
  };
  for (const auto &c : cases) {
    Picture picture;
    picture.width = c.width;
    picture.height = c.height;
    picture.rgba.assign(c.bytes, 7);
    const webrtc::VideoFrame frame = PictureFrame(&picture);
    EXPECT_EQ(!frame.empty(), c.kept) << c.name;
    if (c.kept) {
      EXPECT_EQ(frame.width, static_cast<uint32_t>(c.width)) << c.name;
      EXPECT_EQ(frame.height, static_cast<uint32_t>(c.height)) << c.name;
      EXPECT_EQ(std::vector<uint8_t>(frame.buffer, frame.buffer + frame.length), picture.rgba)
          << c.name;
    } else {
      EXPECT_EQ(frame.width, 0u) << c.name;
    }
  }
  EXPECT_TRUE(PictureFrame(nullptr).empty());
}

} // namespace
} // namespace voip2
