// Test support: the files our codec tests exchange with peer programs (raw little-endian
// samples, Ogg Opus and Ogg Speex files written with libogg). Used only by tests, on the
// test's thread.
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

// A coded stream as one packet per Ogg page, its granule position the samples (at the
// stream's granule rate) decoded after the packet.
struct OggPacket {
  std::string bytes;
  int64_t granule;
};

// An Ogg Opus file (RFC 7845): identification header (mono or stereo, no pre-skip, channel
// mapping family 0), comment header, then the audio packets, granules at 48000 Hz.
std::string OggOpusFile(int channels, int input_rate, const std::vector<OggPacket> &packets);
// An Ogg Speex file: the library's Speex header for `rate` (8000, 16000 or 32000) with
// `frames_per_packet`, a comment header, then the audio packets.
std::string OggSpeexFile(int rate, int frames_per_packet, const std::vector<OggPacket> &packets);

} // namespace peer_files
} // namespace webrtc

#endif // AUDIO_CODECS_PEER_FILES_H_
