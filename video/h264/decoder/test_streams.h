// Test-only helpers: baseline streams made by x264 (a black box) from a synthetic moving
// picture, their reference decoding by ffmpeg, our own decoding of a whole stream, and the NAL
// units of a byte stream. Test thread only.
#ifndef VIDEO_H264_DECODER_TEST_STREAMS_H_
#define VIDEO_H264_DECODER_TEST_STREAMS_H_

#include <cstdint>
#include <string>
#include <vector>

// True when both x264 and ffmpeg are installed.
bool HaveStreamTools();

// A textured picture that pans, with a moving bright block and some noise; `variant` changes
// the content.
std::vector<uint8_t> MakeSourceVideo(int width, int height, int frames, int variant = 0);

// Encodes with `x264 --profile baseline` and the options; empty on failure.
std::vector<uint8_t> EncodeWithX264(const std::vector<uint8_t> &yuv, int width, int height,
                                    const std::string &options);
// Decodes with ffmpeg into cropped I420 frames, every decoded picture once; empty on failure.
// What ffmpeg printed at level error goes to `messages` when given.
std::vector<uint8_t> DecodeWithFfmpeg(const std::vector<uint8_t> &stream,
                                      std::string *messages = nullptr);

struct DecodedStream {
  std::vector<uint8_t> frames; // cropped I420 frames one after another
  int pictures = 0;
  uint32_t concealedMbs = 0;
  std::vector<int32_t> results; // every SwH264DecoderDecode result
};
// Feeds the stream in one buffer (or one NAL unit per call with unitPerCall) and drains every
// picture; flushes at the end.
DecodedStream DecodeWithOurs(const std::vector<uint8_t> &stream, bool unitPerCall = false,
                             int32_t noOutputReordering = 0);

// The NAL units of a byte stream, each with its start code.
std::vector<std::vector<uint8_t>> SplitNalUnits(const std::vector<uint8_t> &stream);
std::vector<uint8_t> JoinNalUnits(const std::vector<std::vector<uint8_t>> &units);

#endif // VIDEO_H264_DECODER_TEST_STREAMS_H_
