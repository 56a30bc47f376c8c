// ffmpeg run as an independent peer of the media tests: it makes files in the standard formats
// and decodes the files ours write. Tests skip when it is missing (package ffmpeg).
#ifndef TESTING_FFMPEG_TOOL_H_
#define TESTING_FFMPEG_TOOL_H_

#include <cstdint>
#include <string>
#include <vector>

namespace testing_media {

// True when an ffmpeg binary runs.
bool FfmpegAvailable();
// Runs ffmpeg quietly, overwriting its outputs, with `arguments` (quoted by the caller); true
// when it exits with 0.
bool RunFfmpeg(const std::string &arguments);
// One second of ffmpeg's moving "testsrc2" picture at `width` x `height` and `rate` frames a
// second, written as a Y4M clip for a virtual camera; true when ffmpeg exits with 0.
bool MakeCameraClip(const std::string &path, int width, int height, int rate);
// ffmpeg's decoding of the audio file at `path` into interleaved 16-bit samples (written next to
// it as "<path>.raw"); false when ffmpeg fails.
bool DecodeWithFfmpeg(const std::string &path, std::vector<int16_t> &samples);
// ffmpeg's average PSNR (dB) of the coded video `input` (its options, then -i and the quoted
// path) against the raw I420 `source_path` of `width` x `height` at 30 frames a second; -1 when
// ffmpeg fails.
double FfmpegPsnr(const std::string &source_path, int width, int height, const std::string &input);

} // namespace testing_media

#endif // TESTING_FFMPEG_TOOL_H_
