/*
 * Sorts packets into frames by RTP timestamp and hands out each frame once it can be decoded. A
 * packet goes into its frame first; then the frames that became decodable are taken from the
 * timestamp-ordered list, and last come the checks for stale frames, resends and key frames. These
 * steps share the `last_decoded_` fields as their position in the stream, where a timestamp of -1
 * means that no start has been found. Frames handed out leave the list and become free again only
 * when they have been returned and the next packet arrives.
 */
#include "video/coding/jitter_buffer.h"

#include "video/coding/sequence_number_util.h"

namespace webrtc {
namespace {

constexpr int kJitterWindow = 32;
constexpr int32_t kMaxOldPacketRun = 300;
constexpr int64_t kNackIntervalMs = 101;
constexpr int64_t kMissingFlushIntervalMs = 101;
constexpr int32_t kMaxMissingBeforeFlush = 20;
constexpr int32_t kOldestFrameSlackMs = 300;
constexpr int32_t kDecodeGapSlackMs = 500;
// How long a droppable frame missing packets holds up the frames after it: a re-send comes a
// feedback interval and a round trip after the loss, and the render side holds pictures a
// little longer while packets are being lost.
constexpr int32_t kDroppableFrameWaitMs = 150;
constexpr uint32_t kRtpTicksPerMs = 90;

uint16_t Previous(int32_t sequence_number) { return static_cast<uint16_t>(sequence_number - 1); }

} // namespace

VCMJitterBuffer::VCMJitterBuffer(int32_t channel_id)
    : channel_id_(channel_id), lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  for (; frames_allocated_ < kStartFrames; ++frames_allocated_)
    frames_[frames_allocated_] = std::make_unique<VCMFrameBuffer>();
  jitter_stats_.Reset(kJitterWindow);
}

VCMJitterBuffer::~VCMJitterBuffer() = default;

// Only queues the pointer, because frame states are changed on the packet thread; the lock covers
// the queue, not the frames.
void VCMJitterBuffer::ReleaseFrame(VCMFrameBuffer *frame) {
  CriticalSectionScoped scope(lock_.get());
  returned_.push_back(frame);
}

void VCMJitterBuffer::ReturnFrames(const std::vector<VCMFrameBuffer *> &frames) {
  CriticalSectionScoped scope(lock_.get());
  returned_.insert(returned_.end(), frames.begin(), frames.end());
}

void VCMJitterBuffer::FreeReturnedFrames() {
  CriticalSectionScoped scope(lock_.get());
  for (VCMFrameBuffer *frame : returned_)
    frame->SetState(kStateFree);
  returned_.clear();
}

void VCMJitterBuffer::Flush(int64_t now_ms) { ResetForNewStream(now_ms); }

void VCMJitterBuffer::ResetForNewStream(int64_t now_ms) {
  packet_thread_.Check(__func__);
  ReleaseAllFrames();
  resend_requests_.Clear();
  // With no key frame's layer index kept, only a key frame can start the new stream.
  // ReleaseAllFrames alone keeps the index, so after a mere flush a matching refresh frame can
  // start decoding too.
  last_decoded_key_layer_index_ = -1;
  newest_layer_index_ = -1;
  {
    CriticalSectionScoped scope(lock_.get());
    jitter_stats_.ClearHistory();
  }
  waiting_since_ms_ = now_ms;
  last_nack_ms_ = now_ms - kNackIntervalMs;
  last_missing_flush_ms_ = -1;
  old_packet_run_ = 0;
  old_packets_dropped_ = 0;
  waiting_for_start_ = true;
}

// Frames being decoded are not in the list and keep their state until returned.
// `waiting_for_start_` is left alone: the next InsertInto that accepts a packet sees that nothing
// is decoded and sets it, with the time the wait began.
void VCMJitterBuffer::ReleaseAllFrames() {
  for (VCMFrameBuffer *frame : frame_list_)
    frame->SetState(kStateFree);
  frame_list_.clear();
  last_decoded_sequence_number_ = -1;
  last_decoded_timestamp_ = -1;
  last_decoded_picture_id_ = -1;
  last_decoded_layer_frame_ = false;
  old_packet_run_ = 0;
}

