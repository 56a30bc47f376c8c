/*
 * Drives a codec through two handovers. Encode swaps a raw frame into a one-place slot and wakes
 * the encoder thread, where ProcessPendingFrame takes it, gets a codec from EnsureCodec, scales
 * the picture and encodes it. The codec answers through OnEncoded, which brings the result back to
 * the encoder thread if needed, and HandleEncodedFrame numbers it and calls the observer. The
 * slot, the key frame request, the reference state and the feedback values are shared between
 * threads and guarded by lock_; the codec, the active flag and the counters are touched on the
 * encoder thread only and need no lock.
 */
#include "video/coding/generic_encoder.h"

#include <cstring>
#include <new>

#include "base/thread_call.h"
#include "video/coding/h264_encoder.h"
#include "video/coding/vp8_encoder.h"

namespace webrtc {
namespace {

constexpr int32_t kFilterBox = 2;
constexpr int32_t kFitStretch = 0;

class BuiltInEncoders : public VideoEncoderFactory {
public:
  std::unique_ptr<VideoEncoder> Create(int32_t codec_type,
                                       VideoEncoderObserver *observer) override {
    if (codec_type == kVideoCodecH264)
      return std::make_unique<H264Encoder>(observer);
    if (codec_type == kVideoCodecVP8)
      return std::make_unique<VP8Encoder>(observer);
    return nullptr;
  }
};

// 90 degrees are 64 steps of a 256-step turn.
uint8_t RotationSteps(int32_t degrees) {
  // The remainder keeps the sign of its left operand, so 360 is added before the second one: -90
  // gives 270, which becomes 192 steps.
  const int32_t normalised = ((degrees % 360) + 360) % 360;
  // The division rounds down and the largest input is 359, which gives 255, so the result fits the
  // byte.
  return static_cast<uint8_t>(normalised * 256 / 360);
}

} // namespace

VideoEncoderFactory *BuiltInVideoEncoderFactory() {
  // One stateless instance serves all drivers; callers must not delete it.
  static BuiltInEncoders factory;
  return &factory;
}

// One encoded frame on its way to the encoder thread.
struct VCMGenericEncoder::CompressedFrame {
  EncodedImage image;
  // Points either into the codec's own buffer, valid only during its callback, or at `owned`.
  const uint8_t *data = nullptr;
  size_t length = 0;
  RTPFragmentationHeader fragmentation;
  bool has_fragmentation = false;
  // Set only when the frame has to cross threads and outlive the codec's callback.
  std::unique_ptr<uint8_t[]> owned;
};

// Lists the settings that cannot change on a running codec: a difference in one of them makes
// EnsureCodec build a new one. Target bit rate, frame rate, speed and quantiser are absent because
// they are passed on with each picture. A field added to CodecSettings has to be compared here and
// filled in EnsureCodec.
bool VCMGenericEncoder::CodecSettings::operator==(const CodecSettings &other) const {
  return codec_type == other.codec_type && width == other.width && height == other.height &&
         max_frame_rate == other.max_frame_rate && max_bit_rate == other.max_bit_rate &&
         complexity == other.complexity && codec_option == other.codec_option &&
         codec_variant == other.codec_variant;
}

// Keeps plain pointers to the observer, thread and factory, so all three must outlive this object.
// It starts inactive: a frame handed in before Start stays in the slot.
VCMGenericEncoder::VCMGenericEncoder(GenericEncoderObserver *observer,
                                     talk_base::Thread *encoder_thread, bool single_reference,
                                     bool count_codec_restarts, int32_t key_frame_interval,
                                     VideoEncoderFactory *factory)
    : observer_(observer), encoder_thread_(encoder_thread),
      encoder_checker_("VCMGenericEncoder", encoder_thread), factory_(factory), lock_(CriticalSectionWrapper::CreateCriticalSection()), single_reference_(single_reference),
      count_codec_restarts_(count_codec_restarts), key_frame_interval_(key_frame_interval) {}

VCMGenericEncoder::~VCMGenericEncoder() {
  // Runs on the encoder thread, so no encode or delivery can be halfway through when the members
  // go away.
  talk_base::SendCall(encoder_thread_, this, kMsgTearDown, [this] { TearDown(); });
}

bool VCMGenericEncoder::OnEncoderThread() const {
  return talk_base::Thread::Current() == encoder_thread_;
}

void VCMGenericEncoder::TearDown() {
  encoder_checker_.Check(__func__);
  if (torn_down_)
    return;
  torn_down_ = true;
  active_ = false;
  codec_ready_ = false;
  // The codec goes before the messages are cleared: while it lives it may still call OnEncoded,
  // which posts messages that point to this object.
  codec_.reset();
  encoder_thread_->Clear(this, kMsgEncodedFrame);
  encoder_thread_->Clear(this);
}

void VCMGenericEncoder::Start() {
  talk_base::SendCall(encoder_thread_, this, kMsgStart, [this] { active_ = true; });
}

void VCMGenericEncoder::Stop() {
  talk_base::SendCall(encoder_thread_, this, kMsgStop, [this] {
    active_ = false;
    codec_ready_ = false;
    codec_.reset();
  });
}

void VCMGenericEncoder::Encode(const VideoEncodeParams &params, VideoFrame *frame) {
  {
    CriticalSectionScoped hold(lock_.get());
    pending_params_ = params;
    // Kept apart from the parameters, which the next call overwrites: a request that came with a
    // displaced frame still applies to the newer one.
    if (params.key_frame_request)
      key_frame_requested_ = true;
    pending_frame_.SwapFrame(*frame);
  }
  // Each call from another thread posts its own wake-up. With three frames waiting, the first
  // wake-up encodes the newest and the other two find the slot empty.
  if (OnEncoderThread())
    ProcessPendingFrame();
  else
    encoder_thread_->Post(this, kMsgProcessFrame);
}

void VCMGenericEncoder::OnReferencePictureAck(int32_t picture_id) {
  CriticalSectionScoped hold(lock_.get());
  // Only the low 16 bits count, read as signed: 0xffff becomes -1 and is ignored, as is an id
  // other than that of the last key or golden frame.
  const int16_t id = static_cast<int16_t>(picture_id);
  if (id >= 0 && id == pending_ack_picture_id_)
    reference_selection_.ReceivedAck(pending_ack_timestamp_);
}

void VCMGenericEncoder::OnPictureLoss(int32_t picture_id) {
  CriticalSectionScoped hold(lock_.get());
  // Only noted here; the next predicted frame turns it into a refresh, so several reports before
  // that frame count as one.
  if (static_cast<int16_t>(picture_id) >= 0)
    picture_loss_pending_ = true;
}

void VCMGenericEncoder::SetRoundTripTime(int32_t rtt_ms) {
  CriticalSectionScoped hold(lock_.get());
  rtt_ms_ = rtt_ms;
}

void VCMGenericEncoder::OnMessage(talk_base::Message *message) {
  // Start, Stop, teardown and encoded frames travel as calls that RunCall executes; the wake-up
  // carries none and is told by its id.
  if (!talk_base::RunCall(message) && message->message_id == kMsgProcessFrame)
    ProcessPendingFrame();
}

// Returns true with a codec that matches `params`, building one if needed. On failure codec_ready_
// stays false, so the current frame is dropped and the next one tries again.
bool VCMGenericEncoder::EnsureCodec(const VideoEncodeParams &params) {
  CodecSettings wanted;
  wanted.codec_type = params.codec_type;
  wanted.width = params.width;
  wanted.height = params.height;
  wanted.max_frame_rate = params.max_frame_rate;
  wanted.max_bit_rate = params.max_bit_rate;
  wanted.complexity = params.complexity;
  wanted.codec_option = params.codec_option;
  wanted.codec_variant = params.codec_variant;
  if (codec_ready_ && !(wanted == settings_in_use_)) {
    codec_.reset();
    codec_ready_ = false;
  }
  if (codec_ready_)
    return true;
  codec_ = factory_->Create(params.codec_type, this);
  if (!codec_)
    return false;
  VideoCodec settings;
  settings.width = static_cast<uint16_t>(params.width);
  settings.height = static_cast<uint16_t>(params.height);
  settings.maxFramerate = static_cast<uint32_t>(params.max_frame_rate);
  settings.maxBitrate = static_cast<uint32_t>(params.max_bit_rate);
  settings.codecOption = params.codec_option;
  settings.complexity = params.complexity;
  settings.singleReference = single_reference_;
  if (!codec_->InitEncode(settings, codec_instance_)) {
    codec_.reset();
    return false;
  }
  settings_in_use_ = wanted;
  codec_ready_ = true;
  // Feedback calls on other threads use the reference state too. It is reset because a new codec
  // holds none of the old reference pictures, and for the same reason its first picture has to be
  // a key frame.
  CriticalSectionScoped hold(lock_.get());
  reference_selection_.Reset();
  // Counted after a successful InitEncode only: with counting on, successive codecs get 0, 1, 2;
  // otherwise each gets 0.
  if (count_codec_restarts_)
    ++codec_instance_;
  key_frame_requested_ = true;
  return true;
}

// Returns `frame` itself when no scaling is needed, otherwise the member scaled_frame_, which the
// next scaled picture overwrites. Null means that the buffer or the scaling failed and the frame
// is dropped.
const VideoFrame *VCMGenericEncoder::ScaledForTarget(const VideoEncodeParams &params,
                                                     const VideoFrame &frame) {
  uint32_t width = static_cast<uint32_t>(params.target_width);
  uint32_t height = static_cast<uint32_t>(params.target_height);
  // Only 0 x 0 stands for the frame's own size; a single zero is taken literally.
  if (width == 0 && height == 0) {
    width = frame.width;
    height = frame.height;
  }
  if (width == frame.width && height == frame.height)
    return &frame;
  scaled_frame_.CopyAttributes(frame);
  scaled_frame_.width = width;
  scaled_frame_.height = height;
  const uint32_t size = I420BufferSize(width, height);
  if (scaled_frame_.VerifyAndAllocate(size) != 0 || scaled_frame_.SetLength(size) != 0)
    return nullptr;
  if (frame.ScaleTo(scaled_frame_, kFilterBox, kFitStretch) != 0)
    return nullptr;
  return &scaled_frame_;
}

void VCMGenericEncoder::ProcessPendingFrame() {
  encoder_checker_.Check(__func__);
  if (!active_)
    return;
  VideoEncodeParams params;
  VideoFrame &frame = encoding_frame_;
  {
    CriticalSectionScoped hold(lock_.get());
    params = pending_params_;
    // Swapping moves the picture without copying it, and the lock is not held during the slow
    // encoding, so callers of Encode hardly wait.
    frame.SwapFrame(pending_frame_);
    // The last encoded buffer goes back for the next picture, never to be encoded again.
    pending_frame_.length = 0;
    pending_frame_.native_handle = nullptr;
  }
  if (!EnsureCodec(params))
    return;
  bool key_frame;
  {
    CriticalSectionScoped hold(lock_.get());
    // Read after EnsureCodec, which raises the request for a new codec. A wake-up without a
    // picture returns before the request is cleared, so it waits for the next real frame.
    key_frame = key_frame_requested_;
    if (frame.length == 0 && frame.native_handle == nullptr)
      return;
    key_frame_requested_ = false;
  }
  if (frame.native_handle != nullptr) {
    frame.AllocateForNativeHandle();
    return;
  }
  const VideoFrame *picture = ScaledForTarget(params, frame);
  if (picture == nullptr)
    return;
  codec_->SetSpeed(params.speed);
  int32_t flags = kFlagKeyFrame;
  // A key frame needs no reference flags. For other frames a pending loss report goes to the
  // reference selection first, which decides with the round trip time whether to refresh now.
  if (!key_frame) {
    CriticalSectionScoped hold(lock_.get());
    bool send_refresh = false;
    if (picture_loss_pending_) {
      send_refresh = reference_selection_.ReceivedSLI(picture->timestamp, rtt_ms_);
      picture_loss_pending_ = false;
    }
    flags = reference_selection_.EncodeFlags(send_refresh, picture->timestamp);
  }
  if (codec_->SetRates(static_cast<uint32_t>(params.target_bit_rate),
                       static_cast<uint32_t>(params.frame_rate), params.fixed_quantiser))
    codec_->Encode(flags, *picture);
}

void VCMGenericEncoder::OnEncoded(const EncodedImage &image, const uint8_t *data, size_t length,
                                  const RTPFragmentationHeader *fragmentation) {
  // Empty output uses up no picture id.
  if (length == 0)
    return;
  auto frame = std::make_unique<CompressedFrame>();
  frame->image = image;
  frame->length = length;
  if (fragmentation != nullptr) {
    frame->fragmentation.CopyFrom(*fragmentation);
    frame->has_fragmentation = true;
  }
  // On the encoder thread the codec's buffer is still valid while the frame is handled, so nothing
  // is copied. From another thread the bytes must be copied before this call returns.
  if (OnEncoderThread()) {
    frame->data = data;
    HandleEncodedFrame(*frame);
    return;
  }
  frame->owned.reset(new (std::nothrow) uint8_t[length]);
  if (!frame->owned)
    return;
  std::memcpy(frame->owned.get(), data, length);
  frame->data = frame->owned.get();
  encoder_thread_->Post(
      this, kMsgEncodedFrame,
      talk_base::NewPostedCall([this, frame = std::move(frame)] { HandleEncodedFrame(*frame); }));
}

void VCMGenericEncoder::HandleEncodedFrame(const CompressedFrame &frame) {
  encoder_checker_.Check(__func__);
  // A frame posted before Stop can arrive after it and is dropped here.
  if (!active_)
    return;
  const EncodedImage &image = frame.image;
  if (image.frame_type == kVideoFrameKey || image.frame_type == kVideoFrameGolden) {
    CriticalSectionScoped hold(lock_.get());
    if (image.frame_type == kVideoFrameKey) {
      reference_selection_.OnKeyFrame(image.timestamp);
      key_frame_index_ = static_cast<uint16_t>((key_frame_index_ + 1) & 31);
    } else {
      reference_selection_.OnReferenceUpdate(image.timestamp, image.golden_refreshed);
    }
    // Remembers the newest reference for OnReferencePictureAck. It must come before picture_id_
    // moves on below.
    pending_ack_picture_id_ = picture_id_;
    pending_ack_timestamp_ = image.timestamp;
  }
  if (key_frame_interval_ != 0) {
    if (image.frame_type == kVideoFrameKey)
      key_frame_countdown_ = key_frame_interval_;
    // With an interval of 2 a key frame leaves 1, the next two frames leave 0 and -1, and the
    // frame after them is requested as a key frame. An interval of 0 turns this off.
    if (--key_frame_countdown_ < 0) {
      CriticalSectionScoped hold(lock_.get());
      key_frame_requested_ = true;
    }
  }
  EncodedFrameInfo info;
  info.picture_id = picture_id_;
  info.key_frame_index = key_frame_index_;
  info.rotation = RotationSteps(image.rotation);
  info.layer_flag = image.layer_flag;
  info.previous_layer_flag = previous_layer_flag_ ? 1 : 0;
  info.frame_type = image.frame_type;
  previous_layer_flag_ = image.layer_flag != 0;
  // Ids have 15 bits, so 0x7fff is followed by 0 and an id never looks negative in
  // OnReferencePictureAck.
  picture_id_ = static_cast<uint16_t>((picture_id_ + 1) & 0x7fff);
  // The data is valid during this call only; an observer that needs it longer must copy it.
  observer_->OnEncodedFrame(info, image, frame.data, frame.length,
                            frame.has_fragmentation ? &frame.fragmentation : nullptr);
}

} // namespace webrtc
