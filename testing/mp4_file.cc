#include "testing/mp4_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace testing_media {
namespace {

// Runs a shell command; its standard output, with standard error in `errors` when given.
bool Run(const std::string &command, std::string *output, std::string *errors) {
  char error_path[] = "/tmp/recorder_test_XXXXXX";
  const int fd = mkstemp(error_path);
  if (fd < 0)
    return false;
  close(fd);
  const std::string full = command + " 2>" + error_path;
  FILE *pipe = popen(full.c_str(), "r");
  if (!pipe) {
    std::remove(error_path);
    return false;
  }
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    text.append(buffer, got);
  const int status = pclose(pipe);
  if (output)
    *output = text;
  if (errors) {
    std::ifstream in(error_path, std::ios::binary);
    errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(error_path);
  return status == 0;
}

bool ReadBinary(const std::string &path, std::string &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// ffmpeg's output file `out` for `arguments` (its input and options), read whole and removed;
// false when ffmpeg or the read fails.
bool FfmpegOutput(const std::string &arguments, const std::string &out, std::string &bytes) {
  if (!Run("ffmpeg -nostdin -v error -y " + arguments + " '" + out + "'", nullptr, nullptr) ||
      !ReadBinary(out, bytes))
    return false;
  std::remove(out.c_str());
  return true;
}

// Bytes between a box's header and its first child.
size_t ChildrenOffset(const std::string &type) {
  if (type == "meta")
    return 12;
  if (type == "stsd" || type == "dref")
    return 16;
  if (type == "avc1")
    return 86;
  if (type == "mp4a")
    return 36;
  return 8;
}

void Collect(const std::vector<uint8_t> &file, size_t begin, size_t end,
             const std::vector<std::string> &path, size_t depth,
             std::vector<std::vector<uint8_t>> &found) {
  size_t at = begin;
  while (at + 8 <= end) {
    const uint32_t size = Be32(file.data() + at);
    if (size < 8 || at + size > end)
      return;
    const std::string type(reinterpret_cast<const char *>(file.data() + at + 4), 4);
    if (type == path[depth]) {
      if (depth + 1 == path.size())
        found.emplace_back(file.begin() + static_cast<ptrdiff_t>(at),
                           file.begin() + static_cast<ptrdiff_t>(at + size));
      else
        Collect(file, at + ChildrenOffset(type), at + size, path, depth + 1, found);
    }
    at += size;
  }
}

} // namespace

uint32_t Be32(const uint8_t *bytes) {
  return (uint32_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

std::vector<std::vector<uint8_t>> FindBoxes(const std::vector<uint8_t> &file,
                                            const std::string &path) {
  std::vector<std::string> parts;
  std::istringstream split(path);
  std::string part;
  while (std::getline(split, part, '/'))
    parts.push_back(part);
  std::vector<std::vector<uint8_t>> found;
  if (!parts.empty())
    Collect(file, 0, file.size(), parts, 0, found);
  return found;
}

std::vector<uint8_t> FindBox(const std::vector<uint8_t> &file, const std::string &path) {
  std::vector<std::vector<uint8_t>> found = FindBoxes(file, path);
  return found.empty() ? std::vector<uint8_t>() : found.front();
}

void AssembledFile::Write(uint64_t offset, const uint8_t *data, size_t size) {
  if (offset != bytes_.size() && fault_.empty())
    fault_ = "piece at " + std::to_string(offset) + " after " + std::to_string(bytes_.size());
  if (offset + size > bytes_.size())
    bytes_.resize(offset + size);
  std::copy(data, data + size, bytes_.begin() + static_cast<ptrdiff_t>(offset));
}

void AssembledFile::Callback(uint64_t offset, const uint8_t *data, uint32_t size, void *token) {
  static_cast<AssembledFile *>(token)->Write(offset, data, size);
}

bool AssembledFile::Save(const std::string &path) const {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes_.data()),
            static_cast<std::streamsize>(bytes_.size()));
  return static_cast<bool>(out);
}

const ProbedStream *ProbeResult::Find(const std::string &codec) const {
  for (const ProbedStream &stream : streams) {
    if (stream.codec_name == codec)
      return &stream;
  }
  return nullptr;
}

ProbeResult ProbeMp4(const std::string &path) {
  ProbeResult result;
  std::string output;
  result.ran =
      Run("ffprobe -v error -show_streams -show_format '" + path + "'", &output, &result.errors);
  std::istringstream lines(output);
  std::string line;
  ProbedStream *stream = nullptr;
  bool in_format = false;
  while (std::getline(lines, line)) {
    if (line == "[STREAM]") {
      result.streams.emplace_back();
      stream = &result.streams.back();
      continue;
    }
    if (line == "[FORMAT]") {
      in_format = true;
      stream = nullptr;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (in_format && key == "duration")
      result.format_duration = std::atof(value.c_str());
    if (!stream)
      continue;
    if (key == "codec_name")
      stream->codec_name = value;
    else if (key == "width")
      stream->width = std::atoi(value.c_str());
    else if (key == "height")
      stream->height = std::atoi(value.c_str());
    else if (key == "sample_rate")
      stream->sample_rate = std::atoi(value.c_str());
    else if (key == "channels")
      stream->channels = std::atoi(value.c_str());
    else if (key == "nb_frames")
      stream->frames = std::atoll(value.c_str());
    else if (key == "duration")
      stream->duration = std::atof(value.c_str());
  }
  return result;
}

std::string DecodeMessages(const std::string &path) {
  std::string errors;
  if (!Run("ffmpeg -nostdin -v error -i '" + path + "' -f null -", nullptr, &errors))
    return "ffmpeg failed: " + errors;
  return errors;
}

AvFileCheck CheckAvFile(const AssembledFile &file, const std::string &path) {
  AvFileCheck check;
  if (!file.fault().empty())
    check.faults += "assembly: " + file.fault() + "\n";
  if (!file.Save(path))
    return {check.faults + "cannot save " + path, {}, {}};
  const ProbeResult probe = ProbeMp4(path);
  if (!probe.ran)
    return {check.faults + "ffprobe failed: " + probe.errors, {}, {}};
  if (!probe.errors.empty())
    check.faults += "ffprobe: " + probe.errors + "\n";
  const ProbedStream *video = probe.Find("h264");
  const ProbedStream *audio = probe.Find("aac");
  if (video)
    check.video = *video;
  else
    check.faults += "no h264 track\n";
  if (audio)
    check.audio = *audio;
  else
    check.faults += "no aac track\n";
  const std::string decoding = DecodeMessages(path);
  if (!decoding.empty())
    check.faults += "ffmpeg: " + decoding;
  return check;
}

std::vector<std::string> TopLevelBoxes(const std::string &path) {
  std::string trace;
  Run("ffprobe -v trace '" + path + "'", nullptr, &trace);
  std::vector<std::string> boxes;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t type = line.find("type:'");
    if (type == std::string::npos || line.find("parent:'root'") == std::string::npos)
      continue;
    boxes.push_back(line.substr(type + 6, 4));
  }
  return boxes;
}

bool DecodeVideo(const std::string &path, std::vector<uint8_t> &frames) {
  std::string bytes;
  if (!FfmpegOutput("-i '" + path + "' -map 0:v:0 -f rawvideo -pix_fmt yuv420p", path + ".yuv",
                    bytes))
    return false;
  frames.assign(bytes.begin(), bytes.end());
  return true;
}

bool DecodeAudio(const std::string &path, std::vector<int16_t> &samples) {
  std::string bytes;
  if (!FfmpegOutput("-i '" + path + "' -map 0:a:0 -f s16le -ac 1 -ar 48000", path + ".pcm", bytes))
    return false;
  samples.resize(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return true;
}

bool DecodeAnnexB(const std::vector<uint8_t> &stream, const std::string &folder,
                  std::vector<uint8_t> &frames) {
  const std::string path = folder + "raw.h264";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(stream.data()),
              static_cast<std::streamsize>(stream.size()));
  }
  std::string bytes;
  if (!FfmpegOutput("-f h264 -i '" + path + "' -f rawvideo -pix_fmt yuv420p", path + ".yuv", bytes))
    return false;
  frames.assign(bytes.begin(), bytes.end());
  return true;
}

bool ExtractAnnexB(const std::string &path, std::vector<uint8_t> &stream) {
  std::string bytes;
  if (!FfmpegOutput("-i '" + path + "' -map 0:v:0 -c copy -bsf:v h264_mp4toannexb -f h264",
                    path + ".h264", bytes))
    return false;
  stream.assign(bytes.begin(), bytes.end());
  return true;
}

} // namespace testing_media
