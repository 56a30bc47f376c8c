// The encoded media files of the interop tests, read without the code under test: a file's
// bytes, the frames of an IVF file and the access units of an H.264 Annex-B stream. Test threads
// only.
#ifndef TESTING_ENCODED_STREAMS_H_
#define TESTING_ENCODED_STREAMS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace testing_media {

// Empty when the file cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string &path);
// The payloads of the frames that the file holds whole, after its 32-byte header.
std::vector<std::vector<uint8_t>> IvfFrames(const std::vector<uint8_t> &file);
// The access units of a stream whose units each begin with an access unit delimiter.
std::vector<std::vector<uint8_t>> AccessUnits(const std::vector<uint8_t> &stream);

} // namespace testing_media

#endif // TESTING_ENCODED_STREAMS_H_
