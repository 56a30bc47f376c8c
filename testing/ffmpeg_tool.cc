#include "testing/ffmpeg_tool.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "testing/wait_until.h"

namespace testing_media {

bool FfmpegAvailable() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

bool RunFfmpeg(const std::string &arguments) {
  const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

FfmpegProcess::FfmpegProcess(const std::string &arguments) {
  const std::string command = "exec ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1";
  pid_ = fork();
  if (pid_ == 0) {
    execlp("sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
}

FfmpegProcess::~FfmpegProcess() { Wait(0); }

bool FfmpegProcess::Wait(int timeout_ms) {
  if (pid_ <= 0)
    return false;
  int status = 0;
  if (!talk_base::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return false;
  }
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeCameraClip(const std::string &path, int width, int height, int rate) {
  return RunFfmpeg("-f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                   std::to_string(height) + ":rate=" + std::to_string(rate) +
                   " -t 1 -pix_fmt yuv420p '" + path + "'");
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

double FfmpegPsnr(const std::string &source_path, int width, int height, const std::string &input) {
  const std::string log = source_path + ".psnr";
  const std::string command = "ffmpeg -nostdin -loglevel info -f rawvideo -pix_fmt yuv420p -s " +
                              std::to_string(width) + "x" + std::to_string(height) +
                              " -framerate 30 -i '" + source_path + "' " + input +
                              " -lavfi psnr -f null - 2>'" + log + "'";
  if (std::system(command.c_str()) != 0)
    return -1;
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("average:");
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 8);
}

} // namespace testing_media
