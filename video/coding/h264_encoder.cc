#include "video/coding/h264_encoder.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "base/system_info.h"

namespace webrtc {
namespace {

constexpr int32_t kQuantiserMin = 16;
constexpr int32_t kQuantiserMax = 36;
constexpr int32_t kSingleReferencePreset = 9;
constexpr int32_t kLongTermSlots = 2;
// SPS ids run 0..31; the instance number picks one so that a restarted encoder's stream
// restarts the far end's decoder.
constexpr int32_t kSpsIds = 32;

} // namespace

void H264Encoder::FreeDeleter::operator()(void *block) const { std::free(block); }

H264Encoder::H264Encoder(VideoEncoderObserver *observer) : observer_(observer) {}

H264Encoder::~H264Encoder() { Release(); }

void H264Encoder::Release() {
  if (pool_ != nullptr)
    SwH264ThreadPoolDestroy(pool_, config_.thread_count);
  pool_ = nullptr;
  persistent_.reset();
  scratch_.reset();
  initialised_ = false;
}

int32_t H264Encoder::SpeedPreset(int32_t value) {
  if (value >= -16 && value <= -10)
    return 7;
  switch (value) {
  case -9:
    return 6;
  case -8:
    return 5;
  case -7:
    return 4;
  case -5:
    return 2;
  case -4:
    return 1;
  case -3:
  case -2:
  case -1:
    return 0;
  default:
    return 3;
  }
}

int32_t H264Encoder::WorkerCount(uint32_t frame_rate, uint32_t width, uint32_t height,
                                 uint32_t processors, uint32_t mhz) {
  if (processors == 0 || mhz == 0)
    return 1;
  const double load = frame_rate * static_cast<double>(width) * height * 250 * 0.000001 / mhz;
  uint32_t workers = static_cast<uint32_t>(std::floor(load * load + 0.5)) + 1;
  if (workers > processors - 1)
    workers = processors - 1;
  if (workers < 2)
    return 1;
  return workers > 4 ? 4 : static_cast<int32_t>(workers);
}

bool H264Encoder::InitEncode(const VideoCodec &settings, int32_t instance) {
  owner_.Check(__func__);
  Release();
  single_reference_ = settings.singleReference;
  if (settings.width == 0 || settings.height == 0)
    return false;
  config_ = {};
  config_.width = settings.width;
  config_.height = settings.height;
  config_.buffer_bytes = static_cast<int32_t>(settings.maxBitrate * 1000 / 32);
  config_.copy_input = (settings.width % 16 != 0 || settings.height % 16 != 0) ? 1 : 0;
  config_.long_term_slots = kLongTermSlots;
  config_.denoise = settings.codecOption ? 1 : 0;
  config_.sps_id = ((instance % kSpsIds) + kSpsIds) % kSpsIds;
  config_.layer_count = 1;
  config_.inter_layer_prediction = 0;
  config_.thread_count =
      WorkerCount(settings.maxFramerate, settings.width, settings.height,
                  voip::SystemInfo::GetNumberOfProcessors(), voip::SystemInfo::GetCpuMhz());
  if (config_.thread_count >= 2) {
    pool_ = SwH264ThreadPoolCreate(config_.thread_count);
    if (pool_ == nullptr)
      return false;
    config_.pool = pool_;
    config_.run_jobs = SwH264ThreadPoolRun;
  }
  size_t persistent_size = 0;
  size_t scratch_size = 0;
  if (SwH264EncoderQuerySizes(&config_, &persistent_size, &scratch_size) != kSwH264EncoderOk) {
    Release();
    return false;
  }
  persistent_.reset(std::calloc(1, persistent_size));
  scratch_.reset(std::calloc(1, scratch_size));
  if (!persistent_ || !scratch_ ||
      SwH264EncoderInit(persistent_.get(), &config_) != kSwH264EncoderOk) {
    Release();
    return false;
  }
  slot1_valid_ = false;
  slot2_valid_ = false;
  max_bit_rate_ = settings.maxBitrate;
  frame_rate_ = settings.maxFramerate > 0 ? settings.maxFramerate : 30;
  width_ = settings.width;
  height_ = settings.height;
  speed_preset_ = SpeedPreset(settings.complexity);
  layer_counter_ = 0;
  force_key_frame_ = true;
  initialised_ = true;
  return true;
}

bool H264Encoder::SetRates(uint32_t kbps, uint32_t frame_rate, int32_t fixed_quantiser) {
  owner_.Check(__func__);
  if (!initialised_ || kbps == 0 || frame_rate == 0)
    return false;
  frame_rate_ = frame_rate;
  fixed_quantiser_ = fixed_quantiser;
  target_bit_rate_ = kbps < max_bit_rate_ ? kbps : max_bit_rate_;
  return true;
}

void H264Encoder::SetSpeed(int32_t speed) {
  owner_.Check(__func__);
  speed_preset_ = SpeedPreset(speed);
}

bool H264Encoder::ChooseReferences(int32_t flags) {
  SwH264FrameParams &params = frame_params_;
  params.frame_type = kSwH264FrameExplicit;
  if (force_key_frame_)
    flags = kFlagKeyFrame;
  auto key = [&] {
    params.ref_slot = -1;
    params.store_slot = 1;
    slot1_valid_ = true;
    slot2_valid_ = false;
  };
  if (flags & kFlagKeyFrame) {
    key();
  } else if (!(flags & kFlagNoPredictFromLast)) {
    params.ref_slot = 0;
    params.store_slot = 0;
  } else if (!(flags & kFlagNoPredictFromGolden)) {
    params.ref_slot = 1;
    if (flags & kFlagNoUpdateAlternate) {
      params.store_slot = 0;
    } else {
      params.store_slot = 2;
      slot2_valid_ = true;
    }
  } else if (!(flags & kFlagNoPredictFromAlternate) && slot2_valid_) {
    params.ref_slot = 2;
    if (flags & kFlagNoUpdateGolden) {
      params.store_slot = 0;
    } else {
      params.store_slot = 1;
      slot1_valid_ = true;
    }
  } else {
    key();
  }
  if (single_reference_) {
    const bool is_key = params.ref_slot == -1;
    params.frame_type = is_key ? kSwH264FrameIdr : kSwH264FrameP;
    params.ref_slot = is_key ? -1 : 0;
    params.store_slot = 0;
  }

  if (params.ref_slot != 0) {
    layer_counter_ = 0;
    reference_slots_[0] = reference_slots_[1] = static_cast<int8_t>(params.store_slot);
    return false;
  }
  const bool layer_flag = layer_counter_++ % 2 == 0;
  params.store_slot = layer_flag ? -1 : 0;
  params.ref_slot = reference_slots_[layer_flag ? 1 : 0];
  for (int slot = layer_flag ? 1 : 0; slot <= 1; ++slot)
    reference_slots_[slot] = static_cast<int8_t>(params.store_slot);
  return layer_flag;
}

int32_t H264Encoder::Encode(int32_t flags, const VideoFrame &frame) {
  owner_.Check(__func__);
  if (!initialised_ ||
      !IsEncodableI420(frame, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_)))
    return 1;
  SwH264FrameParams &params = frame_params_;
  params = {};
  params.speed = single_reference_ ? kSingleReferencePreset : speed_preset_;
  const bool layer_flag = ChooseReferences(flags);
  const bool key = (params.frame_type == kSwH264FrameExplicit && params.ref_slot == -1) ||
                   params.frame_type == kSwH264FrameIdr;
  const uint32_t rate_kbps =
      key ? (frame_rate_ * 30 > 300 ? frame_rate_ * 30 : 300) : target_bit_rate_;
  params.target_bytes = static_cast<int32_t>(rate_kbps * 1000 / 8 / frame_rate_);
  params.qp_min = fixed_quantiser_ != 0 ? fixed_quantiser_ : kQuantiserMin;
  params.qp_max = fixed_quantiser_ != 0 ? fixed_quantiser_ : kQuantiserMax;

