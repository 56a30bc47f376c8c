/*
 * Translates the engine's public mode numbers into settings of the near-end processing module, the
 * audio device and the channels, and back again for the getters. Near-end calls fetch the module
 * through Processing(), while receive-side calls go through OnChannel() to the channel's own
 * method. Errors found here are recorded in the shared statistics and answered with -1. Two flags
 * remember which echo canceller was chosen last, and both SetEcStatus and GetEcStatus depend on
 * them. VoEBaseImpl::Init has to succeed first, except for the level statistics and the voice
 * effect, which do not check for it.
 */
#include "audio/voice_engine/voe_audio_processing_impl.h"

#include "audio/voice_engine/voe_errors.h"

namespace webrtc {

namespace {

// Echo modes as SetEcStatus takes them. Modes 1 and 3 have no name here because both come down to
// the full canceller with moderate suppression and no delay adaptation.
constexpr int kBuiltInEchoMode = 6;
constexpr int kMobileEchoMode = 4;
constexpr int kConferenceEchoMode = 2;
constexpr int kDelayAdaptationEchoMode = 5;
constexpr int kDeviceGainMode = 5;
// Levels for the full canceller's set_suppression_level, not public modes.
constexpr int kModerateSuppression = 1;
constexpr int kHighSuppression = 2;

} // namespace

// Both conditions count: Init creates the module before it marks the engine initialised, so a
// module can exist while Init is still running or after it has failed. The pointer stays owned by
// shared_ and ends when VoEBaseImpl::Terminate resets it.
AudioProcessing *VoEAudioProcessingImpl::Processing() {
  if (shared_.statistics.Initialized() && shared_.audio_processing)
    return shared_.audio_processing.get();
  shared_.statistics.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
  return nullptr;
}

// The fixed -1 lets a caller record the error and leave in one return statement. The text may be
// null, as SetAECMMode passes it.
int VoEAudioProcessingImpl::Fail(int32_t error, const char *text) {
  shared_.statistics.SetLastError(error, kTraceError, text);
  return -1;
}

// The caller still gets -1; only the trace level is milder than in Fail, and the error code is
// fixed.
int VoEAudioProcessingImpl::Warn(const char *text) {
  shared_.statistics.SetLastError(VE_APM_ERROR, kTraceWarning, text);
  return -1;
}

// The level is set before the switch, so suppression never starts at an old level. If the level is
// refused, the on/off state is left as it was.
int VoEAudioProcessingImpl::SetNsStatus(bool enable, int mode) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  if (mode < 0 || mode > 6)
    return Fail(VE_INVALID_ARGUMENT, "SetNsStatus() invalid Ns mode");
  NoiseSuppression &ns = *ap->noise_suppression();
  // Indexed by mode. Modes 3 to 6 name the four levels from low to very high; 1 and 2 are presets
  // for moderate and high. Entry 0 only fills the slot, since mode 0 reads the current level from
  // the module instead.
  static constexpr NoiseSuppression::Level kLevels[7] = {
      NoiseSuppression::kModerate, NoiseSuppression::kModerate, NoiseSuppression::kHigh,
      NoiseSuppression::kLow,      NoiseSuppression::kModerate, NoiseSuppression::kHigh,
      NoiseSuppression::kVeryHigh};
  const NoiseSuppression::Level level = mode == 0 ? ns.level() : kLevels[mode];
  if (ns.set_level(level) != 0)
    return Fail(VE_APM_ERROR, "SetNsStatus() failed to set Ns mode");
  if (ns.Enable(enable) != 0)
    return Fail(VE_APM_ERROR, "SetNsStatus() failed to set Ns state");
  return 0;
}

// Reports the explicit level, not the preset that chose it: after SetNsStatus(true, 2) the level
// is kHigh and the mode read back is 5.
int VoEAudioProcessingImpl::GetNsStatus(bool &enabled, int &mode) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  const NoiseSuppression &ns = *ap->noise_suppression();
  enabled = ns.is_enabled();
  const int level = ns.level();
  // The level is held as an int so that a value outside the enum can be caught before it becomes a
  // mode. On this path `mode` is left untouched.
  if (level < NoiseSuppression::kLow || level > NoiseSuppression::kVeryHigh)
    return Fail(VE_APM_ERROR, "GetNsStatus() invalid Ns mode");
  mode = level + 3;
  return 0;
}

