// Writes 16-bit PCM into a RIFF/WAVE file whose header always matches the data written so far.
// Used by one thread at a time (its owner guards it).
#ifndef AUDIO_DEVICE_WAV_WRITER_H_
#define AUDIO_DEVICE_WAV_WRITER_H_

#include <cstdint>
#include <cstdio>

namespace webrtc {

class WavWriter {
public:
  static WavWriter *Create();
  virtual ~WavWriter();
  WavWriter(const WavWriter &) = delete;
  WavWriter &operator=(const WavWriter &) = delete;

  // The format is taken when the file is opened.
  void SetSampleRate(uint32_t rate) { sample_rate_ = rate; }
  void SetChannels(uint16_t channels) { channels_ = channels; }
  void SetBitsPerSample(uint16_t bits) { bits_per_sample_ = bits; }

  // 0 when the file was created; -1 otherwise.
  int Open(const char *path);
  bool IsOpen() const { return file_ != nullptr; }
  int Write(const void *buffer, size_t bytes);
  void Close();

private:
  WavWriter() = default;
  bool WriteHeader();

  std::FILE *file_ = nullptr;
  uint32_t sample_rate_ = 16000;
  uint16_t channels_ = 1;
  uint16_t bits_per_sample_ = 16;
  uint32_t data_bytes_ = 0;
};

} // namespace webrtc

#endif // AUDIO_DEVICE_WAV_WRITER_H_
