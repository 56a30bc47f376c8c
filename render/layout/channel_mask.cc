/*
 * Computes a tile's picture bits in two steps: a choice by name, flags and seen frames, then a
 * correction by state and by whether avatar 1 exists. ChannelMask adds the bits of running fades
 * between the two, so the correction applies to them as well.
 */
#include "render/layout/channel_mask.h"

namespace webrtc {
namespace {

uint32_t NameMask(const ChannelMaskInput &in) {
  const bool b = in.flag_b, c = in.flag_c;
  if (in.name == "@background")
    return kMaskVideo;
  if (in.name == "@preview") {
    if (!b && !c)
      return 0x4C;
    if (c && !b)
      return in.frame_seen ? 0x4C : 0x14C;
    if (b && !c)
      return 0x4A;
    return in.frame_seen ? 0x11 : 0x14A;
  }
  if (!b && !c)
    return 0x800001FC;
  if (c && !b)
    return 0x1FC;
  if (b && !c)
    return 0x800001FA;
  return in.frame_seen ? 0x91 : 0x1FA;
}

uint32_t EndStateRule(const ChannelMaskInput &in, uint32_t mask) {
  if (in.name == "@background")
    return mask;
  // Keeps the listed bits and forces avatar 0: 0x91 in state 8 gives 0x90 | 0x2 = 0x92.
  if (in.state > 7)
    mask = (mask & (0x8 | 0x10 | 0x40 | 0x80 | 0x100 | 0x200)) | kMaskAvatar0;
  if ((mask & kMaskAvatar1) && !in.has_avatar1)
    mask = (mask & ~kMaskAvatar1) | kMaskAvatar0;
  return mask;
}

} // namespace

uint32_t ChannelBaseMask(const ChannelMaskInput &in) { return EndStateRule(in, NameMask(in)); }

uint32_t ChannelMask(const ChannelMaskInput &in) {
  uint32_t mask = NameMask(in);
  // Without flag_b this asks for avatar 1, which EndStateRule turns into avatar 0 when there is
  // none.
  if (in.fade0)
    mask |= in.flag_b ? kMaskAvatar0 : kMaskAvatar1;
  if (in.fade2)
    mask |= 0x48;
  if (in.fade5 && in.frame_seen && in.flag_b)
    mask |= kMaskAvatar5;
  return EndStateRule(in, mask);
}

int StatusPictureIndex(uint32_t state, bool flag_a, bool flag_b) {
  switch (state) {
  case 0:
  case 1:
  case 2:
  case 3:
    return static_cast<int>(state);
  case 5:
    return 4;
  case 6:
    return 5;
  case 7:
    return flag_b ? 6 : (flag_a ? 8 : 7);
  case 8:
  case 10:
    return 9;
  case 9:
    return 10;
  case 11:
    return 12;
  case 12:
    return 13;
  default:
    return -1;
  }
}

} // namespace webrtc
