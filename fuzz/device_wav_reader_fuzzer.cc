// Microphone source files of the device without hardware: any bytes are refused or give a
// 16-bit PCM format of 1 or 2 channels, and reading never yields more than the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "audio/device/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path =
      "/tmp/device_wav_reader_fuzzer." + std::to_string(getpid()) + ".wav";
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (!written)
    return 0;
  std::unique_ptr<webrtc::WavReader> reader(webrtc::WavReader::Create());
  if (reader->Open(path.c_str()) == 0) {
    if (reader->Channels() < 1 || reader->Channels() > 2 || reader->SampleRate() == 0)
      abort();
    // The block the device reads: 10 ms of the largest format it takes.
    uint8_t block[1280];
    size_t total = 0;
    for (size_t got; (got = reader->Read(block, sizeof(block))) > 0; total += got) {
      if (got > sizeof(block))
        abort();
    }
    if (total > size)
      abort();
  }
  std::remove(path.c_str());
  return 0;
}
