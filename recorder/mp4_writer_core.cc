/*
 * Turns sound blocks and pictures from the media threads into MP4 data for the observer. PutAudio
 * and PutVideo copy their input into queued tasks and post a message; on the writer's thread the
 * tasks pass through the AAC encoder, or through scaling, turning and the H.264 encoder, into one
 * shared muxer. A sound block has to arrive before pictures are queued, and a picture has to be
 * encoded before sound is. An encoded picture waits as the pending access unit until its successor
 * fixes its duration. Close must run before Reset, which zeroes the sizes that OnMuxOutput passes
 * on.
 */
#include "recorder/mp4_writer_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>

#include "base/thread.h"
#include "base/thread_call.h"

namespace voip2 {
namespace {

constexpr char kComment[] = "Pelo VOIP codec";
// The encoder driver's settings: one reference picture, no codec restart count, an IDR picture
// about once a second.
constexpr bool kSingleReference = true;
constexpr bool kCountCodecRestarts = false;
constexpr int32_t kKeyFrameInterval = 30;
// VideoFrame::ScaleTo's bilinear filter, stretched to the target.
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kFitStretch = 0;
constexpr uint32_t kTicksPerMs = 90;
constexpr uint32_t kLastFrameMs = 30;
// The largest AAC frame a 10 ms block can complete, with its box header.
constexpr uint64_t kAudioSampleBound = 2048;

// Milliseconds from one 90 kHz timestamp to the next, across the 32-bit wrap; at least 1.
uint32_t DurationMs(uint32_t from, int64_t to) {
  if (to < 0)
    return kLastFrameMs;
  // The difference is taken in unsigned 32 bits and read as signed, so a wrap between the stamps
  // does not matter: from 4294967000 to 2404 is 2700 ticks, or 30 ms. Equal or backward stamps
  // give 1 ms.
  const int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(to) - from);
  if (ticks <= 0)
    return 1;
  return std::max<uint32_t>(1, static_cast<uint32_t>(ticks) / kTicksPerMs);
}

// kVideoUnknown passes as I420, so a source that leaves the type unset is still recorded.
bool IsI420(const webrtc::VideoFrame &frame) {
  return frame.video_type == webrtc::kVideoI420 || frame.video_type == webrtc::kVideoIYUV ||
         frame.video_type == webrtc::kVideoUnknown;
}

} // namespace

Mp4WriterCore::Mp4WriterCore(talk_base::Thread *thread, Mp4AsyncWriterObserver *observer,
                             const Mp4WriterOptions &options)
    : thread_(thread), owner_("Mp4WriterCore", thread), observer_(observer), options_(options) {
  effect_.Init();
  encoder_ = std::make_unique<webrtc::VCMGenericEncoder>(
      this, thread_, kSingleReference, kCountCodecRestarts, kKeyFrameInterval,
      options_.encoder_factory ? options_.encoder_factory : webrtc::BuiltInVideoEncoderFactory());
  // Starting values: ApplyPreset replaces target_bit_rate and sets the quantiser at the first
  // picture of a file, and EncodeVideo fills in the sizes for each picture it encodes.
  params_.codec_type = webrtc::kVideoCodecH264;
  params_.max_frame_rate = 30;
  params_.max_bit_rate = 20000;
  params_.complexity = -4;
  params_.codec_option = true;
  params_.target_bit_rate = 10000;
  params_.frame_rate = 30;
  params_.speed = -6;
  encoder_->Start();
}

Mp4WriterCore::~Mp4WriterCore() { effect_.Release(); }

// Close comes first because it still needs the muxer and the pending access unit. Messages left
// for this handler are then removed, so none reaches it after deletion, and the encoder, which
// holds this object as its observer, goes last.
void Mp4WriterCore::Shutdown() {
  owner_.Check(__func__);
  Close(-1);
  Reset();
  thread_->Clear(this);
  encoder_.reset();
}

bool Mp4WriterCore::SetAudioEffect(int slot, voip::e_AudioEffect effect) {
  if (slot < 0 || slot >= webrtc::kVoiceEffectSlots)
    return false;
  // PutAudio runs the effect on a media thread under the same lock, so a setting cannot change in
  // the middle of a block.
  std::lock_guard<std::mutex> hold(effect_lock_);
  effect_.kinds[slot] = effect;
  return true;
}

