/*
 * Answers codec queries from a fixed table and hands an accepted send codec to the encoder held by
 * the shared channel manager. SetSendCodec screens type, name and size first, so a refused codec
 * never reaches that encoder.
 */
#include "video/engine/vie_codec_impl.h"

#include <cstring>

namespace webrtc {
namespace {

struct CodecEntry {
  int32_t kind;
  const char *name;
  uint8_t payload_type;
};

// The last row names the redundancy format, which is listed but never sent.
constexpr CodecEntry kCodecs[] = {
    {kVideoCodecVP8, "VP8", 120}, {kVideoCodecH264, "H264", 122}, {kVideoCodecRED, "RED", 0}};
constexpr int kSendableCodecs = 2;

// Zeroing first and copying at most one byte less than the array keeps plName terminated.
void SetName(VideoCodec &codec, const char *name) {
  std::memset(codec.plName, 0, sizeof(codec.plName));
  std::strncpy(codec.plName, name, sizeof(codec.plName) - 1);
}

// Lengths must match too, since strncmp alone would take "VP" for "VP8"; strnlen copes with an
// unterminated plName.
bool IsSendable(const VideoCodec &codec) {
  const size_t name_length = strnlen(codec.plName, sizeof(codec.plName));
  for (int i = 0; i < kSendableCodecs; ++i) {
    if (codec.codecType == kCodecs[i].kind && name_length == std::strlen(kCodecs[i].name) &&
        std::strncmp(codec.plName, kCodecs[i].name, name_length) == 0)
      return true;
  }
  return false;
}

} // namespace

int ViECodecImpl::Release() { return ReleaseInterface(ref_count_); }

int ViECodecImpl::NumberOfCodecs() { return kSendableCodecs; }

int ViECodecImpl::GetCodec(int index, VideoCodec &codec) {
  // Index 2 passes this check: the caller gets the name RED, then -1, with codecType and plType
  // untouched.
  if (index < 0 || index > kSendableCodecs)
    return -1;
  SetName(codec, kCodecs[index].name);
  if (index == kSendableCodecs)
    return -1;
  codec.codecType = kCodecs[index].kind;
  codec.plType = kCodecs[index].payload_type;
  return 0;
}

int ViECodecImpl::SetSendCodec(const VideoCodec &codec, uint32_t frame_rate) {
  if (!IsSendable(codec) || codec.width > kMaxWidth || codec.height > kMaxHeight)
    return -1;
  ViEEncoder *encoder = shared_.channel_manager().encoder();
  if (encoder == nullptr || !encoder->SetEncoder(codec, frame_rate))
    return -1;
  return 0;
}

} // namespace webrtc
