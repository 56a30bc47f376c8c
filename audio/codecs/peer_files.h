// Test support: the files our codec tests exchange with peer programs (raw little-endian
// samples, later Ogg streams). Used only by tests, on the test's thread.
#ifndef AUDIO_CODECS_PEER_FILES_H_
#define AUDIO_CODECS_PEER_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace webrtc {
namespace peer_files {

// Samples as s16le bytes, and back (an odd last byte is dropped).
std::string ToS16Le(const std::vector<int16_t> &samples);
std::vector<int16_t> FromS16Le(const std::string &bytes);

} // namespace peer_files
} // namespace webrtc

#endif // AUDIO_CODECS_PEER_FILES_H_