// Drives two gain controls, the module's and the device's. Modes 1, 2 and 5 select adaptive
// analog, 3 adaptive digital, 4 fixed digital, and 0 keeps the module's present mode.
int VoEAudioProcessingImpl::_SetAgcStatus(bool enable, int mode) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  if (mode < 0 || mode > kDeviceGainMode)
    return Fail(VE_INVALID_ARGUMENT, "_SetAgcStatus() invalid Agc mode");
  GainControl &gain = *ap->gain_control();
  GainControl::Mode module_mode = GainControl::kAdaptiveAnalog;
  if (mode == 0)
    module_mode = gain.mode();
  else if (mode == 3)
    module_mode = GainControl::kAdaptiveDigital;
  else if (mode == 4)
    module_mode = GainControl::kFixedDigital;
  if (gain.set_mode(module_mode) != 0)
    return Fail(VE_APM_ERROR, "_SetAgcStatus() failed to set Agc mode");
  if (mode == kDeviceGainMode) {
    // Only the device's own gain control runs.
    gain.Enable(false);
  } else {
    // With fixed digital gain the device's own control is left as it stands. The test is on
    // module_mode rather than mode, so mode 0 takes this exit too when the module is already in
    // fixed digital.
    if (gain.Enable(enable) != 0)
      return Fail(VE_APM_ERROR, "_SetAgcStatus() failed to set Agc state");
    if (module_mode == GainControl::kFixedDigital)
      return 0;
  }
  // In mode 5 this is the only place where `enable` has an effect. A refusal by the device is
  // recorded as a warning but the call still succeeds, because the module has already taken its
  // settings.
  if (shared_.audio_device && shared_.audio_device->SetAGC(enable) != 0)
    shared_.statistics.SetLastError(VE_AUDIO_DEVICE_MODULE_ERROR, kTraceWarning,
                                    "_SetAgcStatus() failed to set Agc mode");
  return 0;
}

// Asks the module alone, so several modes read back alike: 1, 2 and 5 all give 2. After
// _SetAgcStatus(true, 5) the answer is disabled with mode 2, although the device's gain control
// was asked to run.
int VoEAudioProcessingImpl::GetAgcStatus(bool &enabled, int &mode) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  const GainControl &gain = *ap->gain_control();
  enabled = gain.is_enabled();
  switch (gain.mode()) {
  case GainControl::kAdaptiveAnalog:
    mode = 2;
    return 0;
  case GainControl::kAdaptiveDigital:
    mode = 3;
    return 0;
  case GainControl::kFixedDigital:
    mode = 4;
    return 0;
  }
  // Reached only when the module reports a mode outside the three cases; `enabled` has been
  // written by then.
  return Fail(VE_APM_ERROR, "GetAgcStatus() invalid Agc mode");
}

// The three settings go to the module in one call, which gives a single result for all of them.
int VoEAudioProcessingImpl::_SetAgcConfig(AgcConfig config) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  if (ap->gain_control()->set_config(config.target_level_dbov, config.digital_compression_gain_db,
                                     config.limiter_enable) != 0) {
    // The result does not tell which setting was refused, so a text is recorded for each of the
    // three. The last error is the same code whichever it was.
    Fail(VE_APM_ERROR,
         "_SetAgcConfig() failed to set target peak |level| (or envelope) of the Agc");
    Fail(VE_APM_ERROR, "_SetAgcConfig() failed to set the range in |gain| the digital "
                       "compression stage may apply");
    return Fail(VE_APM_ERROR, "_SetAgcConfig() failed to set hard limiter to the signal");
  }
  return 0;
}

int VoEAudioProcessingImpl::GetAgcConfig(AgcConfig &config) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  const GainControl &gain = *ap->gain_control();
  config.target_level_dbov = static_cast<uint16_t>(gain.target_level_dbfs());
  config.digital_compression_gain_db = static_cast<uint16_t>(gain.compression_gain_db());
  config.limiter_enable = gain.is_limiter_enabled();
  return 0;
}

