// The processing module's mobile echo control: one library core per capture and far-end channel
// pair on the low band, optionally started from an echo path the caller stored. Setters and
// processing run under the module's lock.
#ifndef AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_IMPL_H_
#define AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_IMPL_H_

#include <cstddef>
#include <memory>

#include "audio/processing/audio_processing.h"
#include "audio/processing/processing_component.h"

namespace webrtc {

class AudioBuffer;
class AudioProcessingImpl;
struct MobileEchoCore;

class EchoControlMobileImpl : public EchoControlMobile, public ProcessingComponent {
public:
  explicit EchoControlMobileImpl(const AudioProcessingImpl *module);
  ~EchoControlMobileImpl() override;

  // Refused (-6) while echo cancellation is on.
  int Enable(bool enable) override;
  bool is_enabled() const override { return is_component_enabled(); }
  int set_routing_mode(RoutingMode mode) override;
  RoutingMode routing_mode() const override { return routing_mode_; }
  int enable_comfort_noise(bool enable) override;
  bool is_comfort_noise_enabled() const override { return comfort_noise_; }
  // The echo path is the core's own record of echo_path_size_bytes(): -5 for null, -6 for
  // another size. A stored path starts every core from then on; reading needs the control on.
  int SetEchoPath(const void *path, size_t bytes);
  int GetEchoPath(void *path, size_t bytes) const;
  static size_t echo_path_size_bytes();

  // The far end's low band into every core. 0 or the core's mapped error.
  int ProcessRenderAudio(AudioBuffer *audio);
  // Controls the echo in each capture channel's low band; -11 without this block's delay.
  int ProcessCaptureAudio(AudioBuffer *audio);

private:
  void *CreateHandle() const override;
  int InitializeHandle(void *handle) const override;
  int ConfigureHandle(void *handle) const override;
  int DestroyHandle(void *handle) const override;
  int NumHandlesRequired() const override;
  int GetHandleError(void *handle) const override;

  const AudioProcessingImpl *const module_;
  const MobileEchoCore *const core_;
  RoutingMode routing_mode_ = kSpeakerphone;
  bool comfort_noise_ = true;
  std::unique_ptr<unsigned char[]> external_echo_path_;
};

} // namespace webrtc

#endif // AUDIO_PROCESSING_ECHO_CONTROL_MOBILE_IMPL_H_
