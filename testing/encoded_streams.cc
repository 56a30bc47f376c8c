/*
 * Walks bytes already in memory once and copies each piece out, so the returned frames and units
 * do not depend on the input buffer.
 */
#include "testing/encoded_streams.h"

#include <fstream>
#include <iterator>

#include "base/byte_order.h"

namespace testing_media {

namespace {

constexpr size_t kIvfFileHeaderBytes = 32;
constexpr size_t kIvfFrameHeaderBytes = 12;
constexpr uint8_t kAccessUnitDelimiter = 9;

} // namespace

std::vector<uint8_t> ReadFileBytes(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
}

std::vector<std::vector<uint8_t>> IvfFrames(const std::vector<uint8_t> &file) {
  std::vector<std::vector<uint8_t>> frames;
  size_t position = kIvfFileHeaderBytes;
  while (position + kIvfFrameHeaderBytes <= file.size()) {
    // The first four bytes of the frame header hold the payload size; the other eight are skipped.
    const size_t size = webrtc::LoadLittleEndian32(file.data() + position);
    position += kIvfFrameHeaderBytes;
    if (position + size > file.size())
      break;
    frames.emplace_back(file.begin() + position, file.begin() + position + size);
    position += size;
  }
  return frames;
}

std::vector<std::vector<uint8_t>> AccessUnits(const std::vector<uint8_t> &stream) {
  std::vector<std::vector<uint8_t>> units;
  for (size_t i = 0; i + 4 < stream.size(); ++i) {
    // Only the four-byte start code counts. The low five bits of the next byte are the NAL unit
    // type, so 00 00 00 01 09 opens a unit; bytes before the first delimiter are dropped.
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 0 && stream[i + 3] == 1 &&
        (stream[i + 4] & 0x1F) == kAccessUnitDelimiter)
      units.emplace_back();
    if (!units.empty())
      units.back().push_back(stream[i]);
  }
  // The loop stops four bytes short so that `stream[i + 4]` exists, which leaves the tail to copy
  // here. A unit implies at least five bytes, so `end() - 4` is valid.
  if (!units.empty())
    units.back().insert(units.back().end(), stream.end() - 4, stream.end());
  return units;
}

} // namespace testing_media