  const uint32_t luma = frame.width * frame.height;
  SwH264Picture picture = {};
  picture.planes[0] = frame.buffer;
  picture.planes[1] = frame.buffer + luma;
  picture.planes[2] = frame.buffer + luma + luma / 4;
  picture.strides[0] = width_;
  picture.strides[1] = width_ / 2;
  picture.strides[2] = width_ / 2;

  const uint8_t *bytes = nullptr;
  int32_t length = 0;
  const auto started = std::chrono::steady_clock::now();
  const int32_t result =
      SwH264EncodeFrame(persistent_.get(), scratch_.get(), &params, &picture, &bytes, &length);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  if (result != kSwH264EncoderOk || bytes == nullptr || length <= 0)
    return 1;
  force_key_frame_ = false;

  EncodedImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.timestamp = frame.timestamp;
  image.frame_type = key                                                      ? kVideoFrameKey
                     : (flags & (kFlagRefreshGolden | kFlagRefreshAlternate)) ? kVideoFrameGolden
                                                                              : kVideoFrameDelta;
  image.layer_flag = layer_flag ? 1 : 0;
  image.rotation = static_cast<int32_t>(FrameTotalRotation(frame));
  image.golden_refreshed = (flags & kFlagRefreshGolden) != 0;
  image.encode_time_ms =
      static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  image.buffer = const_cast<uint8_t *>(bytes);
  image.length = static_cast<size_t>(length);
  image.size = image.length;
  observer_->OnEncoded(image, bytes, static_cast<size_t>(length), nullptr);
  return 0;
}

} // namespace webrtc