bool Mp4WriterCore::SetAudioEffectLevel(float level) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(level > 0.01f && level <= 100.0f))
    return false;
  std::lock_guard<std::mutex> hold(effect_lock_);
  effect_.level = level;
  return true;
}

void Mp4WriterCore::PutAudio(const int16_t *samples, size_t count, int channels) {
  // The count is per channel and bounded by the task's fixed sample array. A refused block is
  // counted as dropped and does not set audio_seen_.
  if (!samples || count == 0 || count > Mp4EncoderAAC::kMaxBlockSamples ||
      (channels != 1 && channels != 2)) {
    ++dropped_audio_;
    return;
  }
  GateLock::SharedScope hold(queue_gate_);
  // Set even for a block that is then discarded: this is what lets PutVideo accept pictures, and
  // the first encoded picture in turn sets video_started_ and lets sound in. Blocks left out while
  // waiting are not counted as dropped.
  audio_seen_ = true;
  if (!video_started_)
    return;
  audiotask_t *task = audio_queue_.FindFree();
  if (!task) {
    auto created = std::make_unique<audiotask_t>();
    task = created.get();
    audio_queue_.Append(std::move(created));
  }
  DownmixToMono(samples, count, channels, task->samples);
  task->count = static_cast<uint32_t>(count);
  {
    std::lock_guard<std::mutex> effect_hold(effect_lock_);
    // A block holds 10 ms, so its count times 100 is the sample rate: 160 samples mean 16000 Hz.
    // The effect works in place on the mono samples.
    effect_.Process(task->samples, static_cast<int>(count), static_cast<int>(count) * 100);
  }
  audio_queue_.MarkReady(task);
  if (talk_base::Thread::Current() == thread_)
    WriteAudioTask();
  else
    thread_->Post(this, kMsgAudioTask);
}

void Mp4WriterCore::PutVideo(const webrtc::VideoFrame &frame) {
  // A frame needs either a whole I420 picture in memory or a native handle.
  const bool has_pixels = frame.buffer && frame.width > 0 && frame.height > 0 &&
                          frame.length >= webrtc::I420BufferSize(frame.width, frame.height);
  if ((!has_pixels && !frame.native_handle) || !IsI420(frame)) {
    ++dropped_video_;
    return;
  }
  GateLock::SharedScope hold(queue_gate_);
  if (!audio_seen_)
    return;
  videotask_t *task = video_queue_.FindFree();
  if (!task) {
    // The limit counts all tasks in the queue, filled or not. At 100 with none free the new
    // picture is dropped and the older ones stay; the sound queue has no such limit.
    if (video_queue_.Count() >= kMaxVideoTasks) {
      ++dropped_video_;
      return;
    }
    auto created = std::make_unique<videotask_t>();
    task = created.get();
    video_queue_.Append(std::move(created));
  }
  // From here on the task is claimed, so each failure must release it or it would stay unusable
  // until the queue is emptied.
  if (task->frame.CopyFrame(frame) != 0) {
    video_queue_.Release(task);
    ++dropped_video_;
    return;
  }
  if (frame.native_handle) {
    task->frame.AllocateForNativeHandle();
    if (!task->frame.buffer ||
        task->frame.capacity < webrtc::I420BufferSize(frame.width, frame.height)) {
      video_queue_.Release(task);
      ++dropped_video_;
      return;
    }
    task->frame.SetLength(webrtc::I420BufferSize(frame.width, frame.height));
  }
  // The recording's clock is the render time.
  task->frame.timestamp = frame.time_ms * kTicksPerMs;
  video_queue_.MarkReady(task);
  if (talk_base::Thread::Current() == thread_)
    WriteVideoTask();
  else
    thread_->Post(this, kMsgVideoTask);
}

bool Mp4WriterCore::OpenMux() {
  if (mux_)
    return true;
  mux_ = options_.mux_allocator ? Mp4MuxOpenWithAllocator(OnMuxOutput, this, options_.mux_allocator)
                                : Mp4MuxOpen(OnMuxOutput, this);
  if (!mux_)
    return false;
  Mp4MuxSetComment(mux_, kComment);
  return true;
}

void Mp4WriterCore::OnMuxOutput(uint64_t offset, const uint8_t *data, uint32_t size, void *token) {
  auto *core = static_cast<Mp4WriterCore *>(token);
  core->observer_->OnWriterOutput(static_cast<unsigned>(offset), size, data, size,
                                  core->output_width_, core->output_height_);
}

