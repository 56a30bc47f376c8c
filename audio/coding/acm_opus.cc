/*
 * Owns one Opus encoder and one decoder instance and drives them through the wrapper interface.
 * The New methods only set the exists flag; the Init methods create the instance, because creation
 * needs the sampling rate from the codec description. EncodeFrame times each encode and hands the
 * start time to AdaptComplexity, which sets the complexity for the frames that follow.
 * FillDecoderDef gives out the raw decoder pointer, so a definition must not be used after the
 * decoder is freed or initialised again.
 */
#include "audio/coding/acm_opus.h"

#include <algorithm>

#include "audio/coding/audio_codec_table.h"
#include "base/tick_time.h"

namespace webrtc {
namespace {

constexpr int32_t kMinRate = 6000;
constexpr int32_t kMaxRate = 510000;
constexpr int16_t kMaxPayloadBytes = 7680;
constexpr uint32_t kComplexityRaiseIntervalMs = 10000;

// Cut to 32 bits, so it wraps after about 49.7 days; the unsigned difference of two readings is
// still right across one wrap.
uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

ACMOpus::ACMOpus(int codec_row)
    : ACMGenericCodec(codec_row), sampling_rate_hz_(codec_row == kOpusRow      ? 16000
                                                    : codec_row == kOpusUwbRow ? 32000
                                                                               : -1),
      bit_rate_(codec_row == kOpusUwbRow ? 32000 : 16000) {}

ACMOpus::~ACMOpus() {
  Opus_Free(encoder_);
  Opus_Free(decoder_);
}

int16_t ACMOpus::FillDecoderDef(ACMDecoderDef &def, const CodecDescription &) {
  if (!decoder_initialized_)
    return -1;
  switch (sampling_rate_hz_) {
  case 8000:
  case 16000:
    def.kind = kDecoderOpus;
    break;
  case 32000:
    def.kind = kDecoderOpus32k;
    break;
  default:
    return -1;
  }
  def.decode = Opus_Decode;
  def.conceal = Opus_DecodePlc;
  def.init = Opus_DecoderInit;
  def.decoded_samples = Opus_DecodedSamples;
  def.instance = decoder_;
  def.sampling_rate_hz = static_cast<int16_t>(sampling_rate_hz_);
  return 0;
}

int16_t ACMOpus::NewEncoderInstance() {
  encoder_exists_ = true;
  return 0;
}

int16_t ACMOpus::NewDecoderInstance() {
  decoder_exists_ = true;
  return 0;
}

void ACMOpus::FreeEncoderInstance() {
  Opus_Free(encoder_);
  encoder_ = nullptr;
  encoder_exists_ = false;
  encoder_initialized_ = false;
}

void ACMOpus::FreeDecoderInstance() {
  Opus_Free(decoder_);
  decoder_ = nullptr;
  decoder_exists_ = false;
  decoder_initialized_ = false;
}

// Frees first, so a repeated init does not leak the earlier instance. When a setting is refused,
// the new instance stays in encoder_ with both flags false until the next init or the destructor
// frees it.
int16_t ACMOpus::InitEncoderInstance(const CodecDescription &codec) {
  FreeEncoderInstance();
  int16_t result = Opus_EncoderCreate(&encoder_, codec.plfreq, 1, application_);
  if (result < 0)
    return result;
  if ((result = Opus_SetBitRate(encoder_, codec.rate)) < 0)
    return result;
  if ((result = Opus_SetComplexity(encoder_, kMaxComplexity)) < 0)
    return result;
  bit_rate_ = codec.rate;
  encoder_exists_ = true;
  encoder_initialized_ = true;
  packet_loss_percent_ = -1;
  if (Opus_SetPacketLossRate(encoder_, 0) == 0)
    packet_loss_percent_ = 0;
  return 0;
}

int16_t ACMOpus::InitDecoderInstance(const CodecDescription &codec) {
  FreeDecoderInstance();
  if (Opus_DecoderCreate(&decoder_, codec.plfreq, 1) < 0)
    return -1;
  decoder_exists_ = true;
  decoder_initialized_ = true;
  return 0;
}

int32_t ACMOpus::SetRate(int32_t rate) {
  if (rate < kMinRate || rate > kMaxRate)
    return -1;
  bit_rate_ = rate;
  // At 32000 Hz, 7000 bit/s gives 1920 samples (60 ms), 10000 gives 1280 (40 ms) and 24000 gives
  // 640 (20 ms).
  if (codec_row() == kOpusUwbRow)
    encoder_codec_.pacsize = rate <= 7000 ? 1920 : rate <= 10000 ? 1280 : 640;
  if (Opus_SetBitRate(encoder_, rate) != 0)
    return -1;
  encoder_codec_.rate = rate;
  return 0;
}

void ACMOpus::AdaptComplexity(uint32_t samples_per_channel, uint32_t start_ms) {
  const int64_t elapsed = static_cast<uint32_t>(NowMs() - start_ms);
  // Moves the average by 1/64 of the difference, so one slow frame counts little: from zero, a 4
  // ms encode adds 1024 / 64 = 16, or 1/16 ms.
  smoothed_encode_time_ += (elapsed * 256 - smoothed_encode_time_) >> 6;
  // Compared in units of 1/256 ms times the rate: a frame lasts samples * 256000 of them.
  const int64_t frame = static_cast<int64_t>(samples_per_channel) * 256000;
  const int64_t rate = sampling_rate_hz_;
  // For 320 samples at 16000 Hz, frame is 81920000: the complexity falls when the average is above
  // 853 (3.33 ms) and may rise when it is below 427 (1.67 ms). In between it stays.
  if (6 * rate * smoothed_encode_time_ > frame) {
    complexity_ = std::max(complexity_ - 2, 0);
  } else if (start_ms - last_complexity_change_ms_ > kComplexityRaiseIntervalMs &&
             complexity_ < kMaxComplexity && 12 * rate * smoothed_encode_time_ < frame) {
    complexity_ = std::min(complexity_ + 2, kMaxComplexity);
  } else {
    return;
  }
  Opus_SetComplexity(encoder_, complexity_);
  last_complexity_change_ms_ = start_ms;
  // Times measured at the old complexity must not trigger the next step.
  smoothed_encode_time_ = 0;
}

int16_t ACMOpus::EncodeFrame(const int16_t *audio, uint32_t samples_per_channel, uint32_t *consumed,
                             uint8_t *bitstream, int16_t *bytes) {
  const uint32_t start_ms = NowMs();
  const int16_t coded = Opus_Encode(encoder_, audio, static_cast<int16_t>(samples_per_channel),
                                    kMaxPayloadBytes, bitstream);
  // Runs before the result is checked, so failed encodes are timed too.
  AdaptComplexity(samples_per_channel, start_ms);
  *consumed = samples_per_channel;
  if (coded < 0) {
    *bytes = 0;
    return -1;
  }
  *bytes = coded;
  // The length travels only in *bytes; the return value is just a status.
  return 0;
}

} // namespace webrtc
