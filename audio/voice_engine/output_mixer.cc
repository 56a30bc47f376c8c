/*
 * Produces a 10 ms block of playout audio in two steps that share mixed_frame_. MixActiveChannels
 * fills it from the conference mixer, meters it, writes a running tone into it, lets the hook work
 * on it and passes it on as the far-end signal. GetMixedAudio then converts a copy, so it must
 * come after the mix it is to deliver and leaves that mix unchanged.
 */
#include "audio/voice_engine/output_mixer.h"

#include <algorithm>
#include <new>

#include "audio/voice_engine/audio_conference_mixer_impl.h"
#include "media/audio_frame_operations.h"

namespace webrtc {
namespace voe {

OutputMixer *OutputMixer::Create(MediaModuleFactory &modules) {
  std::unique_ptr<AudioConferenceMixer> mixer(
      AudioConferenceMixerImpl::Create(modules.CreateAudioProcessing(-1)));
  std::unique_ptr<Resampler> resampler = modules.CreateResampler();
  if (!mixer || !resampler)
    return nullptr;
  return new (std::nothrow)
      OutputMixer(std::move(mixer), std::move(resampler), modules.CreateRmsLevelEstimator());
}

OutputMixer::OutputMixer(std::unique_ptr<AudioConferenceMixer> mixer,
                         std::unique_ptr<Resampler> resampler,
                         std::unique_ptr<RmsLevelEstimator> rms)
    : hook_lock_(CriticalSectionWrapper::CreateCriticalSection()), mixer_(std::move(mixer)),
      resampler_(std::move(resampler)), level_(std::move(rms)) {}

OutputMixer::~OutputMixer() { DeRegisterExternalMediaProcessing(); }

void OutputMixer::SetAudioProcessingModule(AudioProcessing *far_end_analysis) {
  far_end_analysis_ = far_end_analysis;
}

int32_t OutputMixer::MixActiveChannels(uint32_t now_ms) {
  mixer_->Mix(&mixed_frame_, now_ms);
  // Metering comes before the tone and the hook, so neither affects the reported level.
  level_.ComputeLevel(mixed_frame_);
  if (tone_.IsAddingTone())
    InsertInbandDtmfTone();
  {
    // The lock is held through the callback, so DeRegisterExternalMediaProcessing called from
    // another thread returns only once a running Process has ended; after that the mixer no longer
    // uses the hook.
    CriticalSectionScoped lock(hook_lock_.get());
    if (hook_enabled_ && hook_ != nullptr)
      hook_->Process(-1, kPlaybackAllChannelsMixed, mixed_frame_.data_,
                     mixed_frame_.samples_per_channel_, mixed_frame_.sample_rate_hz_,
                     mixed_frame_.num_channels_ == 2);
  }
  return far_end_analysis_ != nullptr ? far_end_analysis_->AnalyzeFarEndFrame(&mixed_frame_) : 0;
}

void OutputMixer::InsertInbandDtmfTone() {
  uint16_t rate = 0;
  tone_.GetSampleRate(rate);
  // The tone must run at the mix's rate. After a rate change ResetTone starts it again from its
  // full length; a rate the generator refuses leaves it at the old one.
  if (rate != mixed_frame_.sample_rate_hz_ &&
      tone_.SetSampleRate(static_cast<uint16_t>(mixed_frame_.sample_rate_hz_)) == 0)
    tone_.ResetTone();
  int16_t tone[DtmfInband::kMaxFrameSamples];
  uint16_t length = 0;
  if (tone_.Get10msTone(tone, length) != 0)
    return;
  const int count = std::min<int>(length, mixed_frame_.samples_per_channel_);
  if (mixed_frame_.num_channels_ == 1) {
    std::copy(tone, tone + count, mixed_frame_.data_);
    return;
  }
  // The tone replaces the mix on the left channel and the right is silenced; sample i of the tone
  // lands at 2 * i, as stereo data is interleaved.
  for (int i = 0; i < count; ++i) {
    mixed_frame_.data_[2 * i] = tone[i];
    mixed_frame_.data_[2 * i + 1] = 0;
  }
}

int32_t OutputMixer::GetMixedAudio(int desired_frequency, int channels, AudioFrame *frame) {
  frame->CopyFrom(mixed_frame_);
  const int mixed_channels = mixed_frame_.num_channels_;
  const ResamplerType type =
      mixed_channels == 2 ? kResamplerSynchronousStereo : kResamplerSynchronous;
  int out_length = 0;
  if (mixed_channels < 1 ||
      resampler_->ResetIfNeeded(mixed_frame_.sample_rate_hz_, desired_frequency, type) != 0 ||
      resampler_->Push(mixed_frame_.data_, mixed_frame_.samples_per_channel_ * mixed_channels,
                       frame->data_, AudioFrame::kMaxDataSizeSamples, out_length) != 0)
    return -1;
  frame->sample_rate_hz_ = desired_frequency;
  // out_length counts the samples of all channels: a stereo block resampled to 48000 Hz gives 960,
  // hence 480 per channel.
  frame->samples_per_channel_ = out_length / mixed_channels;
  // Compares with the channel count that CopyFrom brought over. This has to follow the resampling,
  // which works in the mix's own channel layout.
  if (channels == 2 && frame->num_channels_ == 1)
    AudioFrameOperations::MonoToStereo(*frame);
  else if (channels == 1 && frame->num_channels_ == 2)
    AudioFrameOperations::StereoToMono(*frame);
  return 0;
}

int OutputMixer::PlayDtmfTone(uint8_t event_code, int length_ms, int attenuation_db) {
  return tone_.AddTone(event_code, length_ms, attenuation_db) == 0 ? 0 : -1;
}

void OutputMixer::RegisterExternalMediaProcessing(VoEMediaProcess *process) {
  CriticalSectionScoped lock(hook_lock_.get());
  hook_ = process;
  hook_enabled_ = true;
}

void OutputMixer::DeRegisterExternalMediaProcessing() {
  CriticalSectionScoped lock(hook_lock_.get());
  hook_enabled_ = false;
  hook_ = nullptr;
}

int32_t OutputMixer::SetMixabilityStatus(MixerParticipant *participant, bool mixable) {
  return mixer_->SetMixabilityStatus(participant, mixable);
}

int32_t OutputMixer::SetAnonymousMixabilityStatus(MixerParticipant *participant, bool anonymous) {
  return mixer_->SetAnonymousMixabilityStatus(participant, anonymous);
}

} // namespace voe
} // namespace webrtc
