#include "render/layout/channel_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_clock.h"
#include "testing/fake_render_module.h"

namespace webrtc {
namespace {

// A window that places every tile over the whole view and records what the channel reports.
class WholeWindow : public ChannelRenderObserver {
public:
  void OnChannelSize(const std::string &, uint32_t, uint32_t, uint32_t, uint32_t, bool) override {}
  bool GetChannelPlacement(const std::string &, ChannelPlacement *info, bool *floating,
                           float *zoom) override {
    info->rect = {0, 1, 0, 1};
    info->base_z = 100;
    *floating = false;
    *zoom = 1;
    return true;
  }
  void OnChannelVideo(const std::string &name, bool present) override {
    events.push_back(name + (present ? " on" : " off"));
  }
  void OnChannelDrawn(const std::string &, const ChannelDrawn &) override {}
  std::vector<std::string> events;
};

VideoFrame Rgba(uint32_t width, uint32_t height, uint8_t alpha) {
  VideoFrame frame(kVideoARGB);
  std::vector<uint8_t> bytes(width * height * 4, 0x40);
  for (size_t i = 3; i < bytes.size(); i += 4)
    bytes[i] = alpha;
  frame.CopyBuffer(static_cast<uint32_t>(bytes.size()), bytes.data());
  frame.width = width;
  frame.height = height;
  return frame;
}

class ChannelRenderTest : public testing::Test {
protected:
  ChannelRenderTest() {
    // Each status picture of theme 0 is as wide as its index plus one.
    for (int i = 0; i < 14; ++i) {
      voip2::Picture &picture = settings_.states[0].pictures[i];
      picture.width = i + 1;
      picture.height = 1;
      picture.rgba.assign((i + 1) * 4, 0xFF);
    }
  }

  FakeStream *Stream(const std::string &name) {
    for (auto &stream : module_.streams) {
      if (stream.second->name == name)
        return stream.second.get();
    }
    return nullptr;
  }

  talk_base::ScopedFakeClock clock_;
  FakeRenderModule module_;
  WholeWindow window_;
  layout::WindowSettings settings_;
};

TEST_F(ChannelRenderTest, StatusPictureFollowsTheState) {
  struct Case {
    uint32_t state;
    bool a, b;
    uint32_t width; // 0: no status stream
  } cases[] = {{0, false, false, 1},  {3, false, false, 4},   {4, false, false, 0},
               {5, false, false, 5},  {6, false, false, 6},   {7, false, true, 7},
               {7, true, false, 9},   {7, false, false, 8},   {8, false, false, 10},
               {9, false, false, 11}, {11, false, false, 13}, {12, false, false, 14},
               {99, false, false, 0}};
  ChannelRender channel(&module_, "alice", &settings_, &window_);
  ASSERT_TRUE(channel.Start());
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.a << " " << c.b);
    channel.SetState(c.state, c.a, c.b, true);
    FakeStream *status = Stream("alice Status");
    if (c.width == 0) {
      EXPECT_EQ(status, nullptr);
    } else {
      ASSERT_NE(status, nullptr);
      EXPECT_EQ(status->sink.picture.width, c.width);
    }
  }
  channel.Stop();
  EXPECT_TRUE(module_.streams.empty());
}

// The self-view's own picture ignores the channel's turn; the avatars take it; the view's turn
// counts for all.
TEST_F(ChannelRenderTest, RotationOfTheMainPictureAndTheItems) {
  struct Case {
    const char *name;
    bool frames; // with frames the main picture shows, without them the avatars
    int item;    // -1 the main picture
    int32_t kind;
    int32_t view_rotation;
    int32_t rotation;
  } cases[] = {{"alice", true, -1, 1, 0, 270},     {"alice", true, -1, 1, 90, 0},
               {"@preview", true, -1, 1, 0, 0},    {"@preview", true, -1, 1, 90, 90},
               {"alice", false, 6, 2, 0, 90},      {"@preview", false, 6, 2, 0, 90},
               {"@preview", false, 6, 3, 270, 90}, {"alice", false, 6, 7, 180, 180}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " item " << c.item << " kind " << c.kind);
    ChannelRender channel(&module_, c.name, &settings_, &window_);
    ASSERT_TRUE(channel.Start());
    channel.SetState(7, false, true, true);
    if (c.frames)
      channel.DeliverFrame(Rgba(4, 3, 255));
    channel.SetAvatar(Rgba(4, 4, 255), 4);
    channel.SetRotation(c.kind);
    RenderViewInfo info{640, 480, 320, 240, c.view_rotation};
    RenderPlacementList entries;
    channel.GetPlacement(c.item < 0 ? channel.render_id() : channel.item_id(c.item), info,
                         &entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].draw);
    EXPECT_EQ(entries[0].rotation, c.rotation);
  }
}

TEST_F(ChannelRenderTest, VideoReportedOnceWhenFramesComeAndWhenTheyStop) {
  ChannelRender peer(&module_, "alice", &settings_, &window_);
  ChannelRender self(&module_, "@preview", &settings_, &window_);
  for (ChannelRender *channel : {&peer, &self}) {
    ASSERT_TRUE(channel->Start());
    channel->DeliverFrame(Rgba(2, 2, 255)); // state 8: no video yet
    channel->SetState(6, false, true, true);
    channel->DeliverFrame(Rgba(2, 2, 255));
    channel->DeliverFrame(Rgba(2, 2, 255));
    channel->SetState(9, false, true, true);
  }
  EXPECT_EQ(window_.events, (std::vector<std::string>{"alice on", "alice off"}));
}

