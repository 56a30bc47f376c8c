// The audio track of one recording file: 10 ms blocks are mixed to mono, resampled to 48 kHz,
// levelled and encoded to AAC-LC (vo-aacenc, 128 kbit/s, raw frames of 1024 samples), each
// frame one sample of the muxer's audio track. Created per file on the writer's thread.
#ifndef RECORDER_MP4_ENCODER_AAC_H_
#define RECORDER_MP4_ENCODER_AAC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/processing/resampler.h"
#include "recorder/aac_gain_stage.h"
#include "recorder/mp4_mux.h"

namespace voip2 {

class Mp4EncoderAAC {
public:
  static constexpr int kSampleRate = 48000;
  static constexpr size_t kFrameSamples = 1024;
  static constexpr size_t kMaxBlockSamples = 480;

  // Adds the audio track with its decoder configuration; null when the track or the encoder
  // cannot be had.
  static std::unique_ptr<Mp4EncoderAAC> Create(Mp4Mux *mux);
  ~Mp4EncoderAAC();
  Mp4EncoderAAC(const Mp4EncoderAAC &) = delete;
  Mp4EncoderAAC &operator=(const Mp4EncoderAAC &) = delete;

  // One 10 ms block of `count` samples a channel at `rate_hz`, interleaved; false when dropped
  // (a channel count other than 1 or 2, more than 480 samples, a rate the resampler refuses, or
  // a muxer failure).
  bool Encode(const int16_t *samples, size_t count, int channels, int rate_hz);

private:
  struct Codec;
  Mp4EncoderAAC(Mp4Mux *mux, int32_t track, std::unique_ptr<Codec> codec);
  bool EncodeFrame();

  Mp4Mux *mux_;
  int32_t track_;
  std::unique_ptr<Codec> codec_;
  webrtc::ACMResampler resampler_;
  AacGainStage gain_;
  std::vector<int16_t> buffered_;
  std::vector<uint8_t> output_;
};

// Mono from 1 or 2 interleaved channels into `mono` (count samples); false for other counts.
bool DownmixToMono(const int16_t *samples, size_t count, int channels, int16_t *mono);

} // namespace voip2

#endif // RECORDER_MP4_ENCODER_AAC_H_
