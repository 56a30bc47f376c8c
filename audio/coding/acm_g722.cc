/*
 * Supplies the G.722 steps that the base class calls with its lock held, each reporting failure as
 * a negative value. The left encoder and the decoder are created by the New methods, the right
 * encoder by the first stereo initialisation. Mono encoding runs the left encoder alone; stereo
 * splits the samples, codes each channel and merges the codes into one payload.
 */
#include "audio/coding/acm_g722.h"

namespace webrtc {
namespace {

constexpr int kMaxSamplesPerChannel = 960;

} // namespace

// The right encoder is freed only here: FreeEncoderInstance leaves it for a later stereo setup.
ACMG722::~ACMG722() {
  G722_Free(encoder_left_);
  G722_Free(encoder_right_);
  G722_Free(decoder_);
}

// Left byte 0xAB and right byte 0xCD give 0xAC, then 0xBD. The output needs room for twice
// bytes_per_channel and must not overlap the inputs.
void ACMG722::InterleaveNibbles(const uint8_t *left, const uint8_t *right, int bytes_per_channel,
                                uint8_t *out) {
  for (int k = 0; k < bytes_per_channel; ++k) {
    out[2 * k] = static_cast<uint8_t>((left[k] & 0xF0) | (right[k] >> 4));
    out[2 * k + 1] = static_cast<uint8_t>(((left[k] << 4) | (right[k] & 0x0F)) & 0xFF);
  }
}

int16_t ACMG722::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) {
  if (!decoder_initialized_)
    return -1;
  def.kind = codec.channels == 1 ? kDecoderG722 : kDecoderG722Stereo;
  def.decode = G722_Decode;
  def.init = G722_Init;
  def.decoded_samples = G722_DecodedSamples;
  def.instance = decoder_;
  def.sampling_rate_hz = 16000;
  return 0;
}

int16_t ACMG722::NewEncoderInstance() { return G722_Create(&encoder_left_) == 0 ? 0 : -1; }

int16_t ACMG722::NewDecoderInstance() { return G722_Create(&decoder_) == 0 ? 0 : -1; }

void ACMG722::FreeEncoderInstance() {
  G722_Free(encoder_left_);
  encoder_left_ = nullptr;
  encoder_exists_ = false;
  encoder_initialized_ = false;
}

void ACMG722::FreeDecoderInstance() {
  G722_Free(decoder_);
  decoder_ = nullptr;
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

int16_t ACMG722::InitEncoderInstance(const CodecDescription &codec) {
  if (codec.channels == 2) {
    if (encoder_right_ == nullptr && G722_Create(&encoder_right_) != 0)
      return -1;
    if (G722_Init(encoder_right_) != 0)
      return -1;
  }
  return G722_Init(encoder_left_) == 0 ? 0 : -1;
}

int16_t ACMG722::InitDecoderInstance(const CodecDescription &) {
  return G722_Init(decoder_) == 0 ? 0 : -1;
}

int16_t ACMG722::EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                             uint8_t *bitstream, int16_t *bytes) {
  const auto count = static_cast<int16_t>(samples_per_channel);
  if (channels_ == 1) {
    *bytes = G722_Encode(encoder_left_, audio, count, bitstream);
  } else {
    // The split buffers below have a fixed size, so a longer frame is refused before any copying.
    if (count > kMaxSamplesPerChannel)
      return -1;
    int16_t left[kMaxSamplesPerChannel], right[kMaxSamplesPerChannel];
    for (int i = 0; i < count; ++i) {
      left[i] = audio[2 * i];
      right[i] = audio[2 * i + 1];
    }
    uint8_t left_codes[kMaxSamplesPerChannel / 2], right_codes[kMaxSamplesPerChannel / 2];
    const int16_t left_bytes = G722_Encode(encoder_left_, left, count, left_codes);
    const int16_t right_bytes = G722_Encode(encoder_right_, right, count, right_codes);
    // Merging reads the same number of bytes from both arrays, so unequal lengths are a failure.
    if (left_bytes < 0 || right_bytes != left_bytes)
      return -1;
    InterleaveNibbles(left_codes, right_codes, left_bytes, bitstream);
    *bytes = static_cast<int16_t>(left_bytes + right_bytes);
  }
  *consumed = samples_per_channel * static_cast<uint32_t>(channels_);
  // The consumed count covers all channels, like the caller's read index: 320 samples per stereo
  // channel count as 640.
  return *bytes;
}

} // namespace webrtc
