// An MP4 file assembled from the pieces a muxer or writer hands out by offset, and ffprobe and
// ffmpeg (black-box peers) run over it. Test thread only.
#ifndef TESTING_MP4_FILE_H_
#define TESTING_MP4_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace testing_media {

// Bytes placed at their offsets; a gap or an overlap is recorded as a fault.
class AssembledFile {
public:
  void Write(uint64_t offset, const uint8_t *data, size_t size);
  // A write callback (offset, bytes, size, token) whose token is an AssembledFile.
  static void Callback(uint64_t offset, const uint8_t *data, uint32_t size, void *token);

  const std::vector<uint8_t> &bytes() const { return bytes_; }
  // Empty, or what went wrong with the offsets.
  const std::string &fault() const { return fault_; }
  // Writes the bytes to `path`; false on failure.
  bool Save(const std::string &path) const;

private:
  std::vector<uint8_t> bytes_;
  std::string fault_;
};

// The first box at `path` (types from the top level down, "moov/trak/mdia"), header included;
// empty when absent. Only the containers this muxer writes are entered.
std::vector<uint8_t> FindBox(const std::vector<uint8_t> &file, const std::string &path);
// Every box at `path`.
std::vector<std::vector<uint8_t>> FindBoxes(const std::vector<uint8_t> &file,
                                            const std::string &path);
uint32_t Be32(const uint8_t *bytes);

struct ProbedStream {
  std::string codec_name;
  int width = 0;
  int height = 0;
  int sample_rate = 0;
  int channels = 0;
  int64_t frames = 0;
  double duration = 0;
};

struct ProbeResult {
  bool ran = false;
  // ffprobe's standard error: empty for a file it reads without complaint.
  std::string errors;
  std::vector<ProbedStream> streams;
  double format_duration = 0;
  // The stream of a codec, or null.
  const ProbedStream *Find(const std::string &codec) const;
};

// ffprobe -v error -show_streams -show_format.
ProbeResult ProbeMp4(const std::string &path);
// The messages of ffmpeg -v error decoding every track of the file; "ffmpeg failed" when it
// exits with an error.
std::string DecodeMessages(const std::string &path);
// The top-level boxes ffmpeg's demuxer reads, in file order (from ffprobe -v trace).
std::vector<std::string> TopLevelBoxes(const std::string &path);
// The file's video track decoded by ffmpeg into I420 frames, or its audio track into mono 16-bit
// samples at 48 kHz; false when ffmpeg fails.
bool DecodeVideo(const std::string &path, std::vector<uint8_t> &frames);
bool DecodeAudio(const std::string &path, std::vector<int16_t> &samples);
// An assembled recording with one H.264 and one AAC track, saved and read by the peers.
struct AvFileCheck {
  // Empty, or every complaint met: the offsets' fault, a failed save, ffprobe's messages, a
  // missing track, ffmpeg's decoding messages.
  std::string faults;
  ProbedStream video;
  ProbedStream audio;
};
// `file` saved at `path`, probed by ffprobe and decoded by ffmpeg.
AvFileCheck CheckAvFile(const AssembledFile &file, const std::string &path);
// A raw Annex-B stream decoded by ffmpeg into I420 frames.
bool DecodeAnnexB(const std::vector<uint8_t> &stream, const std::string &folder,
                  std::vector<uint8_t> &frames);
// The Annex-B stream of the file's video track (ffmpeg -c copy -bsf h264_mp4toannexb).
bool ExtractAnnexB(const std::string &path, std::vector<uint8_t> &stream);

} // namespace testing_media

#endif // TESTING_MP4_FILE_H_