// Expects a module to exist: SetEcStatus has checked that through Processing(). For example, mode
// 2 gives high suppression without delay adaptation, mode 5 moderate suppression with it, and
// modes 0, 1 and 3 moderate suppression without it.
int VoEAudioProcessingImpl::SetFullCanceller(bool enable, int mode) {
  AudioProcessing &ap = *shared_.audio_processing;
  EchoCancellation &aec = *ap.echo_cancellation();
  // The two software cancellers must not run together, so the mobile one is stopped before this
  // one starts. The warning is recorded even when the switch succeeds.
  if (enable && ap.echo_control_mobile()->is_enabled()) {
    shared_.statistics.SetLastError(VE_APM_ERROR, kTraceWarning,
                                    "SetEcStatus() disable AECM before enabling AEC");
    if (ap.echo_control_mobile()->Enable(false) != 0)
      return Fail(VE_APM_ERROR, "SetEcStatus() failed to disable AECM");
  }
  if (aec.Enable(enable) != 0)
    return Fail(VE_APM_ERROR, "SetEcStatus() failed to set AEC state");
  if (aec.enable_drift_compensation(false) != 0)
    return Fail(VE_APM_ERROR, "SetEcStatus() failed to disable drift compensation");
  if (mode == kConferenceEchoMode) {
    if (aec.set_suppression_level(kHighSuppression) != 0)
      return Fail(VE_APM_ERROR, "SetEcStatus() failed to set aggressiveness to high");
  } else if (aec.set_suppression_level(kModerateSuppression) != 0) {
    return Fail(VE_APM_ERROR, "SetEcStatus() failed to set aggressiveness to moderate");
  }
  if (aec.enable_delay_adaptation(mode == kDelayAdaptationEchoMode) != 0)
    return Fail(VE_APM_ERROR, "enable_delay_adaptation() failed ");
  // Set after every step has succeeded, and also when `enable` is false: the flag records which
  // canceller is selected, not whether it runs.
  full_canceller_ = true;
  return 0;
}

// Mirror of SetFullCanceller with the same precondition, but with no suppression level or delay
// adaptation to set. Routing and comfort noise are set separately through SetAECMMode.
int VoEAudioProcessingImpl::SetMobileCanceller(bool enable) {
  AudioProcessing &ap = *shared_.audio_processing;
  if (enable && ap.echo_cancellation()->is_enabled()) {
    shared_.statistics.SetLastError(VE_APM_ERROR, kTraceWarning,
                                    "SetEcStatus() disable AEC before enabling AECM");
    if (ap.echo_cancellation()->Enable(false) != 0)
      return Fail(VE_APM_ERROR, "SetEcStatus() failed to disable AEC");
  }
  if (ap.echo_control_mobile()->Enable(enable) != 0)
    return Fail(VE_APM_ERROR, "SetEcStatus() failed to set AECM state");
  full_canceller_ = false;
  return 0;
}

int VoEAudioProcessingImpl::SetEcStatus(bool enable, int mode) {
  if (Processing() == nullptr)
    return -1;
  AudioDeviceModule *adm = shared_.audio_device.get();
  // Leaving the built-in canceller comes before the switch, so the device's canceller is told to
  // stop before a software one is started.
  if (built_in_canceller_ && mode != kBuiltInEchoMode) {
    if (adm != nullptr)
      adm->EnableBuiltInAEC(false);
    built_in_canceller_ = false;
  }
  switch (mode) {
  case 0:
    // Keeps the kind of canceller, not its tuning: with the full canceller selected, mode 0 still
    // sets moderate suppression and turns delay adaptation off.
    return full_canceller_ ? SetFullCanceller(enable, mode) : SetMobileCanceller(enable);
  case 1:
  case 2:
  case 3:
  case 5:
    return SetFullCanceller(enable, mode);
  case kMobileEchoMode:
    return SetMobileCanceller(enable);
  case kBuiltInEchoMode:
    // The capture device's own canceller, whatever `enable` says.
    if (adm == nullptr || adm->EnableBuiltInAEC(true) != 0)
      return Fail(VE_APM_ERROR, "SetEcStatus() failed to set Internal AEC");
    // full_canceller_ is not changed here, so a later mode 0 returns to the software canceller
    // selected before.
    built_in_canceller_ = true;
    return 0;
  default:
    return Fail(VE_INVALID_ARGUMENT, "SetEcStatus() invalid EC mode");
  }
}

// The built-in flag is tested first because it overrides the software choice. Modes 1, 2, 3 and 5
// all read back as 3.
int VoEAudioProcessingImpl::GetEcStatus(bool &enabled, int &mode) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  if (built_in_canceller_) {
    mode = kBuiltInEchoMode;
    enabled = shared_.audio_device && shared_.audio_device->BuiltInAECIsEnabled();
  } else if (full_canceller_) {
    mode = 3;
    enabled = ap->echo_cancellation()->is_enabled();
  } else {
    mode = kMobileEchoMode;
    enabled = ap->echo_control_mobile()->is_enabled();
  }
  return 0;
}

