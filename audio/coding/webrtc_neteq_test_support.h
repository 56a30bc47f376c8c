// Codec wrappers with odd decoders for the jitter buffer's tests: decoders that claim too much
// room, conceal nothing, or cannot be made, beside the real wrappers. Test use only.
#ifndef AUDIO_CODING_WEBRTC_NETEQ_TEST_SUPPORT_H_
#define AUDIO_CODING_WEBRTC_NETEQ_TEST_SUPPORT_H_

#include <map>
#include <memory>
#include <string>

#include "audio/coding/webrtc_neteq.h"

namespace webrtc {

// How a test wrapper's decoder behaves: it decodes big-endian 16-bit samples.
struct TestDecoderBehaviour {
  // The decoder's own concealment: samples per call (0: answers 0; -1: no conceal entry).
  int concealed_samples = -1;
  // What the decoded-samples query claims beyond the truth.
  int extra_claimed_samples = 0;
  // No wrapper can be made for the name at all.
  bool cannot_make = false;
};

struct TestDecoderLog {
  int wrappers_made = 0;
  int inits = 0;
  int conceal_calls = 0;
};

// Test wrappers for the named codecs (any case), the real ones for every other name.
CodecWrapperMaker TestCodecWrappers(std::map<std::string, TestDecoderBehaviour> behaviours,
                                    std::shared_ptr<TestDecoderLog> log);

} // namespace webrtc

#endif // AUDIO_CODING_WEBRTC_NETEQ_TEST_SUPPORT_H_