void Mp4WriterCore::KeepWithinLimit(uint64_t extra) {
  // A projection equal to the limit still fits. Callers must look at mux_ again afterwards,
  // because the reopening below can fail.
  if (!mux_ || Mp4MuxProjectedSize(mux_, extra) <= options_.file_size_limit)
    return;
  // The pending access unit is a picture the next file cannot start with: it is dropped, and
  // the next picture restarts the encoder with an IDR picture.
  pending_length_ = 0;
  // The AAC encoder was created on the muxer about to be closed, so it goes first; WriteAudioTask
  // creates another for the next file.
  aac_.reset();
  FinishFile();
  OpenMux();
}

void Mp4WriterCore::WriteAudioTask() {
  owner_.Check(__func__);
  if (flush_requested())
    return;
  audiotask_t *task = audio_queue_.ReadyHead();
  if (!task)
    return;
  if (OpenMux()) {
    KeepWithinLimit(kAudioSampleBound);
    if (!aac_ && mux_)
      aac_ = Mp4EncoderAAC::Create(mux_);
    if (aac_)
      aac_->Encode(task->samples, task->count, 1, static_cast<int>(task->count) * 100);
  }
  // The block is recycled even if no muxer or encoder could be had. Left at the head, it would
  // hold up those behind it.
  audio_queue_.RecycleHead();
}

void Mp4WriterCore::ApplyPreset(const webrtc::VideoFrame &frame) {
  target_width_ = frame.width;
  target_height_ = frame.height;
  if (quality_mode_ == 1) {
    // Mode 1 caps the area at 518400 pixels, keeps the shape and rounds each side down to a
    // multiple of 16. 1920x1080 gives a ratio of 0.25, so a factor of 0.5: 960x540 becomes
    // 960x528, and the bit rate 960 * 528 * 30 / 8 / 1000 = 1900. Smaller pictures keep their
    // size.
    float scale = 518400.0f / (static_cast<float>(target_width_) * target_height_);
    if (scale < 1.0f) {
      scale = std::sqrt(scale);
      target_width_ = static_cast<uint32_t>(target_width_ * scale) & ~15u;
      target_height_ = static_cast<uint32_t>(target_height_ * scale) & ~15u;
    }
    params_.target_bit_rate =
        static_cast<int32_t>(((target_width_ * target_height_ * 30u) >> 3) / 1000u);
    params_.fixed_quantiser = 0;
  } else if (quality_mode_ == 2) {
    params_.target_bit_rate = 500;
    params_.fixed_quantiser = 30;
    // Half of each side, rounded down to a multiple of 16, plus 16: 1280x720 becomes 656x368. The
    // added 16 keeps a tiny picture from reaching 0.
    target_width_ = ((target_width_ >> 1) & ~15u) + 16;
    target_height_ = ((target_height_ >> 1) & ~15u) + 16;
  } else {
    params_.target_bit_rate = 10000;
    params_.fixed_quantiser = 20;
  }
}

void Mp4WriterCore::WriteVideoTask() {
  owner_.Check(__func__);
  if (flush_requested())
    return;
  videotask_t *task = video_queue_.ReadyHead();
  if (!task)
    return;
  if (OpenMux())
    EncodeVideo(task->frame);
  video_queue_.RecycleHead();
}

