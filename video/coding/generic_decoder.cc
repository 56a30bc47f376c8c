/*
 * Takes frames from the packet thread into pending_, decodes them one at a time on the decoder
 * thread and hands each one back through the observer, with or without a picture. lock_ covers the
 * queue, the backlog count and the statistics, and is released while the codec runs so that
 * packets can still be queued. Frames are borrowed pointers: each leaves pending_ through
 * `released`, TakePendingFrames or OnFrameDecoded. After a new codec, a failed decode or a flush,
 * frames are skipped until a key frame arrives.
 */
#include "video/coding/generic_decoder.h"

#include "base/clock.h"
#include "base/thread_call.h"
#include "video/coding/h264_decoder.h"
#include "video/coding/vp8_decoder.h"

namespace webrtc {
namespace {

// Waiting frames beyond which the backlog rule starts.
constexpr size_t kBacklogStart = 3;
// Calls in a row with a backlog that are tolerated, cut back, and then flushed.
constexpr int32_t kBacklogTolerated = 3;
constexpr int32_t kBacklogFlushAfter = 29;
// Compared with the frames left after the cut, so a key frame is asked for from seven waiting
// frames on.
constexpr size_t kBacklogWantsKey = 6;

class BuiltInDecoders : public VideoDecoderFactory {
public:
  std::unique_ptr<VideoDecoder> Create(uint8_t payload_type) override {
    if (payload_type == kPayloadTypeVP8)
      return std::make_unique<VP8Decoder>();
    if (payload_type == kPayloadTypeH264)
      return std::make_unique<H264Decoder>();
    return nullptr;
  }
};

// Cut to 32 bits, so the value is useful for differences between two calls rather than as a time
// of day.
int32_t NowMs() { return static_cast<int32_t>(talk_base::ClockTimeMillis()); }

} // namespace

VideoDecoderFactory *BuiltInVideoDecoderFactory() {
  // The one static instance outlives the decoders that keep a plain pointer to it. Create makes a
  // new codec on each call, so streams share no decoding state.
  static BuiltInDecoders factory;
  return &factory;
}

VCMGenericDecoder::VCMGenericDecoder(VCMGenericDecoderObserver *observer, talk_base::Thread *thread,
                                     VideoDecoderFactory *factory)
    : observer_(observer), factory_(factory), thread_(thread),
      decoder_checker_("VCMGenericDecoder", thread),
      lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  if (thread_ == nullptr) {
    own_thread_ = talk_base::CreateNamedThread("v.dec");
    own_thread_->Start();
    thread_ = own_thread_.get();
    // The checker was built with the null `thread` argument and has to learn the real thread
    // before anything is decoded.
    decoder_checker_.Rebind(thread_);
  }
}

VCMGenericDecoder::~VCMGenericDecoder() {
  talk_base::SendCall(thread_, this, kMsgTearDown, [this] { TearDown(); });
  // The own thread goes first, because members declared after it, such as lock_ and pending_,
  // would otherwise be destroyed before it.
  own_thread_.reset();
}

bool VCMGenericDecoder::OnDecoderThread() const { return talk_base::Thread::Current() == thread_; }

void VCMGenericDecoder::TearDown() {
  decoder_checker_.Check(__func__);
  if (torn_down_)
    return;
  torn_down_ = true;
  codec_.reset();
  // Removes messages still queued for this object, which is about to go away. pending_ is not
  // handed back here, so an owner that wants the waiting frames calls TakePendingFrames before
  // destruction.
  thread_->Clear(this);
}

bool VCMGenericDecoder::QueueFrames(const std::vector<VCMFrameBuffer *> &frames,
                                    std::vector<VCMFrameBuffer *> *released, bool *key_wanted) {
  if (frames.empty())
    return true;
  bool kept;
  {
    CriticalSectionScoped hold(lock_.get());
    pending_.insert(pending_.end(), frames.begin(), frames.end());
    kept = ApplyBacklogRule(released, key_wanted);
  }
  // On the decoder thread one frame is decoded before this returns, and DecodeNext posts a message
  // for the rest.
  if (OnDecoderThread())
    DecodeNext();
  else
    thread_->Post(this, kMsgDecodeNext);
  return kept;
}

// Runs with lock_ held. backlog_ counts calls in a row that find more than three frames waiting,
// not the frames themselves: calls 1 to 3 change nothing, calls 4 to 29 cut back, and call 30
// flushes.
bool VCMGenericDecoder::ApplyBacklogRule(std::vector<VCMFrameBuffer *> *released,
                                         bool *key_wanted) {
  if (pending_.size() <= kBacklogStart) {
    backlog_ = 0;
    return true;
  }
  if (++backlog_ <= kBacklogTolerated)
    return true;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const VCMFrameBuffer *frame = pending_[i];
    // A refresh frame is a place to restart only if its layer index equals that of the frame last
    // taken for decoding.
    const bool restart = frame->IsKeyFrame() || (frame->IsRefreshFrame() &&
                                                 frame->LayerIndex() == last_taken_layer_index_);
    if (!restart)
      continue;
    // With six predicted frames followed by a key frame, i is 6: six frames are released and the
    // key frame stays at the front. If the front frame is itself a restart point, nothing is
    // released.
    released->insert(released->end(), pending_.begin(), pending_.begin() + i);
    pending_.erase(pending_.begin(), pending_.begin() + i);
    break;
  }
  if (backlog_ <= kBacklogFlushAfter) {
    if (pending_.size() > kBacklogWantsKey)
      *key_wanted = true;
    return true;
  }
  // `released` may already hold frames cut in this same call; the remaining ones follow them in
  // queue order.
  released->insert(released->end(), pending_.begin(), pending_.end());
  pending_.clear();
  backlog_ = 0;
  waiting_for_key_frame_ = true;
  return false;
}

