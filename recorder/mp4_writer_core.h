// The state of one MP4 writer and everything it does on its thread "m.mp4async": the task
// queues the media threads fill, the encoders, the muxer of the current file and the pending
// access unit. Only PutAudio, PutVideo and the effect setters run on other threads; the rest
// checks that it runs on "m.mp4async".
#ifndef RECORDER_MP4_WRITER_CORE_H_
#define RECORDER_MP4_WRITER_CORE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/processing/audio_effect_context.h"
#include "base/gate_lock.h"
#include "base/message_handler.h"
#include "base/thread_checker.h"
#include "recorder/mp4_async_writer_impl.h"
#include "recorder/mp4_encoder_aac.h"
#include "recorder/mp4_mux_adapter.h"
#include "recorder/simple_task_queue.h"
#include "video/coding/generic_encoder.h"

namespace voip2 {

class Mp4WriterCore : public talk_base::MessageHandler, public webrtc::GenericEncoderObserver {
public:
  enum MessageId : uint32_t {
    kMsgBarrier = 0,
    kMsgSetQualityMode = 1,
    kMsgStop = 2,
    kMsgFlush = 3,
    kMsgPrepare = 4,
    kMsgAudioTask = 5,
    kMsgVideoTask = 6,
    kMsgDestroy = 7,
  };
  static constexpr size_t kMaxVideoTasks = 100;

  Mp4WriterCore(talk_base::Thread *thread, Mp4AsyncWriterObserver *observer,
                const Mp4WriterOptions &options);
  ~Mp4WriterCore() override;

  talk_base::Thread *thread() const { return thread_; }
  int wait_limit_ms() const { return options_.wait_limit_ms; }

  // Media threads.
  void PutAudio(const int16_t *samples, size_t count, int channels);
  void PutVideo(const webrtc::VideoFrame &frame);
  bool SetAudioEffect(int slot, voip::e_AudioEffect effect);
  bool SetAudioEffectLevel(float level);
  uint32_t dropped_audio() const { return dropped_audio_; }
  uint32_t dropped_video() const { return dropped_video_; }

  // A flush is on its way: the queued tasks it takes over are not run before it.
  void RequestFlush() { ++flushes_requested_; }
  bool flush_requested() const { return flushes_requested_ > 0; }

  // The writer's thread.
  void SetQualityMode(int mode);
  void Prepare();
  bool Stop(unsigned *width, unsigned *height);
  bool Flush(std::vector<webrtc::VideoFrame> *frames);
  // Close and reset before the core is deleted.
  void Shutdown();

  void OnMessage(talk_base::Message *message) override;
  void OnEncodedFrame(const webrtc::EncodedFrameInfo &info, const webrtc::EncodedImage &image,
                      const uint8_t *data, size_t length,
                      const webrtc::RTPFragmentationHeader *fragmentation) override;

private:
  struct audiotask_t : simpletask_t {
    int16_t samples[Mp4EncoderAAC::kMaxBlockSamples];
    uint32_t count = 0;
  };
  struct videotask_t : simpletask_t {
    webrtc::VideoFrame frame;
  };

  void WriteAudioTask();
  void WriteVideoTask();
  // False when the frame is dropped.
  bool EncodeVideo(webrtc::VideoFrame &frame);
  bool ScaleToTarget(const webrtc::VideoFrame &frame);
  void ApplyPreset(const webrtc::VideoFrame &frame);
  bool OpenMux();
  // Finishes the file when `extra` more bytes would take it past the size limit.
  void KeepWithinLimit(uint64_t extra);
  // `timestamp` -1: the end of the recording.
  void WritePendingAccessUnit(int64_t timestamp);
  void Close(int64_t timestamp);
  void FinishFile();
  void Reset();
  static void OnMuxOutput(uint64_t offset, const uint8_t *data, uint32_t size, void *token);

  talk_base::Thread *const thread_;
  talk_base::ThreadChecker owner_;
  Mp4AsyncWriterObserver *const observer_;
  const Mp4WriterOptions options_;

  std::mutex effect_lock_;
  webrtc::AudioEffectContext effect_;

  Mp4Mux *mux_ = nullptr;
  std::unique_ptr<Mp4EncoderAAC> aac_;
  webrtc::MP4MuxAdapter adapter_;
  std::unique_ptr<webrtc::VCMGenericEncoder> encoder_;
  webrtc::VideoEncodeParams params_;
  webrtc::VideoFrame scaled_;
  webrtc::VideoFrame upright_;

  uint16_t rotation_ = 0;
  uint16_t device_rotation_ = 0;
  uint32_t source_width_ = 0;
  uint32_t source_height_ = 0;
  uint32_t target_width_ = 0;
  uint32_t target_height_ = 0;
  uint32_t output_width_ = 0;
  uint32_t output_height_ = 0;

  GateLock queue_gate_;
  simpletaskqueuu_t<audiotask_t> audio_queue_;
  simpletaskqueuu_t<videotask_t> video_queue_;
  int quality_mode_ = 0;
  uint32_t first_frame_time_ms_ = 0;
  std::atomic<bool> audio_seen_{false};
  std::atomic<bool> video_started_{false};
  int32_t camera_kind_ = -1;
  // A file's index could not be written since the last Stop or Flush.
  bool close_failed_ = false;

  std::vector<uint8_t> pending_;
  size_t pending_length_ = 0;
  webrtc::EncodedImage pending_image_;

  std::atomic<int> flushes_requested_{0};
  std::atomic<uint32_t> dropped_audio_{0};
  std::atomic<uint32_t> dropped_video_{0};
};

} // namespace voip2

#endif // RECORDER_MP4_WRITER_CORE_H_
