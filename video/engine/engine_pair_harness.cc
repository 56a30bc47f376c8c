/*
 * Runs a sending and a receiving video engine in one process and records how pictures fare between
 * them. EnginePair::Start builds both sides, creates their channels, points the two links at them,
 * then starts the camera and, last, the sending. Each datagram a channel sends passes its LinkSink
 * to the tap and onto a link, which hands it to the other engine's channel. CaptureTimes and
 * RenderedPictures meet through the frame number drawn in the pattern: one stamps it at capture,
 * the other looks the stamp up and scores the picture against a redrawn one. Teardown silences
 * capture and links before the engines go.
 */
#include "video/engine/engine_pair_harness.h"

#include <cstdlib>
#include <cstring>

#include "base/tick_time.h"
#include "platform/video_source/moving_pattern.h"
#include "platform/video_source/video_device_list.h"
#include "testing/test_pattern.h"

namespace webrtc {
namespace test {
namespace {

constexpr uint8_t kVp8PayloadType = 120;
constexpr int32_t kBilinearFilter = 1;
constexpr int32_t kFitCrop = 1;

// The three planes lie back to back in one buffer without padding. Chroma sizes round up so that
// odd sizes fit: 5x3 takes 15 luma bytes and 3 * 2 = 6 for each chroma plane, 27 in all.
VideoFrame PatternPicture(uint32_t number, uint32_t width, uint32_t height) {
  VideoFrame picture(kVideoI420);
  const uint32_t luma = width * height;
  const uint32_t chroma = ((width + 1) / 2) * ((height + 1) / 2);
  picture.VerifyAndAllocate(luma + 2 * chroma);
  picture.length = luma + 2 * chroma;
  picture.width = width;
  picture.height = height;
  video_source::I420Planes planes;
  planes.y = picture.buffer;
  planes.u = picture.buffer + luma;
  planes.v = picture.buffer + luma + chroma;
  planes.y_stride = static_cast<int>(width);
  planes.uv_stride = static_cast<int>((width + 1) / 2);
  video_source::DrawTestPattern(number, static_cast<int>(width), static_cast<int>(height), planes);
  return picture;
}

int ReadNumber(const VideoFrame &frame) {
  // The number is read from the luma plane alone, so a buffer that holds at least that much is
  // enough.
  if (frame.buffer == nullptr || frame.length < frame.width * frame.height)
    return -1;
  return video_source::ReadPatternFrameNumber(frame.buffer, static_cast<int>(frame.width),
                                              static_cast<int>(frame.width),
                                              static_cast<int>(frame.height));
}

// The test-pattern camera, or the first screen.
std::string FindDevice(ViECapture &capture, bool screen) {
  char name[ViECapture::kDeviceTextSize];
  char id[ViECapture::kDeviceTextSize];
  const int devices = capture.NumberOfCaptureDevices();
  for (int index = 0; index < devices; ++index) {
    if (capture.GetCaptureDevice(index, name, id) != 0)
      continue;
    int first = 0, is_screen = 0;
    // A screen is told by the flag that GetDeviceValues fills in, the camera by kCameraId
    // occurring anywhere in its id. The first match wins; an empty result makes Start fail.
    if (screen ? capture.GetDeviceValues(id, &first, &is_screen) == 0 && is_screen == 1
               : std::strstr(id, EnginePair::kCameraId) != nullptr)
      return id;
  }
  return std::string();
}

} // namespace

void CaptureTimes::DeliverFrame(const VideoFrame &frame) {
  const int number = ReadNumber(frame);
  if (number < 0)
    return;
  std::lock_guard<std::mutex> guard(lock_);
  // The table has 65536 entries, so numbers wrap: 65537 lands on entry 1 and replaces the time
  // noted for picture 1.
  captured_ms_[number & 0xffff] = TickTime::MillisecondTimestamp();
  width_ = frame.width;
  height_ = frame.height;
}

int64_t CaptureTimes::CapturedAt(int frame_number) {
  std::lock_guard<std::mutex> guard(lock_);
  return captured_ms_[frame_number & 0xffff];
}

VideoFrame CaptureTimes::Reference(int frame_number, uint32_t width, uint32_t height) {
  uint32_t captured_width, captured_height;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Until a picture has been captured the size is 0, and the requested size stands in, which
    // also skips the scaling below. The lock covers just this copy, so drawing does not hold up
    // the capture thread.
    captured_width = width_ != 0 ? width_ : width;
    captured_height = height_ != 0 ? height_ : height;
  }
  const VideoFrame captured =
      PatternPicture(static_cast<uint32_t>(frame_number), captured_width, captured_height);
  if (captured_width == width && captured_height == height)
    return captured;
  // Picture 0 is drawn only to get an allocated target of the right size for ScaleTo.
  VideoFrame scaled = PatternPicture(0, width, height);
  captured.ScaleTo(scaled, kBilinearFilter, kFitCrop);
  return scaled;
}

void RenderedPictures::DeliverFrame(const VideoFrame &frame) {
  RenderedPicture picture;
  picture.frame_number = ReadNumber(frame);
  picture.number_read = picture.frame_number >= 0;
  picture.width = frame.width;
  picture.height = frame.height;
  // Scoring redraws pattern pictures and is slow, so it runs before the lock is taken and does not
  // block the test thread's readers.
  if (scoring_.load())
    Score(frame, &picture);
  // Only a number actually read moves the search window; a number guessed by Score could otherwise
  // lead later guesses astray.
  if (picture.number_read)
    last_number_ = picture.frame_number;
  // This comes after Score, which may have filled in the number of an unreadable picture. A stamp
  // of 0 means the number was not seen at capture, and the latency then stays 0.
  const int64_t captured = captured_->CapturedAt(picture.frame_number);
  if (captured > 0)
    picture.capture_to_render_ms = TickTime::MillisecondTimestamp() - captured;
  std::lock_guard<std::mutex> guard(lock_);
  pictures_.push_back(picture);
  last_frame_.width = frame.width;
  last_frame_.height = frame.height;
  if (frame.buffer != nullptr && frame.length >= frame.width * frame.height)
    last_frame_.luma.assign(frame.buffer, frame.buffer + frame.width * frame.height);
  arrived_.notify_all();
}

void RenderedPictures::Score(const VideoFrame &frame, RenderedPicture *picture) const {
  if (picture->number_read) {
    picture->psnr =
        I420Psnr(captured_->Reference(picture->frame_number, frame.width, frame.height), frame);
    return;
  }
  // A halved picture can blur the number's blocks: the closest of the pictures that may follow
  // the last one shown names it.
  for (int candidate = last_number_ + 1; candidate <= last_number_ + kSearchWindow; ++candidate) {
    const double psnr = I420Psnr(captured_->Reference(candidate, frame.width, frame.height), frame);
    // With 41 as the last number read, candidates 42 to 49 are tried. The best PSNR so far starts
    // at 0 and a tie keeps the earlier candidate; number_read stays false, so callers can tell a
    // guess from a reading.
    if (psnr > picture->psnr) {
      picture->psnr = psnr;
      picture->frame_number = candidate;
    }
  }
}

RenderedFrame RenderedPictures::last_frame() {
  std::lock_guard<std::mutex> guard(lock_);
  return last_frame_;
}

bool RenderedPictures::WaitFor(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> guard(lock_);
  // The count covers all pictures since the start, not new ones, so a caller waiting for more adds
  // the present size. False means the limit passed first.
  return arrived_.wait_for(guard, limit, [&] { return pictures_.size() >= count; });
}

std::vector<RenderedPicture> RenderedPictures::pictures() {
  std::lock_guard<std::mutex> guard(lock_);
  return pictures_;
}

// A channel's transport sink: its datagrams go to the tap, then onto the link.
class EnginePair::LinkSink : public VideoChannelObserver {
public:
  LinkSink(EnginePair *pair, SimulatedLink *link, bool from_sender)
      : pair_(pair), link_(link), from_sender_(from_sender) {}
  void SendVideoRtp(const unsigned char *data, int size) override { Send(false, data, size); }
  void SendVideoRtcp(const unsigned char *data, int size) override { Send(true, data, size); }

private:
  void Send(bool rtcp, const unsigned char *data, int size) {
    if (size <= 0)
      return;
    {
      // The tap runs with the lock held: set_tap waits for a running call to finish, and a tap
      // that called set_tap itself would deadlock. It gets its own copy of the bytes.
      std::lock_guard<std::mutex> guard(pair_->tap_lock_);
      if (pair_->tap_)
        pair_->tap_({rtcp, from_sender_, std::vector<uint8_t>(data, data + size)});
    }
    link_->Send(data, static_cast<size_t>(size));
  }
  EnginePair *const pair_;
  SimulatedLink *const link_;
  const bool from_sender_;
};

EnginePair::Side::Side(const char *name) { network.SetName(name, this); }

EnginePair::Side::~Side() {
  // The channel is deleted while its interface is still held, the interfaces are released before
  // the engine is deleted, and the network thread the engine was given stops last. The null checks
  // cover a Create that failed partway.
  if (base != nullptr && channel >= 0)
    base->DeleteChannel(channel);
  if (base != nullptr)
    base->Release();
  if (codec != nullptr)
    codec->Release();
  if (capture != nullptr)
    capture->Release();
  if (rtp != nullptr)
    rtp->Release();
  if (engine != nullptr)
    VideoEngine::Delete(engine);
  network.Stop();
}

bool EnginePair::Side::Create() {
  if (!network.Start())
    return false;
  engine = VideoEngine::Create(nullptr, &network);
  if (engine == nullptr)
    return false;
  base = ViEBase::GetInterface(engine);
  codec = ViECodec::GetInterface(engine);
  capture = ViECapture::GetInterface(engine);
  rtp = ViERTP_RTCP::GetInterface(engine);
  return base != nullptr && codec != nullptr && capture != nullptr && rtp != nullptr &&
         base->Init(nullptr) == 0;
}

EnginePair::EnginePair()
    : forward_link_(std::make_unique<SimulatedLink>(&link_thread_, 1)),
      backward_link_(std::make_unique<SimulatedLink>(&link_thread_, 2)) {
  link_thread_.SetName("pair.link", this);
  link_thread_.Start();
}

EnginePair::~EnginePair() {
  Stop();
  // Deliveries stop before the channels they reach go away.
  forward_link_->SetReceiver(nullptr);
  backward_link_->SetReceiver(nullptr);
  link_thread_.Stop();
  if (receiver_ != nullptr && receiver_->base != nullptr) {
    // Side's destructor deletes only its own channel, so the added ones must go while the
    // receiver's base is still held.
    for (int channel : more_receiving_channels_)
      receiver_->base->DeleteChannel(channel);
  }
  // The capturing engine last: deleting an engine unloads the process-wide camera platform.
  receiver_.reset();
  sender_.reset();
  unsetenv(video_source::kVideoDevicesVariable);
}

void EnginePair::set_tap(Tap tap) {
  std::lock_guard<std::mutex> guard(tap_lock_);
  tap_ = std::move(tap);
}

int EnginePair::AddReceivingChannel(RenderedPictures *rendered) {
  // Start must have made the receiver first. The new channel shares the first one's sink, so its
  // RTCP also travels the backward link.
  const int channel = receiver_->base->CreateChannel(receiver_->sink.get(), rendered);
  if (channel >= 0) {
    // The link thread walks this list while it delivers packets.
    std::lock_guard<std::mutex> guard(channels_lock_);
    more_receiving_channels_.push_back(channel);
  }
  return channel;
}

bool EnginePair::Start(const Options &options, std::string *error) {
  // The variable is set before either engine exists, so the camera is there to be listed when
  // FindDevice asks.
  setenv(video_source::kVideoDevicesVariable,
         (std::string("pattern,id=") + kCameraId + ",name=Pair Camera").c_str(), 1);
  sender_ = std::make_unique<Side>("voip.net");
  receiver_ = std::make_unique<Side>("voip.net");
  if (!sender_->Create() || !receiver_->Create()) {
    *error = "engine creation or Init";
    return false;
  }
  // Before the channels: a channel's module starts at the send codec's rate.
  VideoCodec codec;
  codec.codecType = kVideoCodecVP8;
  std::strcpy(codec.plName, "VP8");
  codec.plType = kVp8PayloadType;
  codec.width = options.width;
  codec.height = options.height;
  codec.maxFramerate = options.frame_rate;
  codec.maxBitrate = options.max_kbps;
  codec.complexity = options.complexity;
  if (sender_->codec->SetSendCodec(codec, options.frame_rate) != 0) {
    *error = "SetSendCodec";
    return false;
  }

  sender_->sink = std::make_unique<LinkSink>(this, forward_link_.get(), true);
  receiver_->sink = std::make_unique<LinkSink>(this, backward_link_.get(), false);
  sender_->channel = sender_->base->CreateChannel(sender_->sink.get(), nullptr);
  receiver_->channel = receiver_->base->CreateChannel(receiver_->sink.get(), &rendered_);
  if (sender_->channel < 0 || receiver_->channel < 0) {
    *error = "CreateChannel";
    return false;
  }
  Side *receiver = receiver_.get();
  Side *sender = sender_.get();
  // The raw Side pointers hold because the destructor clears both receivers before it resets the
  // sides. RTP and RTCP share a link, and both enter through ReceivedRTPPacket.
  forward_link_->SetReceiver([this, receiver](const uint8_t *data, size_t length, uint32_t) {
    receiver->rtp->ReceivedRTPPacket(receiver->channel, data, static_cast<unsigned>(length));
    std::lock_guard<std::mutex> guard(channels_lock_);
    for (int channel : more_receiving_channels_)
      receiver->rtp->ReceivedRTPPacket(channel, data, static_cast<unsigned>(length));
  });
  backward_link_->SetReceiver([sender](const uint8_t *data, size_t length, uint32_t) {
    sender->rtp->ReceivedRTPPacket(sender->channel, data, static_cast<unsigned>(length));
  });

  const std::string device = FindDevice(*sender_->capture, options.capture_screen);
  if (device.empty() || sender_->capture->AllocateCaptureDevice(device.c_str()) != 0) {
    *error = "the capture device is not listed or does not open";
    return false;
  }
  // Registered before capture starts, so that the first pictures are stamped too.
  sender_->capture->RegisterFrameCallback(&captured_);
  if (sender_->capture->StartCapture(options.width, options.height, options.frame_rate,
                                     uint32_t{options.width} * options.height) != 0) {
    *error = "StartCapture";
    return false;
  }
  if (sender_->base->StartSend(sender_->channel) != 0) {
    *error = "StartSend";
    return false;
  }
  return true;
}

void EnginePair::Stop() {
  // The destructor calls this again after a test's own Stop, and also when Start was never called
  // or failed early, hence the checks.
  if (sender_ == nullptr || sender_->base == nullptr)
    return;
  if (sender_->channel >= 0)
    sender_->base->StopSend(sender_->channel);
  sender_->capture->StopCapture();
  sender_->capture->DeregisterFrameCallback();
  sender_->capture->ReleaseCaptureDevice();
}

} // namespace test
} // namespace webrtc
