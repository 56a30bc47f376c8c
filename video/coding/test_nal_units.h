// The NAL units of an Annex-B byte stream, for the coding tests. Pure, any thread.
#ifndef VIDEO_CODING_TEST_NAL_UNITS_H_
#define VIDEO_CODING_TEST_NAL_UNITS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace webrtc {

// Each unit without its start code, in stream order.
std::vector<std::vector<uint8_t>> TestNalUnits(const uint8_t *stream, size_t size);

} // namespace webrtc

#endif // VIDEO_CODING_TEST_NAL_UNITS_H_
