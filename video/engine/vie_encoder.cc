/*
 * Turns captured frames into encode jobs and passes the encoded pictures on to the RTP manager. A
 * frame goes through Encode, which thins the frame rate and lets PrepareParams decide on dropping,
 * size and bitrate before the driver gets it; OnEncodedFrame takes the result from there. Feedback
 * callbacks steer this path by changing the target rate or asking for a key frame. The configured
 * codec, output size and drop counts are guarded by lock_, while the key frame request and the
 * started flag are atomics.
 */
#include "video/engine/vie_encoder.h"

#include <algorithm>
#include <cstdio>

#include "base/tick_time.h"

namespace webrtc {
namespace {

uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

ViEEncoder::ViEEncoder(VideoEngineObserver *owner, talk_base::Thread *network,
                       const ViEEngineParts &parts)
    : owner_(owner),
      rtp_manager_(parts.create_rtp_manager ? parts.create_rtp_manager(network) : nullptr),
      encoder_thread_(talk_base::CreateNamedThread("v.encoder")),
      lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  // Without a running thread no driver is made, and Encode then stops short of handing frames on.
  if (encoder_thread_ && !encoder_thread_->Start())
    encoder_thread_.reset();
  if (encoder_thread_ && parts.create_encoder_driver)
    driver_ = parts.create_encoder_driver(this, encoder_thread_.get());
  media_opt_.Reset();
  // Registered last, so that feedback finds the driver and the optimisation already set up.
  if (rtp_manager_)
    rtp_manager_->RegisterVideoFeedback(this);
}

ViEEncoder::~ViEEncoder() {
  // The manager's thread must not call back into a half-destroyed encoder.
  if (rtp_manager_)
    rtp_manager_->RegisterVideoFeedback(nullptr);
  rtp_manager_.reset();
  // The driver holds a raw pointer to the encoder thread, so it goes before the thread is stopped.
  driver_.reset();
  if (encoder_thread_)
    encoder_thread_->Stop();
}

bool ViEEncoder::SetEncoder(const VideoCodec &codec, uint32_t frame_rate) {
  if (codec.plType == 0 || codec.codecType == kVideoCodecRED)
    return false;
  const uint32_t fps = std::max<uint32_t>(frame_rate, 5);
  const uint32_t area = static_cast<uint32_t>(codec.width) * codec.height;
  const int32_t full_rate = VCMMediaOptimization::RequiredBitrate(area, fps, codec.complexity);
  const int32_t quarter_rate =
      VCMMediaOptimization::RequiredBitrate(area / 4, fps, codec.complexity);
  // Both rates stay within 30 to 4000 kbps, and the start rate, taken from a quarter of the area,
  // never exceeds the maximum. Required rates of 6000 and 1500 give 4000 and 1500; 20 and 5 both
  // give 30.
  const uint32_t max_rate =
      std::max<uint32_t>(std::min<int32_t>(full_rate, static_cast<int32_t>(kMaxKbps)), kMinKbps);
  const uint32_t start_rate =
      std::max<uint32_t>(std::min<int64_t>(quarter_rate, static_cast<int64_t>(max_rate)), kMinKbps);
  if (rtp_manager_)
    rtp_manager_->SetSendParams(start_rate, kMinKbps, static_cast<uint16_t>(max_rate));
  CriticalSectionScoped guard(lock_.get());
  max_kbps_ = max_rate;
  out_width_ = codec.width;
  out_height_ = codec.height;
  decimator_fps_ = fps;
  decimator_.SetMaxFrameRate(fps);
  low_rate_.Reset();
  codec_ = codec;
  speed_.Reset();
  media_opt_.Restart(start_rate);
  return true;
}

RtpRtcp *ViEEncoder::CreateRtpModule(int32_t channel_id) {
  if (!rtp_manager_)
    return nullptr;
  const uint32_t max_rate = max_kbps();
  // Starts the module at three quarters of the maximum: 4000 gives 3000, while 30 gives 22, which
  // is raised to 30.
  return rtp_manager_->CreateRtpRtcp(channel_id, std::max(max_rate * 3 / 4, kMinKbps), kMinKbps,
                                     max_rate);
}

void ViEEncoder::DestroyRtpModule(int32_t channel_id) {
  if (rtp_manager_)
    rtp_manager_->DestroyRtpRtcp(channel_id);
}

void ViEEncoder::Start() {
  // The exchange lets only the first of several Start calls reach the driver; Stop mirrors it.
  if (started_.exchange(true))
    return;
  if (driver_)
    driver_->Start();
}

void ViEEncoder::Stop() {
  if (!started_.exchange(false))
    return;
  if (driver_)
    driver_->Stop();
}

void ViEEncoder::AcceptKeyRequest(uint32_t now_ms) {
  const uint32_t last = last_key_request_ms_.load();
  // Zero means nothing was accepted yet. The unsigned difference survives the wrap of the clock:
  // from 0xFFFFFF00 to 0x64 is 356 ms, so that request is accepted.
  if (last != 0 && now_ms - last < kKeyRequestSpacingMs)
    return;
  frame_type_request_.store(kKeyFrame);
  last_key_request_ms_.store(now_ms);
}

void ViEEncoder::DeliverFrame(const VideoFrame &frame) { Encode(frame, nullptr); }

// The capture's picture goes to the encoder by buffer swaps, a 720p picture copy less each frame.
void ViEEncoder::TakeFrame(VideoFrame &frame) { Encode(frame, &frame); }

void ViEEncoder::Encode(const VideoFrame &frame, VideoFrame *taken) {
  if (!started_.load() || !rtp_manager_)
    return;
  {
    CriticalSectionScoped guard(lock_.get());
    // Frames thinned out here are not counted as dropped and leave a pending key frame request in
    // place.
    if (decimator_.DropFrame(frame.time_ms))
      return;
  }
  // The flag is set when a run of drops asked for the key frame, and is used up by the first flush
  // for a pending key frame.
  if (frame_type_request_.load() == kKeyFrame)
    rtp_manager_->FlushSendQueue(flush_on_key_.exchange(false));
  int feedback_mode = 0;
  const bool congested = rtp_manager_->GetFeedbackState(&feedback_mode);
  const int32_t request_before = frame_type_request_.load();
  VideoEncodeParams params;
  {
    CriticalSectionScoped guard(lock_.get());
    if (!PrepareParams(frame, congested, feedback_mode, &params))
      return;
  }
  // Catches a request that came up during PrepareParams, after the first flush check had passed.
  if (frame_type_request_.load() == kKeyFrame && request_before != kKeyFrame)
    rtp_manager_->FlushSendQueue(false);
  // Reached only by a kept frame, so a request pending at a dropped frame carries over to the next
  // one.
  frame_type_request_.store(kDeltaFrame);
  if (!driver_)
    return;
  if (taken != nullptr)
    outgoing_.SwapFrame(*taken);
  else if (outgoing_.CopyFrame(frame) != 0)
    return;
  // RTP video runs on a 90 kHz clock, so 1000 ms becomes 90000. The time is read from outgoing_
  // because `frame` may be the very object just swapped.
  outgoing_.timestamp = outgoing_.time_ms * 90;
  driver_->Encode(params, &outgoing_);
}

// The caller must hold lock_. Speed and bucket are updated before the drop decision, so dropped
// frames count for them as well.
bool ViEEncoder::PrepareParams(const VideoFrame &frame, bool congested, int feedback_mode,
                               VideoEncodeParams *params) {
  const uint32_t now = NowMs();
  if (!cpu_)
    cpu_.reset(CpuWrapper::CreateCpu());
  const int32_t speed =
      speed_.Update(now, decimator_.EstimatedFrameRate(), static_cast<float>(decimator_fps_),
                    cpu_.get(), codec_.complexity);

  // While a module sends only its feedback gate drops; the bucket's decision counts alone.
  const bool bucket_drop = media_opt_.DropFrame();
  const bool drop = feedback_mode != 0 ? congested : (congested || bucket_drop);
  const uint32_t limit = frame.screen_content ? DropRun::kScreenLimit : DropRun::kCameraLimit;
  // Kept frames are reported too, and either outcome can ask for a key frame.
  const bool key_wanted = drop ? drops_.OnDropped(limit) : drops_.OnKept(limit);
  if (key_wanted) {
    AcceptKeyRequest(now);
    flush_on_key_.store(true);
  }
  if (drop) {
    ++dropped_frames_;
    ++dropped_total_;
    return false;
  }

  uint32_t pixel_limit = 0;
  const uint32_t target = static_cast<uint32_t>(
      std::max(0, media_opt_.AdjustOutgoingSize(out_width_ * out_height_, &pixel_limit, speed,
                                                &dropped_frames_, frame_type_request_.load())));
  // The send size is never allowed more pixels than the configured codec size, for example 307200
  // for 640 x 480.
  pixel_limit =
      std::min<uint32_t>(pixel_limit, static_cast<uint32_t>(codec_.width) * codec_.height);
  uint32_t width = out_width_;
  uint32_t height = out_height_;
  // Screen content skips the halving and keeps the current output size.
  if (!frame.screen_content)
    HalvedSendSize(frame.width, frame.height, pixel_limit, &width, &height);
  if (width != out_width_ || height != out_height_)
    ResizeTo(width, height, target);

  // The owner is called with lock_ still held.
  if (low_rate_.Update(target, now) && owner_ != nullptr)
    owner_->OnVideoEngineEvent();

  params->codec_type = codec_.codecType;
  params->width = static_cast<int32_t>(out_width_);
  params->height = static_cast<int32_t>(out_height_);
  params->max_frame_rate = static_cast<int32_t>(decimator_fps_);
  params->max_bit_rate = static_cast<int32_t>(max_kbps_);
  params->complexity = codec_.complexity;
  params->codec_option = codec_.flags != 0;
  params->target_bit_rate = static_cast<int32_t>(target);
  // A size change above restarts the optimisation's rate count; a frame rate of 0 would make
  // the driver drop this first picture of the new size, and the key frame asked with it.
  const int32_t incoming_rate = media_opt_.IncomingFrameRate();
  // The fallback rounds to the nearest whole rate but never below 1: 14.6 gives 15, and 0.2 gives
  // 1.
  params->frame_rate =
      incoming_rate > 0 ? incoming_rate
                        : std::max(1, static_cast<int32_t>(decimator_.EstimatedFrameRate() + 0.5f));
  params->speed = speed;
  params->fixed_quantiser = 0;
  params->key_frame_request = frame_type_request_.load() == kKeyFrame;
  params->target_width = params->width;
  params->target_height = params->height;
  params->codec_variant = true;
  return true;
}

// Speed and rate measurements belong to the old size, so both start again. codec_ keeps the
// configured size, which lets a later frame grow back up to it.
void ViEEncoder::ResizeTo(uint32_t width, uint32_t height, uint32_t target_kbps) {
  std::printf("outgoing %dx%d -> %dx%d\n", static_cast<int>(out_width_),
              static_cast<int>(out_height_), static_cast<int>(width), static_cast<int>(height));
  std::fflush(stdout);
  out_width_ = width;
  out_height_ = height;
  speed_.Reset();
  media_opt_.Restart(target_kbps);
}

void ViEEncoder::OnKeyFrameRequest() { AcceptKeyRequest(NowMs()); }

void ViEEncoder::OnSentBytes(int32_t, int32_t bytes) {
  media_opt_.OnNetworkFeedback(static_cast<size_t>(std::max(0, bytes)));
}

void ViEEncoder::OnTargetBitrate(uint32_t bits_per_second, uint32_t rtt_ms) {
  // Whole kbps, rounded down and capped: 1500999 bits per second gives 1500, and 5000000 gives
  // 4000.
  media_opt_.SetTargetBitrate(std::min(bits_per_second / 1000, kMaxKbps));
  if (driver_)
    driver_->SetRoundTripTime(static_cast<int32_t>(std::min<uint32_t>(rtt_ms, UINT16_MAX)));
}

void ViEEncoder::OnPictureLoss(uint8_t, uint64_t full_picture_id) {
  // Keeping the low 31 bits makes the signed id non-negative: 0x80000001 becomes 1.
  if (driver_)
    driver_->OnPictureLoss(static_cast<int32_t>(full_picture_id & 0x7FFFFFFF));
}

void ViEEncoder::OnReferencePictureAck(uint16_t picture_id) {
  if (driver_)
    driver_->OnReferencePictureAck(picture_id);
}

void ViEEncoder::OnEncodedFrame(const EncodedFrameInfo &info, const EncodedImage &image,
                                const uint8_t *data, size_t length,
                                const RTPFragmentationHeader *fragmentation) {
  if (length == 0 || data == nullptr || !rtp_manager_)
    return;
  media_opt_.UpdateWithEncodedFrame(length, image.frame_type, data);
  RTPFragmentationHeader none;
  uint8_t payload_type = 0;
  {
    // SetEncoder may replace codec_ on another thread, so the payload type is copied under the
    // lock, which is released before sending.
    CriticalSectionScoped guard(lock_.get());
    payload_type = codec_.plType;
  }
  rtp_manager_->SendOutgoingVideo(payload_type, image.timestamp, data,
                                  static_cast<uint32_t>(length),
                                  fragmentation ? fragmentation : &none, info);
}

uint32_t ViEEncoder::max_kbps() const {
  CriticalSectionScoped guard(lock_.get());
  return max_kbps_;
}

uint32_t ViEEncoder::decimator_max_frame_rate() const {
  CriticalSectionScoped guard(lock_.get());
  return decimator_fps_;
}

uint32_t ViEEncoder::dropped_frames() const {
  CriticalSectionScoped guard(lock_.get());
  // The running total; the other counter is handed to the size decision, which clears it.
  return dropped_total_;
}

} // namespace webrtc