int VoEAudioProcessingImpl::SetAECMMode(int routing_mode, bool comfort_noise) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  // The range check has to precede the cast below, which would accept any int.
  if (routing_mode < EchoControlMobile::kQuietEarpieceOrHeadset ||
      routing_mode > EchoControlMobile::kLoudSpeakerphone)
    return Fail(VE_APM_ERROR, nullptr);
  EchoControlMobile &mobile = *ap->echo_control_mobile();
  if (mobile.set_routing_mode(static_cast<EchoControlMobile::RoutingMode>(routing_mode)) != 0)
    return Fail(VE_APM_ERROR, "SetAECMMode() failed to set AECM routing mode");
  if (mobile.enable_comfort_noise(comfort_noise) != 0)
    return Fail(VE_APM_ERROR, "SetAECMMode() failed to set comfort noise state for AECM");
  return 0;
}

int VoEAudioProcessingImpl::GetAECMMode(int &routing_mode, bool &comfort_noise) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  const EchoControlMobile &mobile = *ap->echo_control_mobile();
  comfort_noise = mobile.is_comfort_noise_enabled();
  const int mode = mobile.routing_mode();
  if (mode < EchoControlMobile::kQuietEarpieceOrHeadset ||
      mode > EchoControlMobile::kLoudSpeakerphone)
    return Fail(VE_APM_ERROR, "GetAECMMode() invalid EC mode");
  routing_mode = mode;
  return 0;
}

// Runs `call` on the channel while ScopedChannel holds it, and passes the channel's own result on
// unchanged. The call finishes before this returns, so the lambdas below can capture their
// arguments by reference.
template <class Call> int VoEAudioProcessingImpl::OnChannel(int channel, Call call) {
  if (Processing() == nullptr)
    return -1;
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr)
    return Fail(VE_CHANNEL_NOT_VALID, "Failed to locate channel");
  return call(*found.get());
}

int VoEAudioProcessingImpl::SetRxNsStatus(int channel, bool enable, int mode) {
  return OnChannel(channel, [&](voe::Channel &c) { return c.SetRxNsStatus(enable, mode); });
}

int VoEAudioProcessingImpl::GetRxNsStatus(int channel, bool &enabled, int &mode) {
  return OnChannel(channel, [&](voe::Channel &c) { return c.GetRxNsStatus(&enabled, &mode); });
}

int VoEAudioProcessingImpl::SetRxAgcStatus(int channel, bool enable, int mode) {
  return OnChannel(channel, [&](voe::Channel &c) { return c.SetRxAgcStatus(enable, mode); });
}

int VoEAudioProcessingImpl::GetRxAgcStatus(int channel, bool &enabled, int &mode) {
  return OnChannel(channel, [&](voe::Channel &c) { return c.GetRxAgcStatus(&enabled, &mode); });
}

int VoEAudioProcessingImpl::SetRxAgcConfig(int channel, AgcConfig config) {
  return OnChannel(channel, [&](voe::Channel &c) { return c.SetRxAgcConfig(config); });
}

int VoEAudioProcessingImpl::GetRxAgcConfig(int channel, AgcConfig &config) {
  return OnChannel(channel, [&](voe::Channel &c) { return c.GetRxAgcConfig(&config); });
}

// The channel receives the observer's address, so the observer should stay alive until it is
// deregistered.
int VoEAudioProcessingImpl::RegisterRxVadObserver(int channel, VoERxVadCallback &observer) {
  return OnChannel(channel, [&](voe::Channel &c) { return c.RegisterRxVadObserver(&observer); });
}

int VoEAudioProcessingImpl::DeRegisterRxVadObserver(int channel) {
  return OnChannel(channel, [&](voe::Channel &c) { return c.DeRegisterRxVadObserver(); });
}

// Echo metrics and delay logging are switched as a pair. If the first is refused the second is not
// tried.
int VoEAudioProcessingImpl::SetEcMetricsStatus(bool enable) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  EchoCancellation &aec = *ap->echo_cancellation();
  if (aec.enable_metrics(enable) != 0 || aec.enable_delay_logging(enable) != 0)
    return Fail(VE_APM_ERROR, "SetEcMetricsStatus() unable to set EC metrics mode");
  return 0;
}

