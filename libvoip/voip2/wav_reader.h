// A call sound as 16-bit mono samples at whatever rate the playout asks for, read from a
// RIFF/WAVE file or from a block of 16-bit samples. Used under its owner's lock, by one thread
// at a time.
#ifndef LIBVOIP_VOIP2_WAV_READER_H_
#define LIBVOIP_VOIP2_WAV_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/processing/resampler.h"
#include "base/stream_interface.h"

namespace voip2 {

class WavReader {
public:
  // The reader of a 16-bit PCM WAV file of one or two channels, or null.
  static std::unique_ptr<WavReader> CreateFromFile(int id, const std::string &path,
                                                   std::unique_ptr<webrtc::Resampler> resampler);
  // The same over any seekable stream positioned at the start of the file.
  static std::unique_ptr<WavReader>
  CreateFromStream(int id, std::unique_ptr<talk_base::StreamInterface> stream,
                   std::unique_ptr<webrtc::Resampler> resampler);
  // A reader over a copy of `length` bytes of interleaved 16-bit samples, or null.
  static std::unique_ptr<WavReader> CreateFromMemory(int id, const void *bytes, size_t length,
                                                     int sample_rate, int channels,
                                                     std::unique_ptr<webrtc::Resampler> resampler);

  WavReader(const WavReader &) = delete;
  WavReader &operator=(const WavReader &) = delete;

  // Fills `count` mono samples at `rate`; past the data the samples are silence and `*end` is
  // set (it is left alone while data remains). False on a stream or resampler failure.
  bool Read(int16_t *samples, size_t count, int rate, bool *end);
  // Back to the start of the data; the next read configures the resampler again.
  void Rewind();

  int id() const { return id_; }
  int sample_rate() const { return sample_rate_; }
  int channels() const { return channels_; }

private:
  WavReader(int id, std::unique_ptr<talk_base::StreamInterface> stream,
            std::unique_ptr<webrtc::Resampler> resampler, int sample_rate, int channels,
            uint64_t data_begin, uint64_t data_end);
  // Reads the next block of data (silence past the end) into the pending mono samples.
  bool FeedBlock(bool *end);

  const int id_;
  const std::unique_ptr<talk_base::StreamInterface> stream_;
  const std::unique_ptr<webrtc::Resampler> resampler_;
  const int sample_rate_;
  const int channels_;
  const uint64_t data_begin_;
  const uint64_t data_end_;
  uint64_t position_;
  int output_rate_ = 0;
  // Bytes of a frame split between two blocks.
  uint8_t partial_[4] = {};
  size_t partial_length_ = 0;
  // Mono samples read, not yet given to the resampler.
  std::vector<int16_t> pending_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_WAV_READER_H_
