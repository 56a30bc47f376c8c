// ffmpeg run as an independent peer of the media tests: it makes files in the standard formats
// and decodes the files ours write. Tests skip when it is missing (package ffmpeg).
#ifndef TESTING_FFMPEG_TOOL_H_
#define TESTING_FFMPEG_TOOL_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_media {

// True when an ffmpeg binary runs.
bool FfmpegAvailable();
// Runs ffmpeg quietly, overwriting its outputs, with `arguments` (quoted by the caller); true
// when it exits with 0.
bool RunFfmpeg(const std::string &arguments);
// ffmpeg run in the background, quietly and overwriting its outputs, with `arguments` (quoted by
// the caller): for a peer that receives over the network while the test sends. Killed in the
// destructor if still running.
class FfmpegProcess {
public:
  explicit FfmpegProcess(const std::string &arguments);
  ~FfmpegProcess();
  FfmpegProcess(const FfmpegProcess &) = delete;
  FfmpegProcess &operator=(const FfmpegProcess &) = delete;

  // Waits up to `timeout_ms` for ffmpeg to end (it is killed then); true when it exited with 0.
  bool Wait(int timeout_ms);

private:
  pid_t pid_ = -1;
};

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
