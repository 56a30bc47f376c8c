#include "audio/processing/test_capture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "audio/processing/audio_processing.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace test {
namespace {

uint32_t LittleEndian32(const std::string &bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

} // namespace

CaptureRun RunCapture(AudioProcessing &module, const std::vector<int16_t> &input, int rate,
                      int channels, const std::function<void(int block)> &before_block) {
  CaptureRun run;
  const int block_samples = rate / 100;
  const int blocks = static_cast<int>(input.size() / (block_samples * channels));
  for (int block = 0; block < blocks; ++block) {
    AudioFrame frame;
    frame.UpdateFrame(0, 0, block_samples, rate, 0, AudioFrame::kVadUnknown, channels);
    std::copy_n(input.begin() + static_cast<long>(block) * block_samples * channels,
                block_samples * channels, frame.data_);
    if (before_block)
      before_block(block);
    run.results.push_back(module.ProcessCaptureFrame(&frame));
    run.activity.push_back(frame.vad_activity_);
    run.output.insert(run.output.end(), frame.data_,
                      frame.data_ + block_samples * frame.num_channels_);
  }
  return run;
}

std::vector<audioproc::Configure> ConfigureRecords(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<audioproc::Configure> records;
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const uint32_t length = LittleEndian32(bytes, at);
    if (length < 4 || at + 4 + length > bytes.size())
      break;
    if (LittleEndian32(bytes, at + 4) == audioproc::DebugRecord::kConfigure) {
      records.emplace_back();
      records.back().Parse(bytes.data() + at + 8, length - 4);
    }
    at += 4 + length;
  }
  return records;
}

} // namespace test
} // namespace webrtc
