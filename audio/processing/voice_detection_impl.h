// The processing module's voice detection: decides for each captured block whether it holds
// speech and marks the block's voice activity. Frames of 20 or 30 ms are gathered over two or
// three blocks; the blocks before a frame is complete carry the last decision, and a block the
// caller decided starts the frame again. Runs under the module's lock; `set_stream_has_voice`
// may be called from any thread.
#ifndef AUDIO_PROCESSING_VOICE_DETECTION_IMPL_H_
#define AUDIO_PROCESSING_VOICE_DETECTION_IMPL_H_

#include <atomic>
#include <cstdint>

#include "audio/processing/audio_processing.h"
#include "audio/processing/processing_component.h"

namespace webrtc {

class AudioBuffer;
class AudioProcessingImpl;

class VoiceDetectionImpl : public VoiceDetection, public ProcessingComponent {
public:
  explicit VoiceDetectionImpl(const AudioProcessingImpl *module) : module_(module) {}
  ~VoiceDetectionImpl() override;

  int Enable(bool enable) override;
  bool is_enabled() const override { return is_component_enabled(); }
  int set_likelihood(Likelihood likelihood) override;
  Likelihood likelihood() const override { return likelihood_; }
  bool stream_has_voice() const override { return stream_has_voice_.load(); }
  int set_stream_has_voice(bool has_voice) override;
  int set_frame_size_ms(int size) override;
  int frame_size_ms() const override { return frame_size_ms_; }

  // Also drops a caller's pending decision and any partly gathered frame.
  int Initialize() override;

  // Detects on the low band (channels 0 and 1 mixed when stereo) and marks the block.
  int ProcessCaptureAudio(AudioBuffer *audio);

private:
  static constexpr int kMaxFrameSamples = 480; // 30 ms at 16 kHz

  void *CreateHandle() const override;
  int InitializeHandle(void *handle) const override;
  int ConfigureHandle(void *handle) const override;
  int DestroyHandle(void *handle) const override;
  int NumHandlesRequired() const override { return 1; }
  int GetHandleError(void *handle) const override;

  const AudioProcessingImpl *const module_;
  Likelihood likelihood_ = kLowLikelihood;
  int frame_size_ms_ = 10;
  int frame_size_samples_ = 0;
  int gathered_samples_ = 0;
  int16_t frame_[kMaxFrameSamples] = {};
  std::atomic<bool> stream_has_voice_{false};
  std::atomic<bool> using_external_vad_{false};
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_VOICE_DETECTION_IMPL_H_