bool Mp4WriterCore::EncodeVideo(webrtc::VideoFrame &frame) {
  // -1 marks the first picture of a file. Its rotation, size and time become the reference for the
  // pictures that follow, and Start is called again because Stop and Flush stop the encoder.
  if (camera_kind_ == -1) {
    camera_kind_ = frame.source_kind;
    rotation_ = frame.rotation;
    device_rotation_ = frame.device_rotation;
    first_frame_time_ms_ = frame.time_ms;
    source_width_ = frame.width;
    source_height_ = frame.height;
    encoder_->Start();
    ApplyPreset(frame);
    // The driver keeps its codec across files: a new file must still open with an IDR picture.
    params_.key_frame_request = true;
  }
  if (frame.source_kind != camera_kind_) {
    // For quarter turns the sum is a multiple of 180 exactly when old and new agree on landscape
    // or portrait. With a stored 90, a new total of 270 gives 360 and is accepted; a new total of
    // 0 gives 90 and the picture is dropped.
    const int total = static_cast<int>(webrtc::FrameTotalRotation(frame));
    // A new camera whose picture would turn the recording between landscape and portrait.
    if ((total + rotation_ + device_rotation_) % 180 != 0)
      return false;
    camera_kind_ = frame.source_kind;
    rotation_ = frame.rotation;
    device_rotation_ = frame.device_rotation;
  }
  webrtc::VideoFrame *picture = &frame;
  // The target was fixed by the file's first picture, so a later picture of another size is
  // stretched to it.
  if (frame.width != target_width_ || frame.height != target_height_) {
    if (!ScaleToTarget(frame))
      return false;
    picture = &scaled_;
  }
  // The stored rotation replaces the picture's own, so a device turned during the recording does
  // not swap the output's width and height.
  picture->rotation = rotation_;
  picture->device_rotation = device_rotation_;
  if (picture->RotateToUpright(upright_) < 0)
    return false;
  output_width_ = upright_.width;
  output_height_ = upright_.height;
  params_.width = params_.target_width = static_cast<int32_t>(output_width_);
  params_.height = params_.target_height = static_cast<int32_t>(output_height_);
  params_.codec_variant = true;
  // On this thread the driver encodes at once: the access unit reaches OnEncodedFrame before
  // Encode returns.
  encoder_->Encode(params_, &upright_);
  // The request holds for one picture; left set, it would ask for an IDR picture each time.
  params_.key_frame_request = false;
  video_started_ = true;
  return true;
}

bool Mp4WriterCore::ScaleToTarget(const webrtc::VideoFrame &frame) {
  const int32_t size = webrtc::CalcBufferSize(webrtc::kVideoI420, target_width_, target_height_);
  if (size <= 0 || scaled_.VerifyAndAllocate(static_cast<uint32_t>(size)) != 0)
    return false;
  scaled_.CopyAttributes(frame);
  scaled_.width = target_width_;
  scaled_.height = target_height_;
  scaled_.video_type = webrtc::kVideoI420;
  return scaled_.SetLength(static_cast<uint32_t>(size)) == 0 &&
         frame.ScaleTo(scaled_, kFilterBilinear, kFitStretch) == 0;
}

void Mp4WriterCore::OnEncodedFrame(const webrtc::EncodedFrameInfo &info,
                                   const webrtc::EncodedImage &image, const uint8_t *data,
                                   size_t length, const webrtc::RTPFragmentationHeader *) {
  owner_.Check(__func__);
  if (!data || length == 0)
    return;
  encoder_->OnReferencePictureAck(info.picture_id);
  // This unit's timestamp ends the previous one, which must be written before its bytes are
  // overwritten below.
  WritePendingAccessUnit(image.timestamp);
  // Grows with about a tenth to spare, so 1000 bytes reserve about 1100, and slightly larger units
  // need no new allocation. The vector's size is its room; pending_length_ tells how much of it is
  // used.
  if (pending_.size() < length) {
    std::vector<uint8_t> grown;
    grown.reserve(static_cast<size_t>(static_cast<float>(length) * 1.1f));
    grown.resize(std::max(grown.capacity(), length));
    pending_.swap(grown);
  }
  std::copy(data, data + length, pending_.begin());
  pending_length_ = length;
  pending_image_ = image;
}

void Mp4WriterCore::WritePendingAccessUnit(int64_t timestamp) {
  if (pending_length_ == 0)
    return;
  const uint32_t duration = DurationMs(pending_image_.timestamp, timestamp);
  // Allows half as much again plus 1024 bytes: a unit of 10000 bytes asks for 16024. The call may
  // drop the unit or lose the muxer, hence the second test of both.
  KeepWithinLimit(pending_length_ + pending_length_ / 2 + 1024);
  if (pending_length_ > 0 && mux_)
    adapter_.WriteAccessUnit(mux_, pending_.data(), pending_length_, pending_image_.width,
                             pending_image_.height, duration);
  pending_length_ = 0;
}

// Also run without a muxer: the adapter and camera_kind_ are reset, but the observer hears
// nothing. A finished file is announced by an output call with no data and all zeros, a failed one
// by OnWriterFailed, and close_failed_ keeps the failure for Stop or Flush to report.
void Mp4WriterCore::FinishFile() {
  const bool had_mux = mux_ != nullptr;
  const bool closed = !had_mux || Mp4MuxClose(mux_) == kMp4MuxOk;
  mux_ = nullptr;
  adapter_.Reset();
  camera_kind_ = -1;
  if (!had_mux)
    return;
  if (closed) {
    observer_->OnWriterOutput(0, 0, nullptr, 0, 0, 0);
  } else {
    std::fprintf(stderr, "recorder: a file could not be finished and is lost\n");
    close_failed_ = true;
    observer_->OnWriterFailed();
  }
}