void VCMGenericDecoder::TakePendingFrames(std::vector<VCMFrameBuffer *> *frames) {
  talk_base::SendCall(thread_, this, kMsgTakePending, [this, frames] {
    CriticalSectionScoped hold(lock_.get());
    frames->insert(frames->end(), pending_.begin(), pending_.end());
    pending_.clear();
  });
}

// Read from other threads while "v.dec" decodes.
void VCMGenericDecoder::GetStatistics(VideoDecoderStatistics *statistics) const {
  CriticalSectionScoped hold(lock_.get());
  *statistics = statistics_;
  // The copy's sum fields are turned into averages while statistics_ keeps the real sums.
  // Intervals lie between starts, so three frames have two of them. The conditions also prevent a
  // division by zero.
  if (statistics_.frames_decoded > 0)
    statistics->decode_time_sum_ms = statistics_.decode_time_sum_ms / statistics_.frames_decoded;
  if (statistics_.frames_decoded > 1)
    statistics->interval_sum_ms = statistics_.interval_sum_ms / (statistics_.frames_decoded - 1);
}

void VCMGenericDecoder::OnMessage(talk_base::Message *message) {
  if (!talk_base::RunCall(message) && message->message_id == kMsgDecodeNext)
    DecodeNext();
}

void VCMGenericDecoder::DecodeNext() {
  decoder_checker_.Check(__func__);
  VCMFrameBuffer *frame = nullptr;
  {
    CriticalSectionScoped hold(lock_.get());
    // A flush or TakePendingFrames may have emptied the queue after the message was posted.
    if (pending_.empty())
      return;
    frame = pending_.front();
    pending_.pop_front();
    last_taken_layer_index_ = frame->LayerIndex();
  }
  bool key_wanted = false;
  VideoFrame *picture = DecodeOne(frame, &key_wanted);
  // The observer has to use the picture during this call, since its width is cleared right
  // afterwards.
  observer_->OnFrameDecoded(frame, picture, key_wanted);
  if (picture != nullptr)
    picture->width = 0; // delivered
  bool more;
  {
    CriticalSectionScoped hold(lock_.get());
    more = !pending_.empty();
  }
  if (more) {
    // Clearing first leaves a single decode message queued however many QueueFrames posted.
    // Posting instead of looping lets other messages, such as the tear-down, run between frames.
    thread_->Clear(this, kMsgDecodeNext);
    thread_->Post(this, kMsgDecodeNext);
  }
}

VideoFrame *VCMGenericDecoder::DecodeOne(VCMFrameBuffer *frame, bool *key_wanted) {
  if (frame->payload_type != payload_type_) {
    codec_.reset();
    payload_type_ = frame->payload_type;
  }
  if (!codec_) {
    {
      CriticalSectionScoped hold(lock_.get());
      // A new codec has no earlier picture to predict from.
      waiting_for_key_frame_ = true;
    }
    codec_ = factory_->Create(payload_type_);
    if (!codec_)
      return nullptr;
    if (!codec_->InitDecode()) {
      // Without a codec the next frame tries creation and initialization again.
      codec_.reset();
      return nullptr;
    }
    observer_->SetDecoderReady(true);
  }
  {
    CriticalSectionScoped hold(lock_.get());
    if (waiting_for_key_frame_) {
      if (!frame->IsKeyFrame())
        return nullptr;
      waiting_for_key_frame_ = false;
    }
  }
  const int32_t started = NowMs();
  VideoFrame *picture = nullptr;
  if (!codec_->Decode(*frame, &picture, key_wanted)) {
    CriticalSectionScoped hold(lock_.get());
    waiting_for_key_frame_ = true;
    return nullptr;
  }
  const int32_t took = NowMs() - started;
  CriticalSectionScoped hold(lock_.get());
  VideoDecoderStatistics &s = statistics_;
  ++s.frames_decoded;
  if (took > s.longest_decode_ms)
    s.longest_decode_ms = took;
  s.decode_time_sum_ms += took;
  s.previous_start_ms = s.current_start_ms;
  s.current_start_ms = started;
  if (s.frames_decoded > 1) {
    // Measured from start to start, so it includes the previous decode.
    const int32_t interval = started - s.previous_start_ms;
    if (interval > s.longest_interval_ms)
      s.longest_interval_ms = interval;
    s.interval_sum_ms += interval;
  }
  if (picture != nullptr) {
    picture->rotation = static_cast<uint16_t>(frame->rotation);
    picture->time_ms = static_cast<uint32_t>(frame->arrival_time_ms);
    picture->arrived_resent = frame->first_packet_resent ? 1 : 0;
  }
  last_picture_id_ = frame->PictureId();
  return picture;
}

} // namespace webrtc
