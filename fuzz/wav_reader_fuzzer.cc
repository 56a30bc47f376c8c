// Sound files named by the page: any bytes read as a WAV file and decoded as MP3 must neither
// crash nor read outside the input; once a reader has given samples at a rate, it gives every
// sample it is asked for (a rate the resampler cannot convert fails the first read).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/processing/resampler.h"
#include "base/memory_stream.h"
#include "libvoip/voip2/mp3_decoder.h"
#include "libvoip/voip2/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto reader =
      voip2::WavReader::CreateFromStream(0, std::make_unique<talk_base::MemoryStream>(data, size),
                                         webrtc::Resampler::Create());
  if (reader) {
    if (reader->channels() < 1 || reader->channels() > 2 || reader->sample_rate() <= 0)
      abort();
    std::vector<int16_t> samples(160);
    bool end = false;
    for (int i = 0; i < 64 && !end; ++i) {
      if (!reader->Read(samples.data(), samples.size(), 16000, &end)) {
        if (i > 0)
          abort();
        break;
      }
    }
    reader->Rewind();
  }
  voip2::DecodedSound sound;
  if (voip2::DecodeMp3(data, size, &sound) &&
      (sound.samples.empty() || sound.samples.size() % sound.channels != 0))
    abort();
  return 0;
}
