// The call recorder's asynchronous MP4 writer as the mask channel uses it: samples and frames
// go in from the media threads, the encoding runs on the writer's own thread, which also
// delivers its output events. Every operation may be called from any thread.
#ifndef RECORDER_MP4_ASYNC_WRITER_H_
#define RECORDER_MP4_ASYNC_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "media/audio_effect.h"
#include "recorder/snap_mode.h"
#include "video/coding/video_frame.h"

namespace voip2 {

class Mp4AsyncWriterObserver {
public:
  // A piece of the file: `value_a` its offset, `value_b` its size (`length`), with the picture
  // size of the recording. The bytes are valid during the call. All zeros and no bytes: the
  // current file is complete.
  virtual void OnWriterOutput(unsigned value_a, unsigned value_b, const uint8_t *bytes,
                              size_t length, unsigned width, unsigned height) = 0;
  // The current file could not be finished (its index is missing): it must not be kept.
  virtual void OnWriterFailed() = 0;

protected:
  virtual ~Mp4AsyncWriterObserver() = default;
};

class Mp4AsyncWriter {
public:
  // The writer on its own thread "m.mp4async", or null when the thread cannot start.
  static std::unique_ptr<Mp4AsyncWriter> Create(Mp4AsyncWriterObserver *observer);

  // Waits (bounded) for what was queued before, then ends the writer's thread.
  virtual ~Mp4AsyncWriter() = default;
  // Quality preset 0, 1 or 2.
  virtual void SetQualityMode(voip::VoipSnapMode mode) = 0;
  // `channels` 1 or 2; `count` samples per channel, at most 480; other blocks are dropped.
  virtual void PutAudio(const int16_t *samples, size_t count, int channels) = 0;
  virtual void PutVideo(const webrtc::VideoFrame &frame) = 0;
  // Finishes the current file; the recording goes on in the next one.
  virtual void Prepare() = 0;
  // Ends the snap without keeping the frames not yet written; whether anything was written.
  // `value` is the owner's flush value and selects nothing here.
  virtual bool Flush(int value) = 0;
  // Whether the file was written and finished; fills the two counters with the recording's
  // picture width and height.
  virtual bool Stop(unsigned *counter_a, unsigned *counter_b) = 0;
  // The voice effects of the recorded sound: slots 0-2, a level in (0.01, 100].
  virtual bool SetAudioEffect(int slot, voip::e_AudioEffect effect) = 0;
  virtual bool SetAudioEffectLevel(float level) = 0;
};

using Mp4AsyncWriterFactory =
    std::function<std::unique_ptr<Mp4AsyncWriter>(Mp4AsyncWriterObserver *observer)>;

} // namespace voip2

#endif // RECORDER_MP4_ASYNC_WRITER_H_
