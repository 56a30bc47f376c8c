/*
 * Playout pulls frames through GetAudioFrame, which decodes, runs far-end processing, scales,
 * mutes, lets a hook edit the samples and meters the result. Packets come in through the RTP
 * module, which parses them; payloads and reports then go to the decoding module that the pull
 * draws from. Init must succeed before a channel is used, because later methods call the modules
 * without checking them for null. The gain and noise setters translate engine mode numbers to
 * module enums and record a failure in the shared statistics object.
 */
#include "audio/voice_engine/channel.h"

#include <cstdint>

#include "audio/voice_engine/output_mixer.h"
#include "audio/voice_engine/statistics.h"
#include "audio/voice_engine/voe_errors.h"
#include "media/audio_frame.h"
#include "media/audio_frame_operations.h"

namespace webrtc {
namespace voe {

namespace {

// Only a starting rate: GetAudioFrame switches the far-end module whenever a decoded frame has
// another rate.
constexpr int kFarEndRateHz = 8000;

// Engine AGC mode -> receive gain control mode; false for a refused mode.
bool RxAgcMode(int mode, GainControl::Mode current, GainControl::Mode &out) {
  // Mode 0 hands back the mode in force, and 1 and 3 are the same choice. Mode 2 and numbers
  // outside 0 to 4 are refused with out left unset, so the result must be tested before out is
  // read.
  switch (mode) {
  case 0:
    out = current;
    return true;
  case 1:
  case 3:
    out = GainControl::kAdaptiveDigital;
    return true;
  case 4:
    out = GainControl::kFixedDigital;
    return true;
  default:
    return false;
  }
}

// Engine NS mode -> suppression level (mode 0 keeps the current one).
NoiseSuppression::Level NsLevel(int mode, NoiseSuppression::Level current) {
  // Modes 1 and 4 share a level, as do 2 and 5, so the number asked for cannot be recovered from
  // the module. The numbers do not rise with strength: 3 is the lowest level.
  switch (mode) {
  case 1:
  case 4:
    return NoiseSuppression::kModerate;
  case 2:
  case 5:
    return NoiseSuppression::kHigh;
  case 3:
    return NoiseSuppression::kLow;
  case 6:
    return NoiseSuppression::kVeryHigh;
  default:
    return current;
  }
}

} // namespace

// A missing module is stored as it comes and reported by Init. The RTP module, mixer and
// statistics are borrowed and must outlive the channel, since the destructor still uses them.
Channel::Channel(int32_t id, Statistics &statistics, OutputMixer *output_mixer, RtpRtcp *rtp_module,
                 VoiceChannelObserver *observer, MediaModuleFactory &modules)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()), id_(id), rtp_(rtp_module),
      receive_(modules.CreateAudioDecodingModule(id)), statistics_(statistics),
      output_mixer_(output_mixer), observer_(observer),
      receive_processing_(modules.CreateAudioProcessing(id)) {}

// Also runs after a failed Init, so the modules may be missing here. The channel leaves the mixer
// before its members go, so that no more frames are asked of it, and clearing both registrations
// keeps the RTP module from calling a deleted object.
Channel::~Channel() {
  if (hook_enabled_)
    DeRegisterExternalMediaProcessing(kPlaybackPerChannel);
  StopSend();
  output_mixer_->SetMixabilityStatus(this, false);
  if (rtp_ != nullptr) {
    rtp_->RegisterTransport(nullptr);
    rtp_->RegisterAudioChannelFeedback(nullptr);
  }
}

int32_t Channel::Init() {
  if (rtp_ == nullptr || !receive_) {
    statistics_.SetLastError(VE_CANNOT_CREATE_CHANNEL, kTraceError,
                             "Channel::Init() missing RTP or receive module");
    return -1;
  }
  // From here the module holds pointers to this object. A later failure in Init leaves them
  // registered; the destructor clears them.
  rtp_->RegisterAudioChannelFeedback(this);
  rtp_->RegisterTransport(this);
  if (!receive_processing_) {
    statistics_.SetLastError(VE_NO_MEMORY, kTraceCritical,
                             "Channel::Init() failed to create the far-end AudioProcessing module");
    return -1;
  }
  // Each failure is recorded and then ignored: the channel plays without that setting.
  AudioProcessing &ap = *receive_processing_;
  if (ap.set_sample_rate_hz(kFarEndRateHz) != 0)
    statistics_.SetLastError(VE_APM_ERROR, kTraceWarning,
                             "Channel::Init() failed to set the sample rate to 8K for far-end AP "
                             "module");
  if (ap.set_num_channels(1, 1) != 0)
    statistics_.SetLastError(VE_SOUNDCARD_ERROR, kTraceWarning,
                             "Init() failed to set channels for the primary audio stream");
  if (ap.high_pass_filter()->Enable(false, true) != 0)
    statistics_.SetLastError(VE_APM_ERROR, kTraceWarning,
                             "Channel::Init() failed to set the high-pass filter for far-end AP "
                             "module");
  if (ap.noise_suppression()->set_level(NoiseSuppression::kModerate) != 0)
    statistics_.SetLastError(VE_APM_ERROR, kTraceWarning,
                             "Init() failed to set noise reduction level for far-end AP module");
  if (ap.noise_suppression()->Enable(false) != 0)
    statistics_.SetLastError(VE_APM_ERROR, kTraceWarning,
                             "Init() failed to set noise reduction state for far-end AP module");
  if (ap.gain_control()->set_mode(GainControl::kAdaptiveDigital) != 0)
    statistics_.SetLastError(VE_APM_ERROR, kTraceWarning,
                             "Init() failed to set AGC mode for far-end AP module");
  if (ap.gain_control()->Enable(false) != 0)
    statistics_.SetLastError(VE_APM_ERROR, kTraceWarning,
                             "Init() failed to set AGC state for far-end AP module");
  // Joining the mix comes last because the playout thread may call GetAudioFrame as soon as it
  // succeeds, and that method needs the far-end module in place. Unlike the settings above, a
  // refusal here fails Init.
  if (output_mixer_->SetMixabilityStatus(this, true) != 0) {
    statistics_.SetLastError(VE_AUDIO_CONF_MIX_MODULE_ERROR, kTraceError,
                             "failed to add participant to mixer");
    return -1;
  }
  return 0;
}

int32_t Channel::GetAudioFrame(int frequency, AudioFrame *frame, uint32_t now_ms) {
  // The stored delay goes into the pull, which may change it. It is written back only on success,
  // so a failed pull leaves what GetChannelSyncInfo reports untouched.
  int delay_ms = playout_option_b_;
  if (receive_->PullAudio10Ms(frequency, *frame, now_ms, playout_option_a_, &delay_ms) == -1)
    return -1;
  playout_option_b_ = delay_ms;
  if (vad_enabled_) {
    const int active = frame->vad_activity_ == AudioFrame::kVadActive ? 1 : 0;
    CriticalSectionScoped lock(lock_.get());
    // Only changes are reported. Registration sets the last decision to -1, which matches neither
    // 0 nor 1, so the first frame is reported as well: decisions 1, 1, 0 give two calls, with 1
    // and then 0. The pointer is tested under the lock because the observer may have been removed
    // since the flag was read.
    if (active != last_vad_decision_ && vad_observer_ != nullptr) {
      vad_observer_->OnRxVad(id_, active);
      last_vad_decision_ = active;
    }
  }
  frame->id_ = id_;
  if (frame->sample_rate_hz_ != receive_processing_->sample_rate_hz())
    receive_processing_->set_sample_rate_hz(frame->sample_rate_hz_);
  receive_processing_->ProcessCaptureFrame(frame);

  // Read once, so the test and the scaling agree even if another thread sets a new factor. Factors
  // from 0.99 to 1.01 count as unity: 1.005 leaves a sample of 1000 alone, 1.02 makes it 1020.
  const float scale = output_scale_;
  if (scale < 0.99f || scale > 1.01f)
    AudioFrameOperations::ScaleWithSaturation(scale, *frame);
  if (playout_muted_)
    AudioFrameOperations::Mute(*frame);
  {
    // The hook runs after muting, so on a muted channel it receives silence and whatever it writes
    // is still played and metered. Holding the lock during the call means that no call is in
    // progress once deregistration returns.
    CriticalSectionScoped lock(lock_.get());
    if (hook_enabled_ && hook_ != nullptr)
      hook_->Process(id_, kPlaybackPerChannel, frame->data_, frame->samples_per_channel_,
                     frame->sample_rate_hz_, frame->num_channels_ == 2);
  }
  level_.ComputeLevel(*frame);
  return 0;
}

void Channel::NewParticipantCount(int count) {
  // Counts of 0 and 1 turn the digital gain stage on; from 2 upwards it is off.
  receive_processing_->gain_control()->enable_digital_stage(count < 2);
}

int Channel::SendPacket(int channel, const void *data, int length) {
  return observer_->SendRtpPacket(channel, data, length);
}

int Channel::SendRTCPPacket(int channel, const void *data, int length) {
  return observer_->SendRtcpPacket(channel, data, length);
}

void Channel::OnAudioFeedback(uint8_t subtype, uint32_t name, const uint8_t *data,
                              uint16_t length) {
  observer_->OnVoiceEvent(subtype, static_cast<int>(name), reinterpret_cast<const char *>(data),
                          length);
}

void Channel::StartSend() {
  {
    // The flag flips under the lock so that racing callers tell the modules once. The lock is
    // dropped before the modules are called.
    CriticalSectionScoped lock(lock_.get());
    if (sending_)
      return;
    sending_ = true;
  }
  receive_->SetSending(true);
  rtp_->SetSendingStatus(true);
}

void Channel::StopSend() {
  {
    CriticalSectionScoped lock(lock_.get());
    // A channel that never started returns here, which lets the destructor call this after a
    // failed Init, when receive_ or rtp_ may be null.
    if (!sending_)
      return;
    sending_ = false;
  }
  receive_->SetSending(false);
  rtp_->SetSendingStatus(false);
}

int Channel::RegisterExternalMediaProcessing(int type, VoEMediaProcess *process) {
  if (type != kPlaybackPerChannel)
    return 0;
  CriticalSectionScoped lock(lock_.get());
  if (hook_ != nullptr) {
    statistics_.SetLastError(
        VE_INVALID_OPERATION, kTraceError,
        "Channel::_RegisterExternalMediaProcessing() output external media already enabled");
    return -1;
  }
  hook_ = process;
  hook_enabled_ = true;
  return 0;
}

int Channel::DeRegisterExternalMediaProcessing(int type) {
  if (type != kPlaybackPerChannel)
    return 0;
  CriticalSectionScoped lock(lock_.get());
  if (hook_ == nullptr) {
    statistics_.SetLastError(
        VE_INVALID_OPERATION, kTraceWarning,
        "Channel::DeRegisterExternalMediaProcessing() output external media already disabled");
    return 0;
  }
  hook_ = nullptr;
  hook_enabled_ = false;
  return 0;
}

int Channel::RegisterRxVadObserver(VoERxVadCallback *observer) {
  CriticalSectionScoped lock(lock_.get());
  if (vad_observer_ != nullptr) {
    statistics_.SetLastError(VE_INVALID_OPERATION, kTraceError,
                             "RegisterRxVadObserver() observer already enabled");
    return -1;
  }
  vad_observer_ = observer;
  vad_enabled_ = true;
  last_vad_decision_ = -1;
  return 0;
}

int Channel::DeRegisterRxVadObserver() {
  CriticalSectionScoped lock(lock_.get());
  if (vad_observer_ == nullptr) {
    statistics_.SetLastError(VE_INVALID_OPERATION, kTraceWarning,
                             "DeRegisterRxVadObserver() observer already disabled");
    return 0;
  }
  vad_observer_ = nullptr;
  vad_enabled_ = false;
  return 0;
}

int Channel::SetRxAgcStatus(bool enable, int mode) {
  GainControl &gain = *receive_processing_->gain_control();
  GainControl::Mode module_mode;
  if (!RxAgcMode(mode, gain.mode(), module_mode)) {
    statistics_.SetLastError(VE_INVALID_ARGUMENT, kTraceError, "SetRxAgcStatus() invalid Agc mode");
    return -1;
  }
  // The mode goes first, so a refused mode leaves the on/off state alone, while a failed switch
  // leaves the new mode in place.
  if (gain.set_mode(module_mode) != 0) {
    statistics_.SetLastError(VE_APM_ERROR, kTraceError, "SetRxAgcStatus() failed to set Agc mode");
    return -1;
  }
  if (gain.Enable(enable) != 0) {
    statistics_.SetLastError(VE_APM_ERROR, kTraceError, "SetRxAgcStatus() failed to set Agc state");
    return -1;
  }
  rx_agc_enabled_ = enable;
  return 0;
}

int Channel::GetRxAgcStatus(bool *enabled, int *mode) {
  const GainControl &gain = *receive_processing_->gain_control();
  *enabled = gain.is_enabled();
  // The answer is derived from the module and not from the number last set, so a mode set as 1
  // reads back as 3.
  switch (gain.mode()) {
  case GainControl::kAdaptiveDigital:
    *mode = 3;
    return 0;
  case GainControl::kFixedDigital:
    *mode = 4;
    return 0;
  default:
    statistics_.SetLastError(VE_APM_ERROR, kTraceError, "GetRxAgcStatus() invalid Agc mode");
    return -1;
  }
}

int Channel::SetRxAgcConfig(AgcConfig config) {
  if (receive_processing_->gain_control()->set_config(config.target_level_dbov,
                                                      config.digital_compression_gain_db,
                                                      config.limiter_enable) != 0) {
    // One module call sets all three values, so a failure cannot be pinned on one of them and each
    // message is recorded.
    statistics_.SetLastError(
        VE_APM_ERROR, kTraceError,
        "SetRxAgcConfig() failed to set target peak |level| (or envelope) of the Agc");
    statistics_.SetLastError(VE_APM_ERROR, kTraceError,
                             "SetRxAgcConfig() failed to set the range in |gain| the digital "
                             "compression stage may apply");
    statistics_.SetLastError(VE_APM_ERROR, kTraceError,
                             "SetRxAgcConfig() failed to set hard limiter to the signal");
    return -1;
  }
  return 0;
}

int Channel::GetRxAgcConfig(AgcConfig *config) {
  const GainControl &gain = *receive_processing_->gain_control();
  config->target_level_dbov = static_cast<uint16_t>(gain.target_level_dbfs());
  config->digital_compression_gain_db = static_cast<uint16_t>(gain.compression_gain_db());
  config->limiter_enable = gain.is_limiter_enabled();
  return 0;
}

int Channel::SetRxNsStatus(bool enable, int mode) {
  // Needed because NsLevel would treat an unknown mode like 0 and keep the current level.
  if (mode < 0 || mode > 6) {
    statistics_.SetLastError(VE_INVALID_ARGUMENT, kTraceError, "SetRxNsStatus() invalid Ns mode");
    return -1;
  }
  NoiseSuppression &ns = *receive_processing_->noise_suppression();
  if (ns.set_level(NsLevel(mode, ns.level())) != 0) {
    statistics_.SetLastError(VE_APM_ERROR, kTraceError, "SetRxNsStatus() failed to set Ns mode");
    return -1;
  }
  if (ns.Enable(enable) != 0) {
    statistics_.SetLastError(VE_APM_ERROR, kTraceError, "SetRxNsStatus() failed to set Ns state");
    return -1;
  }
  rx_ns_enabled_ = enable;
  return 0;
}

int Channel::GetRxNsStatus(bool *enabled, int *mode) {
  const NoiseSuppression &ns = *receive_processing_->noise_suppression();
  *enabled = ns.is_enabled();
  // Levels count from 0 at kLow, so 0 to 3 read back as modes 3 to 6. A level set through mode 1
  // therefore reads as 4.
  const int level = ns.level();
  if (level < NoiseSuppression::kLow || level > NoiseSuppression::kVeryHigh) {
    statistics_.SetLastError(VE_APM_ERROR, kTraceError, "GetRxNsStatus() invalid Ns mode");
    return -1;
  }
  *mode = level + 3;
  return 0;
}

int Channel::SetRxHighPassFilter(bool enable) {
  return receive_processing_->high_pass_filter()->Enable(enable, true);
}

void Channel::GetChannelSyncInfo(RtcpTimingBlock *timing, int *value) {
  // The lock keeps a reader from copying a timing block that is half replaced. The value is the
  // delay from the last successful pull, not the number given to SetPlayoutOption.
  CriticalSectionScoped lock(lock_.get());
  *timing = timing_;
  *value = playout_option_b_;
}

int Channel::ReceivedRTCPPacket(const void *data, int length, uint32_t now_ms) {
  RtcpTimingBlock timing;
  RtcpReceiveReport report;
  bool has_timing = false;
  bool timing_invalid = false;
  bool has_report = false;
  rtp_->IncomingRtcpPacket(static_cast<const uint8_t *>(data), length, now_ms, &timing, &has_timing,
                           &timing_invalid, &report, &has_report);
  {
    // The order matters when both flags are set: the new block is stored first and then cleared,
    // so the invalid mark wins.
    CriticalSectionScoped lock(lock_.get());
    if (has_timing)
      timing_ = timing;
    if (timing_invalid)
      timing_ = RtcpTimingBlock();
  }
  if (has_report)
    receive_->IncomingReport(report);
  return 0;
}

int Channel::ReceivedRTPPacket(const void *data, int length, uint32_t now_ms) {
  // The module takes a 16-bit length, and the cast below would turn 65536 into 0.
  if (length < 0 || length > UINT16_MAX)
    return -1;
  const auto *packet = static_cast<const uint8_t *>(data);
  bool remote_changed = false;
  WebRtcRTPHeader header;
  const uint8_t *payload = nullptr;
  uint32_t payload_length = 0;
  NTPTimers timing;
  bool sender_report = false;
  if (rtp_->IncomingPacket(packet, static_cast<uint16_t>(length), now_ms, &remote_changed, &header,
                           &payload, &payload_length, &timing, &sender_report) != 0)
    return -1;
  // Having nothing to decode is a success, as with an event packet.
  if (payload == nullptr || payload_length == 0)
    return 0;
  // The payload must lie inside the packet the module was given.
  const uintptr_t start = reinterpret_cast<uintptr_t>(packet);
  const uintptr_t at = reinterpret_cast<uintptr_t>(payload);
  const uintptr_t size = static_cast<uintptr_t>(length);
  // The first test must come first, since at - start would wrap for a payload before the packet.
  // Subtracting avoids an overflow in the last test: with 20 bytes and a payload at offset 12, 8
  // bytes remain, so a length of 8 passes and 9 is refused.
  if (at < start || at - start > size || payload_length > size - (at - start))
    return -1;
  return receive_->IncomingPacket(payload, static_cast<int>(payload_length), header, now_ms);
}

void Channel::GetRtpStatistics(BwEstimatorStatisticReport &statistics) { rtp_->GetStatistics(statistics); }

int Channel::SendTelephoneEvent(uint8_t event, uint16_t length_ms, uint8_t attenuation_db) {
  return rtp_->SendTelephoneEvent(event, length_ms, attenuation_db);
}

int Channel::GetDecodingStatistics(DecodingStatistics &current, DecodingStatistics &timing) {
  JitterAndLostStatistics jitter;
  AudioConcealmeantStatistics concealment;
  if (receive_->GetStatistics(jitter, concealment) != 0)
    return -1;
  FillDecodingStatistics(jitter, concealment, current, timing);
  return 0;
}

JitterBufferStatistics Channel::GetJitterBufferStatistics() {
  return receive_->GetJitterBufferStatistics();
}

int Channel::SetRtpOption(int value) { return rtp_->SetMode(static_cast<uint32_t>(value)); }

} // namespace voe
} // namespace webrtc
