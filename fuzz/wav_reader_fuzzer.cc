// Sound files named by the page: any bytes read as a WAV file and decoded as MP3 must neither
// crash nor read outside the input; a reader that opens gives every sample it is asked for.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/memory_stream.h"
#include "libvoip/voip2/mp3_decoder.h"
#include "libvoip/voip2/wav_reader.h"

namespace {

// Passes samples through unchanged whatever the rates: the fuzzer checks the reading only.
class PassThroughResampler : public webrtc::Resampler {
public:
  int ResetIfNeeded(int in_rate, int out_rate, webrtc::ResamplerType) override {
    return in_rate > 0 && out_rate > 0 ? 0 : -1;
  }
  int Push(const int16_t *samples, int length, int16_t *out, int max_length,
           int &out_length) override {
    out_length = std::min(length, max_length);
    std::copy(samples, samples + out_length, out);
    return 0;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto reader =
      voip2::WavReader::CreateFromStream(0, std::make_unique<talk_base::MemoryStream>(data, size),
                                         std::make_unique<PassThroughResampler>());
  if (reader) {
    if (reader->channels() < 1 || reader->channels() > 2 || reader->sample_rate() <= 0)
      abort();
    std::vector<int16_t> samples(160);
    bool end = false;
    for (int i = 0; i < 64 && !end; ++i) {
      if (!reader->Read(samples.data(), samples.size(), 16000, &end))
        abort();
    }
    reader->Rewind();
  }
  voip2::DecodedSound sound;
  if (voip2::DecodeMp3(data, size, &sound) &&
      (sound.samples.empty() || sound.samples.size() % sound.channels != 0))
    abort();
  return 0;
}
