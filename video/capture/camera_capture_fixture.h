// What the camera capture tests share: a TELVO_VIDEO_DEVICES setting for the length of a test,
// the number of V4L2 cameras the machine lists ahead of the virtual ones, and an observer that
// keeps each delivered frame's number, size and thread name.
#ifndef VIDEO_CAPTURE_CAMERA_CAPTURE_FIXTURE_H_
#define VIDEO_CAPTURE_CAMERA_CAPTURE_FIXTURE_H_

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/video_source/moving_pattern.h"
#include "platform/video_source/video_device_list.h"
#include "video/capture/video_capture_defines.h"

namespace webrtc {

// The device setting is an environment variable and so shared by the whole process; TearDown()
// removes it to keep it from the next test. A derived fixture that overrides TearDown() must call
// this one.
class CameraDevicesFixture : public ::testing::Test {
protected:
  void UseDevices(const std::string &description) {
    setenv(video_source::kVideoDevicesVariable, description.c_str(), 1);
    // Counting starts over on each call and follows setenv(), so the number belongs to the new
    // setting.
    real_cameras_ = 0;
    for (const auto &entry : video_source::ListVideoDevices())
      real_cameras_ += entry.kind == video_source::DeviceKind::kV4l2;
  }
  void TearDown() override {
    unsetenv(video_source::kVideoDevicesVariable);
    for (const std::string &path : clips_)
      std::remove(path.c_str());
  }
  // A Y4M clip of numbered pattern frames; the path is removed after the test.
  std::string WriteClip(int width, int height, int fps, int frames) {
    char path[] = "/tmp/capture_clip_XXXXXX";
    // Replaces the XXXXXX in `path` and creates the file. Only the unique name is needed, so the
    // descriptor is closed at once and the stream opens the file again.
    const int fd = mkstemp(path);
    if (fd >= 0)
      close(fd);
    // Registered before anything is written, so an incomplete clip is removed too.
    clips_.push_back(path);
    std::ofstream file(path, std::ios::binary);
    file << "YUV4MPEG2 W" << width << " H" << height << " F" << fps << ":1\n";
    // I420 takes one and a half bytes per pixel. At 64x48 that is 4608 bytes, with U at 3072 and V
    // at 3840. Width and height must be even for these offsets to hold.
    std::vector<uint8_t> picture(static_cast<size_t>(width * height * 3 / 2));
    for (int number = 0; number < frames; ++number) {
      video_source::I420Planes planes{picture.data(), picture.data() + width * height,
                                      picture.data() + width * height * 5 / 4, width, width / 2};
      video_source::DrawTestPattern(static_cast<uint32_t>(number), width, height, planes);
      file << "FRAME\n";
      file.write(reinterpret_cast<const char *>(picture.data()),
                 static_cast<std::streamsize>(picture.size()));
    }
    return path;
  }
  uint32_t real_cameras_ = 0;
  std::vector<std::string> clips_;
};

struct DeliveredFrame {
  int number;
  uint32_t width, height;
  int32_t video_type;
  std::string thread;
};

class FrameCollector : public VideoCaptureModuleObserver {
public:
  void OnCaptureState(VideoCaptureState) override {}
  // Runs on the delivering thread, whose name it records. The frame number is read from the
  // picture right away, so only plain values are kept and not the frame's buffer.
  void OnIncomingCapturedFrame(VideoFrame &frame) override {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    DeliveredFrame delivered{video_source::ReadPatternFrameNumber(
                                 frame.buffer, static_cast<int>(frame.width),
                                 static_cast<int>(frame.width), static_cast<int>(frame.height)),
                             frame.width, frame.height, frame.video_type, name};
    std::lock_guard<std::mutex> hold(lock_);
    frames_.push_back(delivered);
    arrived_.notify_all();
  }
  void OnCaptureNotice(const char *) override {}
  void OnFocusPoint(bool, float, float) override {}
  void OnExposureReport(float, float, float, bool) override {}

  // Counts all frames since construction, not just new ones, so it returns at once if enough have
  // already arrived. False means the limit ran out first.
  bool WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    std::unique_lock<std::mutex> hold(lock_);
    return arrived_.wait_for(hold, limit, [&] { return frames_.size() >= count; });
  }
  // Returns a copy, so a test can inspect it while frames keep coming.
  std::vector<DeliveredFrame> Frames() {
    std::lock_guard<std::mutex> hold(lock_);
    return frames_;
  }

private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<DeliveredFrame> frames_;
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_CAMERA_CAPTURE_FIXTURE_H_
