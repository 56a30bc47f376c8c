// Which pictures of a call window's tile are shown: the tile's main picture, its avatars, status
// picture and glow, as bits of one mask computed from the tile's name, its flags and state.
// Pure; any thread.
#ifndef RENDER_LAYOUT_CHANNEL_MASK_H_
#define RENDER_LAYOUT_CHANNEL_MASK_H_

#include <cstdint>
#include <string>

namespace webrtc {

constexpr uint32_t kMaskVideo = 0x1;
constexpr uint32_t kMaskAvatar0 = 0x2;
constexpr uint32_t kMaskAvatar1 = 0x4;
constexpr uint32_t kMaskAvatar2 = 0x8;
constexpr uint32_t kMaskInset = 0x10;
constexpr uint32_t kMaskGlow = 0x20;
constexpr uint32_t kMaskStatus = 0x40;
constexpr uint32_t kMaskAvatar3 = 0x80;
constexpr uint32_t kMaskAvatar4 = 0x100;
constexpr uint32_t kMaskAvatar5 = 0x200;
constexpr uint32_t kMaskDimmed = 0x80000000u;

struct ChannelMaskInput {
  std::string name;
  bool flag_b = false;
  bool flag_c = false;
  bool frame_seen = false;
  uint32_t state = 8;
  // Fades in of avatar kinds 0, 2 and 5 running.
  bool fade0 = false;
  bool fade2 = false;
  bool fade5 = false;
  bool has_avatar1 = false;
};

// Without the fades' additions.
uint32_t ChannelBaseMask(const ChannelMaskInput &in);
uint32_t ChannelMask(const ChannelMaskInput &in);

// Index of the theme's status picture for a state, -1 for none.
int StatusPictureIndex(uint32_t state, bool flag_a, bool flag_b);

} // namespace webrtc

#endif // RENDER_LAYOUT_CHANNEL_MASK_H_