bool VCMJitterBuffer::RecycleFramesUntilKeyFrame() { return RecycleUntilKey(false); }

bool VCMJitterBuffer::HasFrameInState() {
  packet_thread_.Check(__func__);
  packet_thread_.Check(__func__);
  return RecycleUntilUsable(kStateIncomplete | kStateComplete) != nullptr;
}

bool VCMJitterBuffer::IsContinuous() const {
  return last_decoded_key_layer_index_ != -1 &&
         last_decoded_key_layer_index_ == newest_layer_index_;
}

// The channel reads the report on its render thread while packets update it.
void VCMJitterBuffer::GetStatistics(JitterAndLostStatistics *statistics) const {
  CriticalSectionScoped scope(lock_.get());
  *statistics = jitter_stats_.report();
}

// A packet of the frame decoded last counts as old as well, since equal timestamps give `last`.
// Callers must make sure that a position is set, as -1 would be taken for a real timestamp.
bool VCMJitterBuffer::IsOld(uint32_t timestamp) const {
  const uint32_t last = static_cast<uint32_t>(last_decoded_timestamp_);
  return LatestTimestamp(timestamp, last) == last;
}

// A refresh frame can start decoding only on top of the key frame last handed out, so its layer
// index has to match that key frame's.
bool VCMJitterBuffer::IsStartFrame(const VCMFrameBuffer &frame) const {
  if (frame.IsKeyFrame())
    return true;
  return frame.IsRefreshFrame() && last_decoded_key_layer_index_ != -1 &&
         frame.layer_index == last_decoded_key_layer_index_;
}

VCMFrameBuffer *VCMJitterBuffer::FindFrame(uint32_t timestamp) const {
  for (VCMFrameBuffer *frame : frame_list_) {
    if (frame->timestamp == timestamp)
      return frame;
  }
  return nullptr;
}

// Reuses a free frame before allocating one, and gives nullptr once kMaxFrames are all taken. A
// returned frame counts as taken until FreeReturnedFrames has run.
VCMFrameBuffer *VCMJitterBuffer::TakeEmptyFrame() {
  VCMFrameBuffer *frame = nullptr;
  for (int i = 0; i < frames_allocated_ && frame == nullptr; ++i) {
    if (frames_[i]->state() == kStateFree)
      frame = frames_[i].get();
  }
  if (frame == nullptr && frames_allocated_ < kMaxFrames) {
    frames_[frames_allocated_] = std::make_unique<VCMFrameBuffer>();
    frame = frames_[frames_allocated_++].get();
  }
  if (frame != nullptr)
    frame->SetState(kStateEmpty);
  return frame;
}

void VCMJitterBuffer::SetLastDecodedBefore(const VCMFrameBuffer &frame) {
  // The subtraction may wrap: timestamp 0 gives 4294967295, which the 64-bit field keeps apart
  // from the -1 for none.
  last_decoded_timestamp_ = static_cast<uint32_t>(frame.timestamp - 1);
  if (frame.HaveFirstPacket())
    last_decoded_sequence_number_ = Previous(frame.LowSequenceNumber());
}

void VCMJitterBuffer::InsertFrameIntoList(VCMFrameBuffer *frame) {
  for (auto it = frame_list_.begin(); it != frame_list_.end(); ++it) {
    // Going in before the first later frame keeps the list sorted, oldest first; the drop methods
    // rely on this when they stop at the first frame to keep.
    if (LatestTimestamp((*it)->timestamp, frame->timestamp) == (*it)->timestamp) {
      frame_list_.insert(it, frame);
      return;
    }
  }
  frame_list_.push_back(frame);
  // Only a frame appended at the end is the newest; one inserted further forward came out of order
  // and must not change the index IsContinuous compares.
  if (frame->state() != kStateEmpty)
    newest_layer_index_ = frame->layer_index;
}

