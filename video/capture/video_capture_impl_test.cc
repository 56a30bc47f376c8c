/*
 * Feeds hand-made pictures to the shared capture base through a back-end that does nothing itself,
 * and checks what an observer receives. One small two-coloured I420 picture is the reference:
 * InRawLayout rewrites it in a device's layout, Describe wraps the bytes, and the delivered frame
 * is compared with the reference. Everything runs on the test's thread, and the observer is called
 * before IncomingFrame returns, so no test has to wait.
 */
#include "video/capture/video_capture_impl.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libyuv.h>

namespace webrtc {
namespace {

// Copies every frame, because the reference it is given is to the module's one reused frame. The
// capacity is noted from that live frame and not read from the copy.
class RecordingObserver : public VideoCaptureModuleObserver {
public:
  void OnCaptureState(VideoCaptureState) override {}
  void OnIncomingCapturedFrame(VideoFrame &frame) override {
    frames.push_back(frame);
    capacities.push_back(frame.capacity);
  }
  void OnCaptureNotice(const char *) override {}
  void OnFocusPoint(bool, float, float) override {}
  void OnExposureReport(float, float, float, bool) override {}
  std::vector<VideoFrame> frames;
  std::vector<uint32_t> capacities;
};

// The least a back-end must supply. It notes the id given to InitDevice, so that a test can tell
// whether Init got that far.
class BareCapture : public VideoCaptureImpl {
public:
  int32_t InitDevice(const char *id) override {
    init_device_id = id;
    return 0;
  }
  int32_t StartCapture(const VideoCaptureCapability &) override { return 0; }
  int32_t StopCapture() override { return 0; }
  std::string init_device_id;
};

// Both sizes are even and the height divides by 4, so the chroma planes are a whole 8x4 and the
// colour edge falls between two of their rows.
constexpr int kWidth = 16;
constexpr int kHeight = 8;

// An I420 picture whose top half is dark red and bottom half bright blue, so that a picture
// read upside down shows.
std::vector<uint8_t> ReferencePicture() {
  // 16 * 8 * 3 / 2 = 192 bytes: 128 of luma, then 32 each of U and V.
  std::vector<uint8_t> picture(kWidth * kHeight * 3 / 2);
  uint8_t *u = picture.data() + kWidth * kHeight;
  uint8_t *v = u + kWidth * kHeight / 4;
  for (int row = 0; row < kHeight; ++row)
    std::memset(picture.data() + row * kWidth, row < kHeight / 2 ? 70 : 170, kWidth);
  for (int row = 0; row < kHeight / 2; ++row) {
    // Chroma has half the rows of luma, so its colour changes at row 2, which lies over luma rows
    // 4 and 5.
    std::memset(u + row * kWidth / 2, row < kHeight / 4 ? 110 : 140, kWidth / 2);
    std::memset(v + row * kWidth / 2, row < kHeight / 4 ? 150 : 120, kWidth / 2);
  }
  return picture;
}

// The reference picture in a device's raw layout.
std::vector<uint8_t> InRawLayout(int32_t raw_type) {
  const std::vector<uint8_t> i420 = ReferencePicture();
  const uint8_t *y = i420.data();
  const uint8_t *u = y + kWidth * kHeight;
  const uint8_t *v = u + kWidth * kHeight / 4;
  const int cw = kWidth / 2;
  // Four bytes a pixel, 512 in all, is what the largest layout here needs. The smaller libyuv
  // layouts leave the rest zero, while the planar cases replace the vector with one of 192 bytes.
  std::vector<uint8_t> raw(kWidth * kHeight * 4);
  uint8_t *out = raw.data();
  switch (raw_type) {
  case kRawI420:
  case kRawIYUV:
    raw.assign(i420.begin(), i420.end());
    break;
  case kRawYV12:
    raw.assign(i420.begin(), i420.end());
    // YV12 is I420 with the chroma planes swapped: V goes to byte 128 and U to byte 160.
    std::memcpy(&raw[kWidth * kHeight], v, kWidth * kHeight / 4);
    std::memcpy(&raw[kWidth * kHeight * 5 / 4], u, kWidth * kHeight / 4);
    break;
  case kRawNV12:
    libyuv::I420ToNV12(y, kWidth, u, cw, v, cw, out, kWidth, out + kWidth * kHeight, kWidth, kWidth,
                       kHeight);
    break;
  case kRawNV21:
    libyuv::I420ToNV21(y, kWidth, u, cw, v, cw, out, kWidth, out + kWidth * kHeight, kWidth, kWidth,
                       kHeight);
    break;
  case kRawYUY2:
    libyuv::I420ToYUY2(y, kWidth, u, cw, v, cw, out, kWidth * 2, kWidth, kHeight);
    break;
  case kRawUYVY:
    libyuv::I420ToUYVY(y, kWidth, u, cw, v, cw, out, kWidth * 2, kWidth, kHeight);
    break;
  case kRawRGB24:
    // The negative height makes libyuv write the rows bottom-up, as Windows cameras hand over
    // RGB24. The frame must still come out upright.
    libyuv::I420ToRGB24(y, kWidth, u, cw, v, cw, out, kWidth * 3, kWidth, -kHeight);
    break;
  // One layout serves both types: libyuv's ARGB lies in memory as B, G, R, A.
  case kRawARGB:
  case kRawBGRA:
    libyuv::I420ToARGB(y, kWidth, u, cw, v, cw, out, kWidth * 4, kWidth, kHeight);
    break;
  default:
    break; // the bytes do not matter for types that are never delivered
  }
  return raw;
}

// The description points into data without copying, so the vector has to live until the picture
// has been handed in.
CaptureFrameDescription Describe(int32_t raw_type, const std::vector<uint8_t> &data) {
  CaptureFrameDescription picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.rawType = raw_type;
  picture.bufferKind = 1;
  picture.data = data.data();
  return picture;
}

TEST(VideoCaptureImplTest, EveryRawTypeIsConvertedUprightOrDropped) {
  struct Case {
    int32_t raw_type;
    bool delivered;
    // The largest difference allowed for any byte. YUV layouts only rearrange the samples and must
    // match exactly; a trip through RGB rounds, so it may be off by 3.
    int tolerance;
  } cases[] = {
      {kRawI420, true, 0},      {kRawYV12, true, 0},    {kRawYUY2, true, 0},
      {kRawUYVY, true, 0},      {kRawIYUV, true, 0},    {kRawARGB, true, 3},
      {kRawRGB24, true, 3},     {kRawRGB565, false, 0}, {kRawARGB4444, false, 0},
      {kRawARGB1555, false, 0}, {kRawMJPEG, false, 0},  {kRawNV12, true, 0},
      {kRawNV21, true, 0},      {kRawBGRA, true, 3},    {kRawUnknown, false, 0},
      {14, false, 0},           {-1, false, 0},
  };
  const std::vector<uint8_t> reference = ReferencePicture();
  for (const Case &c : cases) {
    RecordingObserver observer;
    BareCapture capture;
    ASSERT_EQ(0, capture.Init("cam", &observer, kCaptureDeviceCamera));
    const std::vector<uint8_t> raw = InRawLayout(c.raw_type);
    // The result is not looked at: whether a frame reached the observer decides the case.
    capture.IncomingFrame(Describe(c.raw_type, raw), 1000);
    ASSERT_EQ(c.delivered ? 1u : 0u, observer.frames.size()) << "raw type " << c.raw_type;
    if (!c.delivered)
      continue;
    const VideoFrame &frame = observer.frames[0];
    EXPECT_EQ(kVideoI420, frame.video_type);
    ASSERT_EQ(reference.size(), frame.length);
    for (size_t i = 0; i < reference.size(); ++i)
      ASSERT_NEAR(reference[i], frame.buffer[i], c.tolerance)
          << "raw type " << c.raw_type << " byte " << i;
  }
}

TEST(VideoCaptureImplTest, AnNv12SecondPlaneElsewhereIsFollowed) {
  std::vector<uint8_t> raw = InRawLayout(kRawNV12);
  std::vector<uint8_t> chroma(raw.begin() + kWidth * kHeight,
                              raw.begin() + kWidth * kHeight * 3 / 2);
  // Wiping the chroma behind the luma makes the test tell: a conversion that ignored secondPlane
  // would read zeros and not match the reference.
  std::fill(raw.begin() + kWidth * kHeight, raw.end(), 0);
  CaptureFrameDescription picture = Describe(kRawNV12, raw);
  picture.secondPlane = chroma.data();
  RecordingObserver observer;
  BareCapture capture;
  capture.Init("cam", &observer, kCaptureDeviceCamera);
  capture.IncomingFrame(picture, 1000);
  ASSERT_EQ(1u, observer.frames.size());
  EXPECT_EQ(0, std::memcmp(ReferencePicture().data(), observer.frames[0].buffer,
                           kWidth * kHeight * 3 / 2));
}

TEST(VideoCaptureImplTest, RepeatedAndOverRateTimesAreDroppedUnlessForced) {
  struct Step {
    uint32_t time_ms;
    bool forced;
    bool delivered;
  };
  // Each case starts with a new module, so its first step has no earlier time to repeat. In the
  // last case the times lie 34 ms apart, just over the 33 ms interval of 30 fps.
  struct Case {
    const char *name;
    uint32_t max_fps;
    std::vector<Step> steps;
  } cases[] = {
      {"same time twice", 30, {{1000, false, true}, {1000, false, false}}},
      {"same time forced", 30, {{1000, false, true}, {1000, true, true}}},
      {"forced first, then same time", 30, {{1000, true, true}, {1000, false, false}}},
      {"distinct times at the rate", 30, {{1000, false, true}, {1034, false, true}}},
  };
  const std::vector<uint8_t> raw = InRawLayout(kRawI420);
  for (const Case &c : cases) {
    RecordingObserver observer;
    BareCapture capture;
    capture.Init("cam", &observer, kCaptureDeviceCamera);
    capture.SetCaptureFrameRate(c.max_fps);
    size_t expected = 0;
    for (const Step &step : c.steps) {
      if (step.forced)
        capture.IncomingForcedFrame(Describe(kRawI420, raw), step.time_ms);
      else
        capture.IncomingFrame(Describe(kRawI420, raw), step.time_ms);
      // Adds 1 or 0, so expected is the running total after each step and a wrong drop shows at
      // its own step.
      expected += step.delivered;
      EXPECT_EQ(expected, observer.frames.size()) << c.name << " at " << step.time_ms;
    }
  }
}

TEST(VideoCaptureImplTest, FramesCarryTheirSourceAndTime) {
  const std::vector<uint8_t> raw = InRawLayout(kRawI420);
  RecordingObserver observer;
  BareCapture camera;
  camera.Init("cam", &observer, kCaptureDeviceCamera);
  camera.IncomingFrame(Describe(kRawI420, raw), 0);
  CaptureFrameDescription rotated = Describe(kRawI420, raw);
  rotated.rotation = 90;
  // Forced, so that neither the time check nor the rate limit can hold back the second frame.
  camera.IncomingForcedFrame(rotated, 5000);
  ASSERT_EQ(2u, observer.frames.size());
  // Stamped with the current time for the checks, but the frame's time stays 0.
  EXPECT_EQ(0u, observer.frames[0].time_ms);
  EXPECT_EQ(0, observer.frames[0].preview_only);
  EXPECT_EQ(0, observer.frames[0].screen_content);
  EXPECT_EQ(kSourceCamera, observer.frames[0].source_kind);
  EXPECT_EQ(5000u, observer.frames[1].time_ms);
  EXPECT_EQ(1, observer.frames[1].preview_only);
  EXPECT_EQ(90, observer.frames[1].rotation);

  RecordingObserver desktop_observer;
  BareCapture desktop;
  // screen_content follows the kind given to Init, not IsScreenCapture, which is still false for
  // this back-end.
  desktop.Init("0", &desktop_observer, kCaptureDeviceDesktop);
  desktop.IncomingFrame(Describe(kRawI420, raw), 1000);
  ASSERT_EQ(1u, desktop_observer.frames.size());
  EXPECT_EQ(1, desktop_observer.frames[0].screen_content);
}

TEST(VideoCaptureImplTest, AnOddSizedPictureStaysInsideTheFrame) {
  // 420 bytes, exactly one 15x7 ARGB picture. With odd sizes the last chroma column and row cover
  // only part of a 2x2 block.
  std::vector<uint8_t> raw(15 * 7 * 4, 77);
  CaptureFrameDescription picture = Describe(kRawARGB, raw);
  picture.width = 15;
  picture.height = 7;
  RecordingObserver observer;
  BareCapture capture;
  capture.Init("cam", &observer, kCaptureDeviceCamera);
  capture.IncomingFrame(picture, 1000);
  ASSERT_EQ(1u, observer.frames.size());
  // The reported length is the I420 size, even though the buffer is allocated with rounded-up
  // chroma planes.
  EXPECT_EQ(I420BufferSize(15, 7), observer.frames[0].length);
}

TEST(VideoCaptureImplTest, NativeHandlesPassWithoutConversion) {
  // Only its address matters, as a handle to recognise again; no conversion reads through it.
  int texture = 0;
  CaptureFrameDescription picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.rawType = kRawNV12;
  picture.nativeHandle = &texture;
  RecordingObserver observer;
  BareCapture capture;
  capture.Init("cam", &observer, kCaptureDeviceCamera);
  capture.IncomingFrame(picture, 1000);
  capture.IncomingForcedFrame(picture, 2000);
  ASSERT_EQ(2u, observer.frames.size());
  EXPECT_EQ(&texture, observer.frames[0].native_handle);
  EXPECT_EQ(kVideoNV12, observer.frames[0].video_type);
  EXPECT_EQ(0u, observer.frames[0].length);
  // The forced picture also gets a buffer of at least one I420 picture, 16 * 8 * 12 / 8 = 192
  // bytes, next to its handle.
  EXPECT_GE(observer.capacities[1], kWidth * kHeight * 12u / 8u);
}

TEST(VideoCaptureImplTest, InitTakesIdsShorterThan1024Bytes) {
  struct Case {
    size_t length;
    int32_t result;
  } cases[] = {{0, 0}, {1023, 0}, {1024, -1}, {5000, -1}};
  for (const Case &c : cases) {
    BareCapture capture;
    const std::string id(c.length, 'x');
    EXPECT_EQ(c.result, capture.Init(id.c_str(), nullptr, kCaptureDeviceCamera)) << c.length;
    // A refused id must stop before InitDevice, which leaves the recorded id empty. The empty id
    // itself is accepted.
    EXPECT_EQ(c.result == 0 ? id : std::string(), capture.init_device_id) << c.length;
  }
  BareCapture capture;
  EXPECT_EQ(-1, capture.Init(nullptr, nullptr, kCaptureDeviceCamera));
}

// Rates are clamped to 3..31 and the interval is cut to whole milliseconds: 100 becomes 31, and
// 1000 / 31 gives 32.
TEST(VideoCaptureImplTest, FrameRatesAreClampedAndAnsweredAsIntervals) {
  struct Case {
    uint32_t fps;
    int32_t interval;
  } cases[] = {{0, 333}, {3, 333}, {15, 66}, {30, 33}, {31, 32}, {100, 32}};
  for (const Case &c : cases) {
    BareCapture capture;
    EXPECT_EQ(c.interval, capture.SetCaptureFrameRate(c.fps)) << c.fps;
  }
}

TEST(VideoCaptureImplTest, TheDefaultsAreThoseOfACameraAt640x480) {
  BareCapture capture;
  EXPECT_FALSE(capture.IsScreenCapture());
  EXPECT_EQ(-1, capture.ForceNextFrame(true));
  // Null pointers will do, because the base class answers without touching its arguments.
  EXPECT_FALSE(capture.GetExposureLimits(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(640, capture.requested_capability().width);
  EXPECT_EQ(480, capture.requested_capability().height);
  EXPECT_EQ(30, capture.requested_capability().maxFPS);
  EXPECT_EQ(kRawI420, capture.requested_capability().rawType);
  // The actual format stays unknown until a back-end has filled it in; only the requested one has
  // a default.
  EXPECT_EQ(kRawUnknown, capture.capture_capability().rawType);
}

} // namespace
} // namespace webrtc
