/*
 * Checks the mask and status picture functions against fixed tables of inputs and expected values.
 * The functions are pure, so each case needs nothing but a filled ChannelMaskInput or plain
 * arguments.
 */
#include "render/layout/channel_mask.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// The expected masks are written out as numbers, not built from the kMask constants, so changing a
// constant's bit shows up as a failure.
TEST(ChannelMaskTest, ByNameFlagsFramesAndState) {
  struct Case {
    const char *name;
    bool b, c, frames;
    uint32_t state;
    bool has_avatar1;
    uint32_t mask;
  } cases[] = {
      {"@background", false, false, false, 8, false, 0x1},
      {"@background", true, true, true, 12, false, 0x1},
      {"alice", true, true, true, 7, false, 0x91},
      {"alice", true, true, false, 7, false, 0x1FA},
      {"alice", false, false, false, 6, false, 0x800001FA}, // 0x4 without avatar 1 becomes 0x2
      {"alice", false, false, false, 6, true, 0x800001FC},
      {"alice", false, true, false, 6, true, 0x1FC},
      {"alice", true, false, false, 6, false, 0x800001FA},
      // Above 7 the video goes and avatar 0 shows instead of avatar 1.
      {"alice", true, true, true, 8, true, 0x92},
      {"alice", false, false, false, 9, true, 0x1DA},
      {"@preview", true, true, true, 7, false, 0x11},
      {"@preview", true, true, false, 7, false, 0x14A},
      {"@preview", false, false, false, 7, true, 0x4C},
      {"@preview", false, true, false, 7, true, 0x14C},
      {"@preview", false, true, true, 7, true, 0x4C},
      {"@preview", true, false, false, 7, false, 0x4A},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " b" << c.b << " c" << c.c << " frames" << c.frames
                                    << " state " << c.state);
    ChannelMaskInput in;
    in.name = c.name;
    in.flag_b = c.b;
    in.flag_c = c.c;
    in.frame_seen = c.frames;
    in.state = c.state;
    in.has_avatar1 = c.has_avatar1;
    EXPECT_EQ(ChannelMask(in), c.mask);
    // No case sets a fade, so the mask with fades and the one without must agree.
    EXPECT_EQ(ChannelBaseMask(in), c.mask);
  }
}

TEST(ChannelMaskTest, FadesAddTheirItems) {
  ChannelMaskInput in;
  in.name = "alice";
  in.flag_b = true;
  in.flag_c = true;
  in.frame_seen = true;
  in.state = 7;
  in.fade0 = true;
  // 0x91 with the avatar 0 bit, 0x2, added; flag_b is what selects avatar 0 over avatar 1.
  EXPECT_EQ(ChannelMask(in), 0x93u);
  in.fade0 = false;
  in.fade2 = true;
  // 0x91 | 0x48 = 0xD9.
  EXPECT_EQ(ChannelMask(in), 0xD9u);
  in.fade2 = false;
  in.fade5 = true;
  // 0x91 | 0x200 = 0x291, while the base mask below stays at 0x91.
  EXPECT_EQ(ChannelMask(in), 0x291u);
  EXPECT_EQ(ChannelBaseMask(in), 0x91u);
  in.frame_seen = false; // the avatar of kind 5 fades in only over video
  EXPECT_EQ(ChannelMask(in), 0x1FAu);
}

// State 4 and states above 12 have no picture. In state 7 flag_b wins over flag_a, hence the row
// with both set expects 6.
TEST(ChannelMaskTest, StatusPictureByState) {
  struct Case {
    uint32_t state;
    bool a, b;
    int picture;
  } cases[] = {{0, false, false, 0},   {1, false, false, 1},   {2, false, false, 2},
               {3, false, false, 3},   {4, false, false, -1},  {5, false, false, 4},
               {6, false, false, 5},   {7, false, true, 6},    {7, true, true, 6},
               {7, true, false, 8},    {7, false, false, 7},   {8, false, false, 9},
               {9, false, false, 10},  {10, false, false, 9},  {11, false, false, 12},
               {12, false, false, 13}, {13, false, false, -1}, {0xFFFFFFFF, true, true, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.a << " " << c.b);
    EXPECT_EQ(StatusPictureIndex(c.state, c.a, c.b), c.picture);
  }
}

} // namespace
} // namespace webrtc
