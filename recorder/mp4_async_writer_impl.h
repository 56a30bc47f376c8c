// The call recorder's MP4 writer: PutAudio and PutVideo queue copies from the media threads,
// and the writer's thread "m.mp4async" levels and encodes them into a series of MP4 files whose
// bytes go to the observer by offset. Every call waits for the writer's thread at most
// `wait_limit_ms`; a thread that does not answer is left to end on its own.
#ifndef RECORDER_MP4_ASYNC_WRITER_IMPL_H_
#define RECORDER_MP4_ASYNC_WRITER_IMPL_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "recorder/mp4_async_writer.h"
#include "recorder/mp4_mux.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace webrtc {
class VideoEncoderFactory;
} // namespace webrtc

namespace voip2 {

struct Mp4WriterOptions {
  // Null: the built-in codecs. Outlives the writer.
  webrtc::VideoEncoderFactory *encoder_factory = nullptr;
  // Null: the system's allocator.
  Mp4ReallocFunction mux_allocator = nullptr;
  // A file is finished before a sample would take it past this size (offsets are 32-bit).
  uint64_t file_size_limit = 0xFFFFFFFFull;
  int wait_limit_ms = 10000;
};

class Mp4WriterCore;

class Mp4AsyncWriterImpl : public Mp4AsyncWriter {
public:
  static std::unique_ptr<Mp4AsyncWriterImpl> Create(Mp4AsyncWriterObserver *observer,
                                                    Mp4WriterOptions options);
  ~Mp4AsyncWriterImpl() override;

  void SetQualityMode(voip::VoipSnapMode mode) override;
  void PutAudio(const int16_t *samples, size_t count, int channels) override;
  void PutVideo(const webrtc::VideoFrame &frame) override;
  void Prepare() override;
  bool Flush(int value) override;
  bool Stop(unsigned *counter_a, unsigned *counter_b) override;
  bool SetAudioEffect(int slot, voip::e_AudioEffect effect) override;
  bool SetAudioEffectLevel(float level) override;

  // Flush that hands back the frames not yet written, their render times counted from the
  // recording's first frame.
  bool FlushFrames(std::vector<webrtc::VideoFrame> *frames);
  // Blocks and frames refused by PutAudio and PutVideo.
  uint32_t dropped_audio() const;
  uint32_t dropped_video() const;
  // A Flush has been asked for and not run yet.
  bool flush_requested() const;
  // Waits until the writer's thread has run everything queued before; false on time-out.
  bool WaitIdle();

private:
  Mp4AsyncWriterImpl(std::unique_ptr<talk_base::Thread> thread, Mp4WriterCore *core);

  std::unique_ptr<talk_base::Thread> thread_;
  // Owned; left behind with a thread that does not stop.
  Mp4WriterCore *core_;
};

} // namespace voip2

#endif // RECORDER_MP4_ASYNC_WRITER_IMPL_H_
