// Runs a processing module over test signals block by block and reads back the settings
// records of its debug file, for the processing components' tests. Test thread.
#ifndef AUDIO_PROCESSING_TEST_CAPTURE_H_
#define AUDIO_PROCESSING_TEST_CAPTURE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/processing/debug_record.h"

namespace webrtc {

class AudioProcessing;

namespace test {

// Runs every 10 ms block of `input` (interleaved, `channels`) through ProcessCaptureFrame,
// calling `before_block` ahead of each; answers the output samples (channels as they come
// out) and stores each block's voice-activity mark and result.
struct CaptureRun {
  std::vector<int16_t> output;
  std::vector<int> activity;
  std::vector<int> results;
};
CaptureRun RunCapture(AudioProcessing &module, const std::vector<int16_t> &input, int rate,
                      int channels, const std::function<void(int block)> &before_block = {});

// The Configure records of a debug file, in order.
std::vector<audioproc::Configure> ConfigureRecords(const std::string &path);

} // namespace test
} // namespace webrtc

#endif // AUDIO_PROCESSING_TEST_CAPTURE_H_
