// Reads the 16-bit PCM samples of a RIFF/WAVE file as raw bytes. Used by one thread at a time
// (its owner guards it).
#ifndef AUDIO_DEVICE_WAV_READER_H_
#define AUDIO_DEVICE_WAV_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/file_stream.h"

namespace webrtc {

class WavReader {
public:
  static constexpr size_t kMaxPathLength = 1024;

  // A reader with no file open.
  static WavReader *Create();
  virtual ~WavReader();
  WavReader(const WavReader &) = delete;
  WavReader &operator=(const WavReader &) = delete;

  // 0 when the file is a RIFF/WAVE of 16-bit PCM with 1 or 2 channels; the reader then stands
  // at the first sample. -1 otherwise, with the file closed.
  int Open(const char *path);
  bool IsOpen() const { return file_ != nullptr; }
  uint32_t SampleRate() const { return sample_rate_; }
  uint16_t Channels() const { return channels_; }
  // Bytes read into `buffer`, never past the end of the sample data.
  size_t Read(void *buffer, size_t bytes);
  void Close();

private:
  WavReader() = default;

  std::unique_ptr<talk_base::FileStream> file_;
  uint32_t sample_rate_ = 0;
  uint16_t channels_ = 0;
  uint32_t data_remaining_ = 0;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_WAV_READER_H_