int VoEAudioProcessingImpl::GetEcMetricsStatus(bool &enabled) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  const EchoCancellation &aec = *ap->echo_cancellation();
  const bool metrics = aec.are_metrics_enabled();
  // One flag can only answer for both switches while they agree; a half-applied SetEcMetricsStatus
  // shows up here as an error.
  if (metrics != aec.is_delay_logging_enabled())
    return Fail(VE_APM_ERROR, "GetEcMetricsStatus() delay logging and echo mode are not the same");
  enabled = metrics;
  return 0;
}

EchoCancellation *VoEAudioProcessingImpl::RunningCanceller(const char *text) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return nullptr;
  if (!ap->echo_cancellation()->is_enabled()) {
    Warn(text);
    return nullptr;
  }
  return ap->echo_cancellation();
}

// The outputs are written only on success. A canceller that is not running leaves a warning,
// whereas a failing GetMetrics returns -1 with nothing recorded here.
int VoEAudioProcessingImpl::GetEchoMetrics(int &erl, int &erle, int &rerl, int &a_nlp) {
  EchoCancellation *aec =
      RunningCanceller("GetEchoMetrics() AudioProcessingModule AEC is not enabled");
  EchoCancellation::Metrics metrics;
  if (aec == nullptr || aec->GetMetrics(&metrics) != 0)
    return -1;
  erl = metrics.echo_return_loss.instant;
  erle = metrics.echo_return_loss_enhancement.instant;
  rerl = metrics.residual_echo_return_loss.instant;
  a_nlp = metrics.a_nlp.instant;
  return 0;
}

int VoEAudioProcessingImpl::GetEcDelayMetrics(int &median, int &deviation) {
  EchoCancellation *aec =
      RunningCanceller("GetEcDelayMetrics() AudioProcessingModule AEC is not enabled");
  // Read into locals first, so a failed call cannot leave the caller with half-written values.
  int read_median = 0;
  int read_deviation = 0;
  if (aec == nullptr || aec->GetDelayMetrics(&read_median, &read_deviation) != 0)
    return -1;
  median = read_median;
  deviation = read_deviation;
  return 0;
}

int VoEAudioProcessingImpl::SetTypingDetectionStatus(bool enable) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  VoiceDetection &detection = *ap->voice_detection();
  // Voice detection may serve others too: once on, it stays on.
  if (!detection.is_enabled() && detection.Enable(enable) != 0)
    return Warn("SetTypingDetectionStatus() failed to set VAD state");
  // Applied whatever `enable` says, so switching typing detection off also leaves the likelihood
  // at high.
  if (detection.set_likelihood(VoiceDetection::kHighLikelihood) != 0)
    return Warn("SetTypingDetectionStatus() failed to set VAD likelihood to high");
  return 0;
}

// Reports voice detection itself, so it stays true after SetTypingDetectionStatus(false) once
// detection has been on.
int VoEAudioProcessingImpl::GetTypingDetectionStatus(bool &enabled) {
  AudioProcessing *ap = Processing();
  if (ap == nullptr)
    return -1;
  enabled = ap->voice_detection()->is_enabled();
  return 0;
}

int VoEAudioProcessingImpl::GetLevelStatistics(LevelStatistics &statistics) {
  statistics = LevelStatistics();
  // Level() is held by reference, so all three values have to be read before ClearLevel. Clearing
  // makes the next call start from fresh levels; two callers would therefore take readings from
  // each other.
  const voe::AudioLevel &capture = shared_.transmit_mixer->Level();
  statistics.capture_time_ms = capture.Duration();
  statistics.capture_peak = capture.PeakAverage();
  statistics.capture_rms = capture.RmsLevel();
  shared_.transmit_mixer->ClearLevel();
  const voe::AudioLevel &playout = shared_.output_mixer->Level();
  statistics.playout_time_ms = playout.Duration();
  statistics.playout_peak = playout.PeakAverage();
  statistics.playout_rms = playout.RmsLevel();
  shared_.output_mixer->ClearLevel();
  return 0;
}

bool VoEAudioProcessingImpl::SetVoiceEffectParameter(int index, int value) {
  // Before Init there is no processing module to reach.
  if (shared_.audio_processing)
    shared_.audio_processing->voice_effect()->set_effect(index, value);
  return true;
}

// A gain given before the module exists is dropped, not kept for Init.
bool VoEAudioProcessingImpl::SetVoiceEffectGain(float gain) {
  if (shared_.audio_processing)
    shared_.audio_processing->voice_effect()->set_level(gain);
  return true;
}

} // namespace webrtc
