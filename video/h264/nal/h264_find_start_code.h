// Splits an Annex-B byte stream (ITU-T H.264 Annex B) into NAL units. Stateless; any thread.
#ifndef VIDEO_H264_NAL_H264_FIND_START_CODE_H_
#define VIDEO_H264_NAL_H264_FIND_START_CODE_H_

#include <cstdint>

// Returns the first byte after the first start code in `data` and sets `nalLength` to the bytes
// from there up to the first zero byte of the next start code (or to the end of the data). With
// no start code, returns data + length and sets `nalLength` to 0.
const uint8_t* H264FindStartCode(const uint8_t* data, int32_t length, int32_t* nalLength);

#endif  // VIDEO_H264_NAL_H264_FIND_START_CODE_H_
