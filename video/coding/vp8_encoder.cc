/*
 * Turns I420 pictures into VP8 frames with libvpx and passes each one to the observer within the
 * Encode call. InitEncode must succeed first; SetRates then adjusts the kept configuration, and
 * Encode translates the reference flags, lends the picture's own buffer to libvpx and gathers the
 * packets in one reused output buffer. When libvpx fails in SetRates or Encode, later SetRates
 * calls are refused until an Encode succeeds or InitEncode runs again.
 */
#include "video/coding/vp8_encoder.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <atomic>
#include <cstring>

namespace webrtc {
namespace {

// Control 45 is a setting of the libvpx build the encoder was first made for. Debian's libvpx
// 1.12 has no control of that number: it answers VPX_CODEC_INCAPABLE and changes nothing, and
// the rates set right after still succeed (see the encoder test). The call stays, unchecked,
// for builds that have it.
constexpr int kExtraControl = 45;
constexpr unsigned kStaticThreshold = 800;
constexpr unsigned kNoiseSensitivity = 2;
constexpr uint32_t kRtpClockHz = 90000;

// One presentation clock for every VP8 encoder of the process.
std::atomic<int64_t> g_presentation_time{0};

// Translates flag by flag; a bit without an entry is dropped. With flags of 0 the choice of
// references is left to libvpx.
vpx_enc_frame_flags_t LibvpxFlags(int32_t flags) {
  struct Mapping {
    int32_t ours;
    vpx_enc_frame_flags_t libvpx;
  } const mappings[] = {
      {kFlagKeyFrame, VPX_EFLAG_FORCE_KF},
      {kFlagRefreshGolden, VP8_EFLAG_FORCE_GF},
      {kFlagRefreshAlternate, VP8_EFLAG_FORCE_ARF},
      {kFlagNoPredictFromLast, VP8_EFLAG_NO_REF_LAST},
      {kFlagNoPredictFromGolden, VP8_EFLAG_NO_REF_GF},
      {kFlagNoPredictFromAlternate, VP8_EFLAG_NO_REF_ARF},
      {kFlagNoUpdateLast, VP8_EFLAG_NO_UPD_LAST},
      {kFlagNoUpdateGolden, VP8_EFLAG_NO_UPD_GF},
      {kFlagNoUpdateAlternate, VP8_EFLAG_NO_UPD_ARF},
  };
  vpx_enc_frame_flags_t result = 0;
  for (const Mapping &mapping : mappings)
    if (flags & mapping.ours)
      result |= mapping.libvpx;
  return result;
}

} // namespace

VP8Encoder::VP8Encoder(VideoEncoderObserver *observer) : observer_(observer) {}

VP8Encoder::~VP8Encoder() {
  if (context_open_)
    vpx_codec_destroy(context_.get());
  // Frees the image's own allocation, not the frame buffers its planes were pointed at.
  if (image_ != nullptr)
    vpx_img_free(image_);
}

bool VP8Encoder::InitEncode(const VideoCodec &settings, int32_t /*instance*/) {
  owner_.Check(__func__);
  if (settings.width == 0 || settings.height == 0)
    return false;
  if (context_open_) {
    vpx_codec_destroy(context_.get());
    context_open_ = false;
  }
  // Cleared before the first step that can fail, so after a failed InitEncode both Encode and
  // SetRates refuse.
  initialised_ = false;
  if (!context_)
    context_ = std::make_unique<vpx_codec_ctx_t>();
  if (!config_)
    config_ = std::make_unique<vpx_codec_enc_cfg_t>();
  if (image_ != nullptr && (image_->d_w != settings.width || image_->d_h != settings.height)) {
    vpx_img_free(image_);
    image_ = nullptr;
  }
  // The planes are pointed at each frame's own buffer; this image only carries the layout.
  if (image_ == nullptr)
    image_ = vpx_img_alloc(nullptr, VPX_IMG_FMT_I420, settings.width, settings.height, 1);
  if (image_ == nullptr)
    return false;
  max_bit_rate_ = settings.maxBitrate;
  target_bit_rate_ = settings.maxBitrate;
  frame_rate_ = settings.maxFramerate;
  cpu_use_ = settings.complexity;

  // Overwrites the whole structure, so nothing set by an earlier SetRates survives a new
  // InitEncode.
  if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), config_.get(), 0) != VPX_CODEC_OK)
    return false;
  vpx_codec_enc_cfg_t &config = *config_;
  config.g_w = settings.width;
  config.g_h = settings.height;
  config.rc_target_bitrate = settings.maxBitrate;
  // Time is counted in 1/90000 s, the unit of the durations and timestamps that Encode passes.
  config.g_timebase.num = 1;
  config.g_timebase.den = kRtpClockHz;
  config.g_error_resilient = VPX_ERROR_RESILIENT_DEFAULT;
  config.g_threads = 1;
  config.g_pass = VPX_RC_ONE_PASS;
  // Encode expects the packets of a picture right after handing it in. Lookahead would hold them
  // back, and a frame dropped by rate control would yield none; either way Encode would return 1.
  config.g_lag_in_frames = 0;
  config.rc_dropframe_thresh = 0;
  config.rc_resize_allowed = 0;
  config.rc_end_usage = VPX_CBR;
  config.rc_min_quantizer = 8;
  config.rc_max_quantizer = 56;
  config.rc_undershoot_pct = 100;
  config.rc_overshoot_pct = 15;
  // The three buffer sizes are in milliseconds at the target rate: 1000 at 300 kbit/s stands for
  // 300 kbit.
  config.rc_buf_initial_sz = 500;
  config.rc_buf_optimal_sz = 600;
  config.rc_buf_sz = 1000;
  // libvpx places no key frames of its own accord after the first; later ones come from
  // kFlagKeyFrame.
  config.kf_mode = VPX_KF_DISABLED;
  if (vpx_codec_enc_init(context_.get(), vpx_codec_vp8_cx(), config_.get(), 0) != VPX_CODEC_OK)
    return false;
  context_open_ = true;
  last_call_failed_ = false;
  vpx_codec_control(context_.get(), VP8E_SET_STATIC_THRESHOLD, kStaticThreshold);
  vpx_codec_control(context_.get(), VP8E_SET_CPUUSED, cpu_use_);
  vpx_codec_control(context_.get(), VP8E_SET_NOISE_SENSITIVITY, kNoiseSensitivity);
  vpx_codec_control(context_.get(), VP8E_SET_MAX_INTRA_BITRATE_PCT, max_intra_percent_);
  // The form with the underscore takes a plain number, without the typed wrapper that the named
  // controls have.
  extra_control_result_ = vpx_codec_control_(context_.get(), kExtraControl, extra_control_value_);
  initialised_ = true;
  return true;
}