void VCMJitterBuffer::DropFramesNotLaterThan(uint32_t timestamp) {
  while (!frame_list_.empty() &&
         LatestTimestamp(frame_list_.front()->timestamp, timestamp) == timestamp) {
    frame_list_.front()->SetState(kStateFree);
    frame_list_.pop_front();
  }
}

// The frame must be in the list, or the whole list is freed.
void VCMJitterBuffer::DropFramesBefore(VCMFrameBuffer *frame) {
  while (!frame_list_.empty() && frame_list_.front() != frame) {
    frame_list_.front()->SetState(kStateFree);
    frame_list_.pop_front();
  }
}

// Not a plain search: when a start frame in one of the given states is found, the frames before it
// are freed and the position moves to just before it. When none is found nothing changes.
VCMFrameBuffer *VCMJitterBuffer::RecycleUntilUsable(int32_t states) {
  for (VCMFrameBuffer *frame : frame_list_) {
    if ((frame->state() & states) != 0 && IsStartFrame(*frame)) {
      DropFramesBefore(frame);
      SetLastDecodedBefore(*frame);
      return frame;
    }
  }
  return nullptr;
}

// Accepts a key frame in any state but, unlike RecycleUntilUsable, no refresh frame. With `flush`
// and no key frame the list is emptied and the timestamp goes back to -1, so the search for a
// start begins again.
bool VCMJitterBuffer::RecycleUntilKey(bool flush) {
  for (VCMFrameBuffer *frame : frame_list_) {
    if (frame->IsKeyFrame()) {
      last_decoded_sequence_number_ = Previous(frame->LowSequenceNumber());
      last_decoded_timestamp_ = static_cast<uint32_t>(frame->timestamp - 1);
      DropFramesBefore(frame);
      return true;
    }
  }
  if (flush) {
    for (VCMFrameBuffer *frame : frame_list_)
      frame->SetState(kStateFree);
    frame_list_.clear();
    last_decoded_sequence_number_ = 0xffff;
    last_decoded_timestamp_ = -1;
  }
  return false;
}

// Picture ids wrap at 15 or 7 bits, and the width is judged from the last id. With a step of 2, id
// 0 follows 126 because 128 & 0x7f is 0, and it follows 32766 because 32768 & 0x7fff is 0.
bool VCMJitterBuffer::PictureIdFollows(int32_t picture_id, int step) const {
  int32_t mask = 0x7fff;
  if (picture_id < last_decoded_picture_id_ && last_decoded_picture_id_ < 256)
    mask = 0x7f;
  return picture_id == ((last_decoded_picture_id_ + step) & mask);
}

VCMFrameBuffer *VCMJitterBuffer::NextDecodableFrame(int64_t now_ms) const {
  if (frame_list_.empty())
    return nullptr;
  auto it = frame_list_.begin();
  // One unfinished frame at the front may be passed over, but not when the frame decoded last was
  // itself a layer frame. The frame behind it must still pass the tests below.
  if ((*it)->state() != kStateComplete && !last_decoded_layer_frame_) {
    if (++it == frame_list_.end())
      return nullptr;
  }
  VCMFrameBuffer *candidate = *it;
  if (candidate->state() != kStateComplete)
    return nullptr;
  if (IsStartFrame(*candidate))
    return candidate;
  if (last_decoded_sequence_number_ == -1)
    return nullptr;
  if (candidate->LowSequenceNumber() == static_cast<uint16_t>(last_decoded_sequence_number_ + 1))
    return candidate;
  // A gap is allowed only where the sender marked the frame it skips as droppable, and only
  // once the packets it misses have had the time a re-send takes: skipped, the frame is lost.
  const bool skips_droppable_frame =
      !last_decoded_layer_frame_ && candidate->previous_layer_flag != 0 &&
      candidate->layer_flag == 0 && PictureIdFollows(candidate->picture_id, 2);
  // The wait counts from the arrival of the oldest listed frame: with a largest spread of 40 ms
  // and an arrival at 1000, the skip is allowed from 1190 on.
  const int64_t waited_ms = now_ms - frame_list_.front()->arrival_time_ms;
  const bool waited_for_resends =
      waited_ms >= jitter_stats_.report().largest_spread_ms + kDroppableFrameWaitMs;
  return skips_droppable_frame && waited_for_resends ? candidate : nullptr;
}

