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
  // Written data with the writer's two values; the bytes are valid during the call.
  virtual void OnWriterOutput(unsigned value_a, unsigned value_b, const uint8_t *bytes,
                              size_t length) = 0;

protected:
  virtual ~Mp4AsyncWriterObserver() = default;
};

class Mp4AsyncWriter {
public:
  virtual ~Mp4AsyncWriter() = default;
  // Quality preset 0, 1 or 2.
  virtual void SetQualityMode(voip::VoipSnapMode mode) = 0;
  // `channels` 1 or 2; `count` samples per channel.
  virtual void PutAudio(const int16_t *samples, size_t count, int channels) = 0;
  virtual void PutVideo(const webrtc::VideoFrame &frame) = 0;
  virtual void Prepare() = 0;
  virtual bool Flush(int value) = 0;
  // Whether the file was written; fills the two counters.
  virtual bool Stop(unsigned *counter_a, unsigned *counter_b) = 0;
  // The voice effects of the recorded sound: slots 0-2, a level in (0.01, 100].
  virtual bool SetAudioEffect(int slot, voip::e_AudioEffect effect) = 0;
  virtual bool SetAudioEffectLevel(float level) = 0;
};

using Mp4AsyncWriterFactory =
    std::function<std::unique_ptr<Mp4AsyncWriter>(Mp4AsyncWriterObserver *observer)>;

} // namespace voip2

#endif // RECORDER_MP4_ASYNC_WRITER_H_