bool VP8Encoder::SetRates(uint32_t kbps, uint32_t frame_rate, int32_t /*fixed_quantiser*/) {
  owner_.Check(__func__);
  // A frame rate of 0 is refused before anything is stored, because Encode divides by it.
  if (!initialised_ || last_call_failed_ || frame_rate == 0)
    return false;
  target_bit_rate_ = kbps;
  // With a ceiling of 300 a request for 450 becomes 300; a ceiling of 0 means no cap.
  if (max_bit_rate_ > 0 && target_bit_rate_ > max_bit_rate_)
    target_bit_rate_ = max_bit_rate_;
  frame_rate_ = frame_rate;
  config_->rc_target_bitrate = target_bit_rate_;
  last_call_failed_ = vpx_codec_enc_config_set(context_.get(), config_.get()) != VPX_CODEC_OK;
  return !last_call_failed_;
}

int32_t VP8Encoder::Encode(int32_t flags, const VideoFrame &frame) {
  owner_.Check(__func__);
  // The order matters: config_ is null until InitEncode has run.
  if (!initialised_ || frame_rate_ == 0 || !IsEncodableI420(frame, config_->g_w, config_->g_h))
    return 1;
  const uint32_t luma = frame.width * frame.height;
  // For 176x144, U starts at 25344 and V at 25344 + 6336 = 31680. The pointers are borrowed from
  // the frame, so they are set anew on each call.
  image_->planes[VPX_PLANE_Y] = frame.buffer;
  image_->planes[VPX_PLANE_U] = frame.buffer + luma;
  image_->planes[VPX_PLANE_V] = frame.buffer + luma + luma / 4;
  image_->stride[VPX_PLANE_Y] = static_cast<int>(frame.width);
  image_->stride[VPX_PLANE_U] = static_cast<int>(frame.width / 2);
  image_->stride[VPX_PLANE_V] = static_cast<int>(frame.width / 2);

  // At 30 frames per second this is 3000 ticks.
  const int64_t duration = kRtpClockHz / frame_rate_;
  // fetch_add returns the old value, so adding the duration gives this call's own new total.
  // libvpx demands rising timestamps within a context; encoders sharing the clock merely see gaps.
  const int64_t pts = g_presentation_time.fetch_add(duration) + duration;
  last_call_failed_ =
      vpx_codec_encode(context_.get(), image_, pts, static_cast<unsigned long>(duration),
                       LibvpxFlags(flags), VPX_DL_REALTIME) != VPX_CODEC_OK;
  if (last_call_failed_)
    return 1;

  // The first pass only measures, so that the buffer and the fragment table have their final size
  // before anything is copied.
  size_t total = 0;
  uint16_t fragment_total = 0;
  vpx_codec_iter_t iterator = nullptr;
  for (const vpx_codec_cx_pkt_t *packet;
       (packet = vpx_codec_get_cx_data(context_.get(), &iterator)) != nullptr;) {
    if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
      continue;
    total += packet->data.frame.sz;
    ++fragment_total;
    if (!(packet->data.frame.flags & VPX_FRAME_IS_FRAGMENT))
      break;
  }
  // No output although libvpx reported success: the observer is not called, and SetRates stays
  // usable.
  if (total == 0)
    return 1;
  if (output_.size() < total)
    output_.resize(total + total * 15 / 100);
  // The writer reads every entry of the table, so it has one per fragment.
  if (!fragmentation_ || fragmentation_->fragment_count != fragment_total) {
    fragmentation_ = std::make_unique<RTPFragmentationHeader>();
    fragmentation_->VerifyAndAllocateFragmentationHeader(fragment_total);
  }

  EncodedImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.timestamp = frame.timestamp;
  image.rotation = static_cast<int32_t>(FrameTotalRotation(frame));
  // Reports the request, not the result: a key frame without kFlagRefreshGolden gives false,
  // though a VP8 key frame replaces the golden buffer as well.
  image.golden_refreshed = (flags & kFlagRefreshGolden) != 0;
  size_t written = 0;
  uint16_t fragments = 0;
  // A null iterator makes libvpx walk the same packet list from its start again.
  iterator = nullptr;
  for (const vpx_codec_cx_pkt_t *packet;
       (packet = vpx_codec_get_cx_data(context_.get(), &iterator)) != nullptr;) {
    if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
      continue;
    // Keeps the writes within the table sized by the first pass.
    if (fragments == fragment_total)
      break;
    std::memcpy(output_.data() + written, packet->data.frame.buf, packet->data.frame.sz);
    fragmentation_->offsets[fragments] = static_cast<uint32_t>(written);
    fragmentation_->lengths[fragments] = static_cast<uint32_t>(packet->data.frame.sz);
    fragmentation_->time_diffs[fragments] = 0;
    fragmentation_->payload_types[fragments] = 0;
    ++fragments;
    written += packet->data.frame.sz;
    if (!(packet->data.frame.flags & VPX_FRAME_IS_FRAGMENT)) {
      // libvpx decides what is a key frame, so the first frame is reported as one even without the
      // flag. Golden against delta follows from the caller's flags.
      const bool key = (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0;
      image.frame_type = key ? kVideoFrameKey
                         : (flags & (kFlagRefreshGolden | kFlagRefreshAlternate))
                             ? kVideoFrameGolden
                             : kVideoFrameDelta;
      image.layer_flag = (packet->data.frame.flags & VPX_FRAME_IS_DROPPABLE) ? 1 : 0;
      break;
    }
  }
  // The next Encode reuses this memory, so an observer must copy what it wants to keep. length is
  // the frame, size the whole buffer.
  image.buffer = output_.data();
  image.length = written;
  image.size = output_.size();
  observer_->OnEncoded(image, output_.data(), written, fragmentation_.get());
  return 0;
}

} // namespace webrtc