void VCMJitterBuffer::TakeFrame(VCMFrameBuffer *frame) {
  // The frame has to leave the list first: DropFramesNotLaterThan below also drops equal
  // timestamps and would mark it free while it is being decoded.
  frame_list_.remove(frame);
  frame->SetState(kStateDecoding);
  if (frame->IsKeyFrame())
    last_decoded_key_layer_index_ = frame->layer_index;
  last_decoded_sequence_number_ = frame->HighSequenceNumber();
  last_decoded_picture_id_ = frame->picture_id;
  last_decoded_timestamp_ = frame->timestamp;
  last_decoded_layer_frame_ = frame->layer_flag != 0;
  DropFramesNotLaterThan(frame->timestamp);
}

VCMFrameBuffer *VCMJitterBuffer::TakeDecodableFrame(int64_t now_ms) {
  VCMFrameBuffer *frame = nullptr;
  if (waiting_for_start_) {
    // Picks the earliest start frame even while it is incomplete, and then waits for it to fill
    // rather than going on to a later one.
    frame = RecycleUntilUsable(kStateIncomplete | kStateComplete);
    if (frame == nullptr || frame->state() != kStateComplete)
      return nullptr;
    waiting_for_start_ = false;
  } else {
    frame = NextDecodableFrame(now_ms);
    if (frame == nullptr)
      return nullptr;
  }
  TakeFrame(frame);
  return frame;
}

int32_t VCMJitterBuffer::MissingCount() const {
  int32_t highest = kNoSequenceNumber;
  for (const VCMFrameBuffer *frame : frame_list_) {
    if (frame->state() != kStateEmpty)
      highest = LatestSequenceNumber(highest, frame->HighSequenceNumber());
  }
  if (highest == kNoSequenceNumber)
    return 0;
  int32_t distance = highest - last_decoded_sequence_number_;
  // A negative distance is a wrap or a position already past the held packets. With 65530 decoded
  // and 4 held, -65526 + 65536 gives 10; with 100 decoded and 98 held, -2 counts as 0.
  if (distance < 0)
    distance = -distance > 255 ? distance + 0x10000 : 0;
  return distance;
}

int32_t VCMJitterBuffer::BuildNackList(uint16_t *nack_list) {
  int32_t missing = MissingCount();
  // Keeps the result within the caller's array. Each round frees the front frame and moves on to a
  // key frame, so the loop ends; without a key frame the list is emptied and nothing is asked for.
  while (missing > kMaxNackList) {
    frame_list_.front()->SetState(kStateFree);
    frame_list_.pop_front();
    if (!RecycleUntilKey(true))
      return 0;
    missing = MissingCount();
  }
  if (missing == 0)
    return 0;
  // Starts with each number after the position, wrapped to 16 bits: 65534 with 3 missing gives
  // 65535, 0 and 1. Numbers the frames hold are turned into -1 and left out below.
  std::vector<int32_t> candidates(missing);
  for (int32_t i = 0; i < missing; ++i)
    candidates[i] = static_cast<uint16_t>(last_decoded_sequence_number_ + 1 + i);
  for (const VCMFrameBuffer *frame : frame_list_) {
    if ((frame->state() & (kStateIncomplete | kStateComplete)) != 0)
      frame->MarkHeldSequenceNumbers(candidates.data(), missing);
  }
  int32_t count = 0;
  for (int32_t candidate : candidates) {
    if (candidate != -1)
      nack_list[count++] = static_cast<uint16_t>(candidate);
  }
  return count;
}

