#include "audio/codecs/peer_files.h"

namespace webrtc {
namespace peer_files {

std::string ToS16Le(const std::vector<int16_t> &samples) {
  std::string bytes;
  bytes.reserve(2 * samples.size());
  for (int16_t sample : samples) {
    const uint16_t value = static_cast<uint16_t>(sample);
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
  }
  return bytes;
}

std::vector<int16_t> FromS16Le(const std::string &bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto low = static_cast<uint8_t>(bytes[2 * i]);
    const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
    samples[i] = static_cast<int16_t>(low | high << 8);
  }
  return samples;
}

} // namespace peer_files
} // namespace webrtc
