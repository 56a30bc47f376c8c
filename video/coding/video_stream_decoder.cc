/*
 * Feeds each packet to the jitter buffer, queues the frames it completes for decoding, and turns
 * what both report into one feedback answer per packet. A failed decode is reported through
 * OnFrameDecoded, which leaves key_frame_wanted_ set so that a later IncomingPacket sends the
 * request. lock_ guards that flag and decoder_ready_, which both threads touch. Frames go back to
 * the jitter buffer after decoding, when the driver releases them, or at destruction.
 */
#include "video/coding/video_stream_decoder.h"

#include <vector>

namespace webrtc {
namespace {

constexpr int64_t kKeyRequestSpacingMs = 400;
constexpr int32_t kAckRepeats = 3;

} // namespace

VideoStreamDecoder::VideoStreamDecoder(int32_t channel_id, VideoStreamDecoderObserver *observer,
                                       talk_base::Thread *decoder_thread,
                                       VideoDecoderFactory *factory)
    : jitter_buffer_(std::make_unique<VCMJitterBuffer>(channel_id)),
      observer_(observer), lock_(CriticalSectionWrapper::CreateCriticalSection()),
      decoder_(std::make_unique<VCMGenericDecoder>(this, decoder_thread, factory)) {}

VideoStreamDecoder::~VideoStreamDecoder() {
  std::vector<VCMFrameBuffer *> pending;
  decoder_->TakePendingFrames(&pending);
  jitter_buffer_->ReturnFrames(pending);
  // The driver's thread may still hand a decoded frame back: it goes before the jitter buffer.
  decoder_.reset();
}

int32_t VideoStreamDecoder::IncomingPacket(const uint8_t *payload, size_t length,
                                           const WebRtcRTPHeader &header, int64_t now_ms,
                                           VideoStreamState *state) {
  packet_thread_.Check(__func__);
  *state = VideoStreamState();
  bool buffer_wants_key = false;
  std::vector<VCMFrameBuffer *> complete;
  jitter_buffer_->InsertPacket(payload, length, header, now_ms, &buffer_wants_key, state->missing,
                               &state->missing_count, &complete);

  // -1 stands for no candidate; if one packet completes several key or refresh frames, the last
  // one's id is taken.
  int32_t ack_candidate = -1;
  bool key_among_complete = false;
  for (const VCMFrameBuffer *frame : complete) {
    if (frame->IsKeyFrame() || frame->IsRefreshFrame())
      ack_candidate = frame->PictureId();
    key_among_complete |= frame->IsKeyFrame();
  }
  {
    CriticalSectionScoped hold(lock_.get());
    if (key_among_complete)
      key_frame_wanted_ = false;
    if (key_frame_wanted_ && jitter_buffer_->RecycleFramesUntilKeyFrame())
      key_frame_wanted_ = false;
  }

  std::vector<VCMFrameBuffer *> released;
  bool decoder_wants_key = false;
  // Called without lock_, which the callbacks OnFrameDecoded and SetDecoderReady take too.
  const bool kept = decoder_->QueueFrames(complete, &released, &decoder_wants_key);
  if (!released.empty())
    jitter_buffer_->ReturnFrames(released);
  if (decoder_wants_key && jitter_buffer_->HasFrameInState())
    decoder_wants_key = false;

  CriticalSectionScoped hold(lock_.get());
  // Frames the driver did not keep cannot be built on: the buffer starts afresh, a key frame is
  // wanted, and neither the new id nor an earlier one may be acknowledged any more.
  if (!kept) {
    jitter_buffer_->Flush(now_ms);
    key_frame_wanted_ = true;
    ack_candidate = -1;
    ack_picture_id_ = -1;
  }
  const bool stream_wants_key = key_frame_wanted_;
  // A request at 1000 ms holds back the next until 1401. requested_before_ lets the first through,
  // as last_request_ms_ starts at 0 and a clock at or below 400 would block it. A wish held back
  // in key_frame_wanted_ waits for a later packet.
  if ((buffer_wants_key || decoder_wants_key || stream_wants_key) &&
      (!requested_before_ || now_ms - last_request_ms_ > kKeyRequestSpacingMs)) {
    // A slice-loss report is considered when a ready decoder alone has the wish; the other cases
    // ask for a whole key frame.
    if (!decoder_ready_ || stream_wants_key || buffer_wants_key)
      state->send_key_frame_request = true;
    else
      state->send_slice_loss = jitter_buffer_->IsContinuous();
    last_request_ms_ = now_ms;
    requested_before_ = true;
    key_frame_wanted_ = false;
  }

  if (ack_candidate != -1 && ack_candidate != ack_picture_id_) {
    ack_picture_id_ = ack_candidate;
    times_acknowledged_ = 0;
  }
  // An id goes out in three answers, beginning with the packet that completed its frame; a new id
  // restarts the count.
  if (ack_picture_id_ != -1 && times_acknowledged_ < kAckRepeats) {
    state->picture_id_to_ack = ack_picture_id_;
    ++times_acknowledged_;
  }
  // InsertPacket has already filled the list; the zero count is what empties it for the caller.
  if (nack_off_ > 0)
    state->missing_count = 0;
  state->last_decoded_sequence_number = jitter_buffer_->LastDecodedSequenceNumber();
  return state->last_decoded_sequence_number;
}

void VideoStreamDecoder::GetStatistics(JitterAndLostStatistics *jitter,
                                       VideoDecoderStatistics *decoder) const {
  jitter_buffer_->GetStatistics(jitter);
  decoder_->GetStatistics(decoder);
}

void VideoStreamDecoder::SetReceiveFlag(int32_t bits) {
  CriticalSectionScoped hold(lock_.get());
  if (bits & kReceiveFlagNackOff)
    nack_off_ = 1;
}

void VideoStreamDecoder::OnFrameDecoded(VCMFrameBuffer *frame, VideoFrame *picture,
                                        bool key_wanted) {
  jitter_buffer_->ReleaseFrame(frame);
  if (picture == nullptr || key_wanted) {
    CriticalSectionScoped hold(lock_.get());
    key_frame_wanted_ = true;
  }
  // A picture of width 0 is withheld from the channel, but does not by itself ask for a key frame.
  if (picture != nullptr && picture->width != 0)
    observer_->DeliverDecodedFrame(picture);
}

void VideoStreamDecoder::SetDecoderReady(bool ready) {
  CriticalSectionScoped hold(lock_.get());
  decoder_ready_ = ready;
}

} // namespace webrtc