bool VCMJitterBuffer::KeyFrameWanted() const {
  if (!waiting_for_start_)
    return false;
  if (frame_list_.empty())
    return true;
  // A picture whose first packet is still to come may yet turn out a key frame (the stream's
  // start reordered), unless a later picture arrived meanwhile.
  const VCMFrameBuffer &oldest = *frame_list_.front();
  if (!oldest.HaveFirstPacket() && frame_list_.size() == 1)
    return false;
  return !IsStartFrame(oldest);
}

VCMJitterBuffer::Outcome VCMJitterBuffer::InsertInto(const VideoPacket &packet, int64_t now_ms) {
  if (Decoded() && IsOld(packet.timestamp)) {
    if (packet.size > 0) {
      // The run counts old packets with data until a newer packet resets it; the 301st in a row
      // asks for a flush, so a stream whose timestamps jumped back is not dropped for ever.
      ++old_packet_run_;
      ++old_packets_dropped_;
    } else if (packet.timestamp == static_cast<uint32_t>(last_decoded_timestamp_)) {
      // An empty packet after the decoded frame moves the position on. If the frame ended at 100
      // and the empty packet is 101, a frame that begins at 102 still follows without a gap.
      last_decoded_sequence_number_ =
          LatestSequenceNumber(packet.sequence_number, last_decoded_sequence_number_);
    }
    return old_packet_run_ <= kMaxOldPacketRun ? Outcome::kDropped : Outcome::kFlush;
  }
  old_packet_run_ = 0;

  VCMFrameBuffer *frame = FindFrame(packet.timestamp);
  const bool fresh = frame == nullptr;
  if (fresh) {
    frame = TakeEmptyFrame();
    // With no frame free, room is made by jumping to a start frame, preferably a complete one. The
    // jump moves the position, so the packet may have become old and is checked again.
    if (frame == nullptr && (RecycleUntilUsable(kStateComplete) != nullptr ||
                             RecycleUntilUsable(kStateIncomplete) != nullptr)) {
      if (IsOld(packet.timestamp))
        return Outcome::kDropped;
      frame = TakeEmptyFrame();
    }
    if (frame == nullptr)
      return Outcome::kFlush;
  }

  if (frame->length == 0) {
    frame->arrival_time_ms = now_ms;
    frame->first_packet_resent = packet.resent;
  }
  {
    // GetStatistics reads on another thread, so updates take the lock. The other reads in this
    // class run on the packet thread, which makes the updates, and go without it.
    CriticalSectionScoped scope(lock_.get());
    jitter_stats_.Update(static_cast<uint32_t>(now_ms), packet.timestamp, packet.sequence_number);
  }
  if (!Decoded() && !waiting_for_start_) {
    waiting_for_start_ = true;
    waiting_since_ms_ = now_ms;
  }

  if (frame->state() == kStateComplete)
    return Outcome::kInserted;
  bool complete = false;
  bool duplicate = false;
  if (!frame->InsertPacket(packet, &complete, &duplicate)) {
    // A frame not yet listed would otherwise stay taken for good.
    if (fresh)
      frame->SetState(kStateFree);
    return Outcome::kFlush;
  }
  // Listed only after the packet went in, because the list is ordered by the timestamp that packet
  // gave the frame.
  if (fresh)
    InsertFrameIntoList(frame);
  if (duplicate)
    return Outcome::kInserted;
  // The position is set as soon as a start frame is recognised, complete or not. From then on
  // Decoded() holds, which opens the take loop in InsertPacket, and packets before this frame
  // count as old.
  if (!Decoded() && IsStartFrame(*frame)) {
    last_decoded_sequence_number_ = Previous(frame->LowSequenceNumber());
    last_decoded_timestamp_ = static_cast<uint32_t>(frame->timestamp - 1);
    DropFramesNotLaterThan(static_cast<uint32_t>(last_decoded_timestamp_));
  }
  if (complete)
    frame->SetState(kStateComplete);
  return Outcome::kInserted;
}