// A faded-in avatar over the video: its alpha goes from 0 to full over the fade, and full is
// 255 * 255 / 256.
TEST_F(ChannelRenderTest, FadeScalesTheAlphaOfAnAvatarShownByItsFade) {
  ChannelRender channel(&module_, "alice", &settings_, &window_);
  ASSERT_TRUE(channel.Start());
  channel.SetState(7, false, true, true);
  channel.DeliverFrame(Rgba(2, 2, 255)); // mask 0x91: avatar 0 is not shown by itself
  channel.FadeIn(0, 100);
  const VideoFrame avatar = Rgba(2, 2, 255);
  struct Step {
    int64_t advance;
    uint8_t alpha;
  } steps[] = {{0, 0}, {50, 127 * 255 / 256}, {50, 254}};
  for (const Step &step : steps) {
    clock_.AdvanceTimeMillis(step.advance);
    VideoFrame out;
    bool changed = false;
    ASSERT_TRUE(channel.GetImage(channel.item_id(0), avatar, &out, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(out.buffer[3], step.alpha);
    EXPECT_EQ(out.buffer[0], 0x40);
  }
  // The fade is over; avatar 0 stays shown by the fade's flag and is drawn unchanged.
  VideoFrame out;
  bool changed = false;
  EXPECT_FALSE(channel.GetImage(channel.item_id(0), avatar, &out, &changed));
}

// The glow is a square of side 2 x size in its colour, corners cut away, drawn centred on the tile
// as a square whose side is the glow's side over the view's longer side; size 0 (or one past the
// limit) removes it.
TEST_F(ChannelRenderTest, GlowPictureAndPlace) {
  settings_.record.glow_size = 8;
  ChannelRender channel(&module_, "alice", &settings_, &window_);
  ASSERT_TRUE(channel.Start());
  channel.SetState(7, false, true, true); // no frames yet: mask 0x1FA shows the glow
  const uint8_t colour[4] = {10, 20, 30, 200};
  channel.SetGlow(colour, 8, 0.5);
  FakeStream *glow = Stream("alice GlowRender");
  ASSERT_NE(glow, nullptr);
  const VideoFrame &picture = glow->sink.picture;
  ASSERT_EQ(picture.width, 16u);
  ASSERT_EQ(picture.height, 16u);
  const uint8_t *middle = picture.buffer + (8 * 16 + 8) * 4;
  EXPECT_EQ(std::vector<uint8_t>(middle, middle + 4), std::vector<uint8_t>(colour, colour + 4));
  EXPECT_EQ(picture.buffer[3], 0); // the corner is outside the radius
  EXPECT_EQ(picture.buffer[(15 * 16 + 15) * 4 + 3], 0);

  RenderViewInfo info{640, 480, 16, 16, 0};
  RenderPlacementList entries;
  channel.GetPlacement(channel.item_id(ChannelRender::kGlowItem), info, &entries);
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_TRUE(entries[0].draw);
  EXPECT_NEAR(entries[0].rect.Width() * 640, 12, 1e-3); // 16 / 640 of the height
  EXPECT_NEAR(entries[0].rect.Height() * 480, 12, 1e-3);
  EXPECT_NEAR(entries[0].rect.CentreX(), 0.5f, 1e-6);
  EXPECT_EQ(entries[0].z, 109u);

  for (uint32_t size : {0u, ChannelRender::kMaxGlowSize + 1}) {
    channel.SetGlow(colour, 8, 0.5);
    ASSERT_NE(Stream("alice GlowRender"), nullptr);
    channel.SetGlow(colour, size, 0.5);
    EXPECT_EQ(Stream("alice GlowRender"), nullptr) << size;
  }
}

// When a tile stops being dimmed its avatars pulse through the table, 20 ms an entry, once; the
// next undimming starts the table again.
TEST_F(ChannelRenderTest, AvatarPulseAfterUndimming) {
  settings_.record.avatar_pulse = {0.5f, 0.25f, 0.75f};
  ChannelRender channel(&module_, "alice", &settings_, &window_);
  ASSERT_TRUE(channel.Start());
  channel.SetAvatar(Rgba(4, 4, 255), 0);
  RenderViewInfo info{640, 480, 4, 4, 0};
  auto avatar_width = [&] {
    RenderPlacementList entries;
    channel.GetPlacement(channel.item_id(0), info, &entries);
    return entries.size() == 1 && entries[0].draw ? entries[0].rect.Width() : -1.f;
  };
  channel.SetState(7, false, false, true); // C only: shown, not dimmed
  const float whole = avatar_width();
  ASSERT_GT(whole, 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    channel.SetState(7, false, true, false); // B only: dimmed
    EXPECT_FLOAT_EQ(avatar_width(), whole);
    channel.SetState(7, false, false, true);
    struct Step {
      int64_t advance;
      float scale;
    } steps[] = {{0, 0.5f}, {19, 0.5f}, {1, 0.25f}, {20, 0.75f}, {20, 1.f}, {20, 1.f}};
    for (const Step &step : steps) {
      clock_.AdvanceTimeMillis(step.advance);
      EXPECT_NEAR(avatar_width(), whole * step.scale, 1e-6) << step.advance;
    }
  }
  // A state other than 7 ends a running pulse.
  channel.SetState(7, false, true, false);
  avatar_width();
  channel.SetState(7, false, false, true);
  EXPECT_NEAR(avatar_width(), whole * 0.5f, 1e-6);
  channel.SetState(6, false, false, true);
  EXPECT_FLOAT_EQ(avatar_width(), whole);
}

} // namespace
} // namespace webrtc
