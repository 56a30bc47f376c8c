// Two video engines in one process, each with its own "voip.net" thread, joined by a simulated
// link each way: the sending engine captures a virtual test-pattern camera and sends on one
// channel; the receiving engine's channel gets the packets and its render callback records the
// frame number and quality of every picture it shows. The test thread drives it.
#ifndef VIDEO_ENGINE_ENGINE_PAIR_HARNESS_H_
#define VIDEO_ENGINE_ENGINE_PAIR_HARNESS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread.h"
#include "testing/simulated_link.h"
#include "video/coding/vie_frame_callback.h"
#include "video/engine/video_channel_observer.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_base.h"
#include "video/engine/vie_capture.h"
#include "video/engine/vie_codec.h"
#include "video/engine/vie_rtp_rtcp.h"

namespace webrtc {
namespace test {

struct RenderedPicture {
  int frame_number = -1;
  // False when the number's blocks were unreadable and the closest pattern picture named it.
  bool number_read = false;
  double psnr = 0; // against the pattern picture of that number
  uint32_t width = 0;
  uint32_t height = 0;
  int64_t capture_to_render_ms = 0;
};

// The luma plane of a rendered picture.
struct RenderedFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> luma;
};

// The capture time of each pattern number, seen through the sending engine's preview callback
// on its capture thread.
class CaptureTimes : public ViEFrameCallback {
public:
  void DeliverFrame(const VideoFrame &frame) override;
  // 0 when the number was not seen.
  int64_t CapturedAt(int frame_number);
  // The pattern picture of that number as the camera gave it, scaled to width x height the way
  // the capture buffer fits a picture into the send size.
  VideoFrame Reference(int frame_number, uint32_t width, uint32_t height);

private:
  std::mutex lock_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<int64_t> captured_ms_ = std::vector<int64_t>(0x10000, 0);
};

// The receiving channel's render callback, called on the render stream's thread.
class RenderedPictures : public ViEFrameCallback {
public:
  explicit RenderedPictures(CaptureTimes *captured) : captured_(captured) {}
  void DeliverFrame(const VideoFrame &frame) override;
  bool WaitFor(size_t count, std::chrono::milliseconds limit);
  std::vector<RenderedPicture> pictures();
  RenderedFrame last_frame();
  // Off: no PSNR is measured (its cost would count as the loop's in a benchmark).
  void set_scoring(bool on) { scoring_.store(on); }

private:
  static constexpr int kSearchWindow = 8;

  // The PSNR against the pattern picture of its number, which it names when unreadable.
  void Score(const VideoFrame &frame, RenderedPicture *picture) const;

  CaptureTimes *const captured_;
  std::atomic<bool> scoring_{true};
  // The render thread's alone.
  int last_number_ = -1;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<RenderedPicture> pictures_;
  RenderedFrame last_frame_;
};

// One datagram as a channel sent it.
struct SentDatagram {
  bool rtcp = false;
  bool from_sender = false;
  std::vector<uint8_t> bytes;
};

class EnginePair {
public:
  struct Options {
    uint16_t width = 320;
    uint16_t height = 240;
    uint32_t frame_rate = 15;
    uint32_t max_kbps = 600;
    // The encoder's speed (VP8 cpu-used); the engine keeps it at -3 or below.
    int32_t complexity = 0;
    // The first screen instead of the test-pattern camera.
    bool capture_screen = false;
  };
  // Called on a sending engine's RTP thread with every datagram before the link takes it.
  using Tap = std::function<void(const SentDatagram &)>;

  EnginePair();
  ~EnginePair();
  EnginePair(const EnginePair &) = delete;
  EnginePair &operator=(const EnginePair &) = delete;

  // Both engines made and initialised, the camera capturing, the channels joined and the first
  // one sending; false with the failed step in `error`.
  bool Start(const Options &options, std::string *error);
  // Stops sending and capturing; the engines and channels stay until the pair is destroyed.
  void Stop();

  SimulatedLink &forward_link() { return *forward_link_; }
  SimulatedLink &backward_link() { return *backward_link_; }
  RenderedPictures &rendered() { return rendered_; }
  void set_tap(Tap tap);
  // Another channel on the receiving engine that gets every datagram the first one gets, its
  // pictures to `rendered` (which outlives the pair); -1 when the engine refuses it.
  int AddReceivingChannel(RenderedPictures *rendered);

  struct Side;
  Side &sender() { return *sender_; }
  Side &receiver() { return *receiver_; }

  // The test pattern's camera, as the virtual device list describes it.
  static constexpr const char *kCameraId = "pair-cam";

private:
  class LinkSink;

  std::mutex tap_lock_;
  Tap tap_;
  talk_base::Thread link_thread_;
  std::unique_ptr<SimulatedLink> forward_link_;
  std::unique_ptr<SimulatedLink> backward_link_;
  std::mutex channels_lock_;
  std::vector<int> more_receiving_channels_;
  CaptureTimes captured_;
  RenderedPictures rendered_{&captured_};
  std::unique_ptr<Side> sender_;
  std::unique_ptr<Side> receiver_;
};

// One engine with its network thread, the four sub-interfaces and its channel.
struct EnginePair::Side {
  explicit Side(const char *name);
  ~Side();
  bool Create();

  talk_base::Thread network;
  VideoEngine *engine = nullptr;
  ViEBase *base = nullptr;
  ViECodec *codec = nullptr;
  ViECapture *capture = nullptr;
  ViERTP_RTCP *rtp = nullptr;
  int channel = -1;
  std::unique_ptr<LinkSink> sink;
};

} // namespace test
} // namespace webrtc

#endif // VIDEO_ENGINE_ENGINE_PAIR_HARNESS_H_