void VCMJitterBuffer::InsertPacket(const uint8_t *payload, size_t size,
                                   const WebRtcRTPHeader &header, int64_t now_ms,
                                   bool *key_frame_wanted, uint16_t *nack_list, int32_t *nack_count,
                                   std::vector<VCMFrameBuffer *> *complete_frames) {
  packet_thread_.Check(__func__);
  // Comes first so that frames returned since the last packet can be reused for this one.
  FreeReturnedFrames();
  VideoPacket packet(payload, size, header);
  if (resend_requests_.Answered(packet.sequence_number, now_ms))
    packet.resent = true;
  *key_frame_wanted = false;
  *nack_count = 0;

  // `payload_type_` starts at -1, so the first packet of all passes through here too and sets the
  // time the wait began.
  if (packet.payload_type != payload_type_) {
    ResetForNewStream(now_ms);
    payload_type_ = packet.payload_type;
  }

  const Outcome outcome = InsertInto(packet, now_ms);
  if (outcome == Outcome::kDropped)
    return;
  if (outcome == Outcome::kFlush) {
    ReleaseAllFrames();
    *key_frame_wanted = true;
    return;
  }

  // One packet can release several frames, such as one that fills the gap in front of complete
  // ones; they are appended in decoding order.
  while (Decoded()) {
    VCMFrameBuffer *frame = TakeDecodableFrame(now_ms);
    if (frame == nullptr)
      break;
    complete_frames->push_back(frame);
  }

  const int32_t largest_spread_ms = jitter_stats_.report().largest_spread_ms;
  // With a spread of 40 ms, a front frame older than 340 ms makes the buffer jump to a complete
  // start frame. The take loop is already over, so that frame is handed out on a later packet.
  if (!frame_list_.empty() &&
      now_ms - frame_list_.front()->arrival_time_ms > largest_spread_ms + kOldestFrameSlackMs)
    RecycleUntilUsable(kStateComplete);

  if (KeyFrameWanted())
    *key_frame_wanted = true;

  const bool nack_due = now_ms - last_nack_ms_ >= kNackIntervalMs;
  if (!Decoded()) {
    // Before a start is found only one packet is asked for, the one ahead of the lowest number
    // held, since the frame's first packet is what is lacking.
    if (nack_due && !frame_list_.empty() && !frame_list_.front()->HaveFirstPacket()) {
      nack_list[0] = Previous(frame_list_.front()->LowSequenceNumber());
      *nack_count = 1;
      last_nack_ms_ = now_ms;
      resend_requests_.Asked(nack_list, *nack_count, now_ms);
    }
    return;
  }
  if (nack_due) {
    *nack_count = BuildNackList(nack_list);
    last_nack_ms_ = now_ms;
    resend_requests_.Asked(nack_list, *nack_count, now_ms);
  }

  // Signed, so that a packet of a frame the decode has already passed counts as no gap.
  const int32_t ticks_since_decoded =
      static_cast<int32_t>(packet.timestamp - static_cast<uint32_t>(last_decoded_timestamp_));
  // BuildNackList may just have set the timestamp back to -1, hence the test. With a spread of 40
  // ms the limit is 3 * 40 + 500 = 620 ms: 55890 ticks, or 621 ms, ask for a key frame and 55800
  // do not.
  if (last_decoded_timestamp_ != -1 && ticks_since_decoded > 0 &&
      static_cast<uint32_t>(ticks_since_decoded) / kRtpTicksPerMs >
          static_cast<uint32_t>(3 * largest_spread_ms + kDecodeGapSlackMs)) {
    *key_frame_wanted = true;
    const bool flushed_recently =
        last_missing_flush_ms_ != -1 && now_ms - last_missing_flush_ms_ < kMissingFlushIntervalMs;
    if (!flushed_recently) {
      // The key frame is already asked for; with up to 20 packets missing the frames are kept, so
      // that resends can still complete them.
      const int32_t missing = MissingCount();
      if (missing > kMaxNackList || missing > kMaxMissingBeforeFlush) {
        ReleaseAllFrames();
        last_missing_flush_ms_ = now_ms;
      }
    }
  }
}

} // namespace webrtc
