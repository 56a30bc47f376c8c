// What the iLBC suites share: a whole input encoded frame by frame. Test threads.
#ifndef AUDIO_CODECS_ILBC_ILBC_TEST_SUPPORT_H_
#define AUDIO_CODECS_ILBC_ILBC_TEST_SUPPORT_H_

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "audio/codecs/ilbc/ilbc_interface.h"

namespace webrtc {
namespace test {

// The whole frames of `input` in `frame_ms` mode, each checked to take `frame_bytes`.
inline std::vector<uint8_t> EncodeIlbcStream(int frame_ms, int frame_samples, int frame_bytes,
                                             const std::vector<int16_t> &input) {
  std::unique_ptr<IlbcEncInst, void (*)(IlbcEncInst *)> encoder(Ilbc_CreateEnc(), Ilbc_FreeEnc);
  EXPECT_EQ(0, Ilbc_EncoderInit(encoder.get(), static_cast<int16_t>(frame_ms)));
  const size_t frames = input.size() / frame_samples;
  std::vector<uint8_t> stream(frames * frame_bytes);
  for (size_t f = 0; f < frames; ++f) {
    EXPECT_EQ(frame_bytes,
              Ilbc_Encode(encoder.get(), input.data() + f * frame_samples,
                          static_cast<int16_t>(frame_samples), stream.data() + f * frame_bytes));
  }
  return stream;
}

} // namespace test
} // namespace webrtc

#endif // AUDIO_CODECS_ILBC_ILBC_TEST_SUPPORT_H_
