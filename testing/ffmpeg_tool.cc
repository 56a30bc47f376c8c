#include "testing/ffmpeg_tool.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testing_media {

bool FfmpegAvailable() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

bool RunFfmpeg(const std::string &arguments) {
  const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool DecodeWithFfmpeg(const std::string &path, std::vector<int16_t> &samples) {
  const std::string raw = path + ".raw";
  if (!RunFfmpeg("-i '" + path + "' -f s16le -c:a pcm_s16le '" + raw + "'"))
    return false;
  std::ifstream in(raw, std::ios::binary);
  if (!in)
    return false;
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  samples.clear();
  // s16le: little-endian whatever the host.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  return true;
}

} // namespace testing_media