void Mp4WriterCore::Close(int64_t timestamp) {
  aac_.reset();
  WritePendingAccessUnit(timestamp);
  FinishFile();
}

void Mp4WriterCore::Reset() {
  output_width_ = output_height_ = 0;
  rotation_ = device_rotation_ = 0;
  source_width_ = source_height_ = 0;
  camera_kind_ = -1;
  audio_seen_ = false;
  video_started_ = false;
  // Producers hold the gate shared while they fill a task through a plain pointer. The exclusive
  // lock waits for them before the tasks are destroyed.
  queue_gate_.LockExclusive();
  video_queue_.TakeAll();
  audio_queue_.TakeAll();
  queue_gate_.UnlockExclusive();
}

void Mp4WriterCore::SetQualityMode(int mode) {
  owner_.Check(__func__);
  Close(-1);
  Reset();
  quality_mode_ = mode;
  // Producers may have queued tasks since Reset let go of the gate. They are unmarked here, and
  // their messages then find no ready head and return.
  queue_gate_.LockExclusive();
  audio_queue_.ClearReady();
  video_queue_.ClearReady();
  queue_gate_.UnlockExclusive();
}

// Unlike Stop, this leaves the queues and the audio_seen_ and video_started_ flags as they are.
void Mp4WriterCore::Prepare() {
  owner_.Check(__func__);
  Close(-1);
  OpenMux();
  camera_kind_ = -1;
}

bool Mp4WriterCore::Stop(unsigned *width, unsigned *height) {
  owner_.Check(__func__);
  // Read before Close, because FinishFile resets the adapter; the sizes below are likewise read
  // before Reset zeroes them.
  const bool written = adapter_.HasWritten();
  if (width)
    *width = output_width_;
  if (height)
    *height = output_height_;
  encoder_->Stop();
  Close(-1);
  Reset();
  const bool finished = !close_failed_;
  close_failed_ = false;
  return written && finished;
}

bool Mp4WriterCore::Flush(std::vector<webrtc::VideoFrame> *frames) {
  owner_.Check(__func__);
  thread_->Clear(this, kMsgAudioTask);
  thread_->Clear(this, kMsgVideoTask);
  encoder_->Stop();
  const bool written = adapter_.HasWritten();
  std::vector<webrtc::VideoFrame> returned;
  queue_gate_.LockExclusive();
  // The queued sound is kept, the queued pictures are handed back.
  --flushes_requested_;
  while (audio_queue_.ReadyHead())
    WriteAudioTask();
  ++flushes_requested_;
  for (auto &task : video_queue_.TakeAll()) {
    if (frames && task->ready)
      returned.push_back(std::move(task->frame));
  }
  queue_gate_.UnlockExclusive();
  int64_t timestamp = -1;
  if (!returned.empty()) {
    // Cut to 32 bits to match the wrapped timestamps PutVideo sets. The first returned picture
    // thus ends the last encoded one; with none returned, -1 gives it the fixed last duration.
    timestamp = int64_t{returned.front().time_ms} * kTicksPerMs & 0xFFFFFFFF;
    // No picture was encoded since the last Reset, so the returned times count from the first
    // returned picture. Otherwise they count from the start EncodeVideo noted: a start of 5000 and
    // a picture at 5400 give 400.
    if (output_width_ == 0)
      first_frame_time_ms_ = returned.front().time_ms;
  }
  Close(timestamp);
  Reset();
  for (webrtc::VideoFrame &frame : returned)
    frame.time_ms -= first_frame_time_ms_;
  --flushes_requested_;
  const bool finished = !close_failed_;
  close_failed_ = false;
  const bool any = written || !returned.empty();
  if (frames)
    *frames = std::move(returned);
  return any && finished;
}

void Mp4WriterCore::OnMessage(talk_base::Message *message) {
  if (talk_base::RunCall(message))
    return;
  // Takes ownership of the message's data, so it is freed on return whatever the id.
  std::unique_ptr<talk_base::MessageData> unknown(message->pdata);
  if (message->message_id == kMsgAudioTask)
    WriteAudioTask();
  else if (message->message_id == kMsgVideoTask)
    WriteVideoTask();
}

} // namespace voip2
