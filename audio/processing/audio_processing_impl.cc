/*
 * Runs captured 10 ms blocks in place through a fixed chain of components and passes played-out
 * blocks to the components that learn from the far end; both paths take the same lock. A captured
 * block is checked, copied to a work buffer, mixed down and split into bands where needed,
 * processed, joined and written back. A far-end block is resampled to the module's rate and only
 * analysed. The format setters store a new value, then reinitialise the components and rebuild
 * both work buffers to fit. While a debug file is open, blocks, formats and settings are appended
 * to it as records.
 */
#include "audio/processing/audio_processing_impl.h"

#include <cstring>

#include "audio/processing/audio_buffer.h"
#include "audio/processing/audio_effect_impl.h"
#include "audio/processing/band_split_routines.h"
#include "audio/processing/echo_cancellation_impl.h"
#include "audio/processing/echo_canceller_core.h"
#include "audio/processing/echo_control_mobile_impl.h"
#include "audio/processing/gain_control_core.h"
#include "audio/processing/gain_control_impl.h"
#include "audio/processing/high_pass_filter_impl.h"
#include "audio/processing/mobile_echo_core.h"
#include "audio/processing/noise_suppression_core.h"
#include "audio/processing/noise_suppression_impl.h"
#include "audio/processing/resampler.h"
#include "audio/processing/voice_activity_core.h"
#include "audio/processing/voice_detection_impl.h"
#include "base/critical_section_wrapper.h"
#include "base/file_wrapper.h"
#include "media/audio_frame.h"
#include "media/audio_frame_operations.h"

namespace webrtc {
namespace {

// Upper end of the range that set_stream_delay_ms() holds the sum of delay and offset to; the
// lower end is 0.
constexpr int kMaxStreamDelayMs = 500;

// Size of the frame's samples at two bytes each, using the channel count the frame has at the time
// of the call. A 16 kHz stereo block gives 160 * 2 * 2 = 640 bytes, and 320 once it is mixed down
// to mono.
uint32_t FrameBytes(const AudioFrame &frame) {
  return static_cast<uint32_t>(frame.samples_per_channel_ * frame.num_channels_ * 2);
}

// The type has to be set before message() is called, because the cast relies on the record holding
// a Configure body. The pointer refers to the record's own message, so use it only while the
// record lives.
audioproc::Configure *NewConfigure(audioproc::DebugRecord &record) {
  record.set_type(audioproc::DebugRecord::kConfigure);
  return static_cast<audioproc::Configure *>(record.message());
}

} // namespace

// Gives a module that is ready for blocks, or nullptr when the resampler, a core or the first
// initialisation fails. The id is ignored. A module that fails to initialise is destroyed here by
// its unique_ptr.
std::unique_ptr<AudioProcessing> AudioProcessing::Create(int /*id*/) {
  // No component runs on a stand-in: every core the components call must be loadable.
  const bool cores_loaded =
      BandSplitRoutines::Get() != nullptr && EchoCancellerCore::Get() != nullptr &&
      MobileEchoCore::Get() != nullptr && GainControlCore::Get() != nullptr &&
      NoiseSuppressionCore::Get() != nullptr && VoiceActivityCore::Get() != nullptr;
  std::unique_ptr<Resampler> resampler = Resampler::Create();
  if (!resampler || !cores_loaded)
    return nullptr;
  auto module = std::make_unique<AudioProcessingImpl>(std::move(resampler));
  if (module->Initialize() != kNoError)
    return nullptr;
  return module;
}

// The components are built in the body, not in the initialiser list, because the class declares
// them before lock_. Members are initialised in declaration order, so a list entry for
// audio_effect_ would read lock_ before it was set.
AudioProcessingImpl::AudioProcessingImpl(std::unique_ptr<Resampler> far_end_resampler)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()), debug_file_(FileWrapper::Create()),
      far_end_resampler_(std::move(far_end_resampler)) {
  // The writer keeps working on debug_file_, which is declared before it and is therefore
  // destroyed after it.
  debug_writer_ = std::make_unique<DebugRecordWriter>(debug_file_.get());
  echo_cancellation_ = std::make_unique<EchoCancellationImpl>(this);
  echo_control_mobile_ = std::make_unique<EchoControlMobileImpl>(this);
  gain_control_ = std::make_unique<GainControlImpl>(this);
  high_pass_filter_ = std::make_unique<HighPassFilterImpl>(this);
  noise_suppression_ = std::make_unique<NoiseSuppressionImpl>(this);
  voice_detection_ = std::make_unique<VoiceDetectionImpl>(this);
  audio_effect_ = std::make_unique<AudioEffectImpl>(lock_);
  // Non-owning pointers for the loops that treat all components alike. The order here is the order
  // of initialisation and destruction, not that of processing, which ProcessCaptureComponents()
  // sets.
  components_ = {echo_cancellation_.get(), echo_control_mobile_.get(), gain_control_.get(),
                 high_pass_filter_.get(),  noise_suppression_.get(),   voice_detection_.get(),
                 audio_effect_.get()};
}

AudioProcessingImpl::~AudioProcessingImpl() {
  {
    // The inner scope ends the guard before lock_ is deleted below; a guard still alive at that
    // point would release a lock that no longer exists. Taking the lock first also waits for a
    // block in progress on another thread.
    CriticalSectionScoped lock(lock_);
    for (ProcessingComponent *component : components_)
      component->Destroy();
    // The raw pointers go before their owners are reset, so the list at no time refers to a
    // destroyed component.
    components_.clear();
    echo_cancellation_.reset();
    echo_control_mobile_.reset();
    gain_control_.reset();
    high_pass_filter_.reset();
    noise_suppression_.reset();
    voice_detection_.reset();
    audio_effect_.reset();
    capture_audio_.reset();
    if (debug_file_->Open())
      debug_file_->CloseFile();
  }
  delete lock_;
}

// This and the other component accessors return pointers the module owns. They stay valid until
// the module is destroyed, also across a change of rate or channels, since reinitialising does not
// replace the components.
EchoCancellation *AudioProcessingImpl::echo_cancellation() const {
  return echo_cancellation_.get();
}

EchoControlMobile *AudioProcessingImpl::echo_control_mobile() const {
  return echo_control_mobile_.get();
}

GainControl *AudioProcessingImpl::gain_control() const { return gain_control_.get(); }

HighPassFilter *AudioProcessingImpl::high_pass_filter() const { return high_pass_filter_.get(); }

NoiseSuppression *AudioProcessingImpl::noise_suppression() const {
  return noise_suppression_.get();
}

VoiceDetection *AudioProcessingImpl::voice_detection() const { return voice_detection_.get(); }

bool AudioProcessingImpl::stream_has_echo() const { return echo_cancellation_->stream_has_echo(); }

AudioEffect *AudioProcessingImpl::voice_effect() const { return audio_effect_.get(); }

int AudioProcessingImpl::Initialize() {
  CriticalSectionScoped lock(lock_);
  return InitializeLocked();
}

// The caller must hold the lock. Forgets the stream delay mark, then rebuilds the far-end buffer,
// initialises the components and finally builds the capture buffer. The first error ends the
// sequence, and the setters return it with their new value already stored.
int AudioProcessingImpl::InitializeLocked() {
  was_stream_delay_set_ = false;
  // Always fits the far-end settings, even when a component fails to initialise below.
  far_end_audio_ = std::make_unique<AudioBuffer>(num_reverse_channels_, sample_rate_hz_ / 100);
  for (ProcessingComponent *component : components_) {
    const int error = component->Initialize();
    if (error != kNoError)
      return error;
  }
  // A format change during a recording adds a new Init record, so that a reader of the file knows
  // the shape of the blocks that follow.
  if (debug_recording()) {
    const int error = WriteInitRecord();
    if (error != kNoError)
      return error;
  }
  // Built last, so on a first initialisation that fails the pointer stays null and
  // ProcessCaptureFrame() refuses blocks with kUnspecifiedError.
  capture_audio_ = std::make_unique<AudioBuffer>(num_input_channels_, sample_rate_hz_ / 100);
  return kNoError;
}

int AudioProcessingImpl::set_sample_rate_hz(int rate) {
  CriticalSectionScoped lock(lock_);
  // Refused before anything is stored, so a bad rate leaves the module as it was.
  if (rate != 8000 && rate != 16000 && rate != 32000)
    return kBadParameterError;
  sample_rate_hz_ = rate;
  // The rate of one band after the split: 32000 is halved to 16000, while 8000 and 16000 are not
  // split and keep their rate.
  split_sample_rate_hz_ = rate == 32000 ? 16000 : rate;
  return InitializeLocked();
}

int AudioProcessingImpl::set_num_channels(int input_channels, int output_channels) {
  CriticalSectionScoped lock(lock_);
  // Mixing down from 2 to 1 is allowed, but there is no way to make two output channels from one
  // input, hence the last condition.
  const bool valid = (input_channels == 1 || input_channels == 2) &&
                     (output_channels == 1 || output_channels == 2) &&
                     input_channels >= output_channels;
  if (!valid)
    return kBadParameterError;
  num_input_channels_ = input_channels;
  num_output_channels_ = output_channels;
  return InitializeLocked();
}

int AudioProcessingImpl::set_num_reverse_channels(int channels) {
  CriticalSectionScoped lock(lock_);
  if (channels != 1 && channels != 2)
    return kBadParameterError;
  num_reverse_channels_ = channels;
  return InitializeLocked();
}

// Stores delay plus offset, held to 0..500, for the next captured block. A clamped value is still
// stored and still counts as set; only the result tells the caller. With offset 100, a delay of
// 400 gives 500 and no error, while 450 gives 550, which is stored as 500 with a warning.
int AudioProcessingImpl::set_stream_delay_ms(int delay_ms) {
  was_stream_delay_set_ = true;
  // Summed in a wider type because both values come from the caller: INT_MAX plus INT_MAX would
  // overflow an int before the range checks could see it.
  const long long total = static_cast<long long>(delay_ms) + delay_offset_ms_;
  if (total < 0) {
    stream_delay_ms_ = 0;
    return kBadStreamParameterWarning;
  }
  if (total > kMaxStreamDelayMs) {
    stream_delay_ms_ = kMaxStreamDelayMs;
    return kBadStreamParameterWarning;
  }
  stream_delay_ms_ = static_cast<int>(total);
  return kNoError;
}

int AudioProcessingImpl::set_delay_offset_ms(int offset_ms) {
  CriticalSectionScoped lock(lock_);
  // Takes effect at the next set_stream_delay_ms(); the delay already stored is not recalculated.
  delay_offset_ms_ = offset_ms;
  return kNoError;
}

// Voice detection alone only marks the block.
bool AudioProcessingImpl::ProcessesData() const {
  // The answer decides whether bands must be joined and samples written back. The audio effect is
  // in the list too, so enabling it alone counts as processing.
  for (ProcessingComponent *component : components_)
    if (component != voice_detection_.get() && component->is_component_enabled())
      return true;
  return false;
}

// Checks the frame against the module's format before touching it, so these refusals leave it
// unchanged. A block must hold exactly 10 ms: 80, 160 or 320 samples per channel at 8, 16 or 32
// kHz.
int AudioProcessingImpl::ProcessCaptureFrame(AudioFrame *frame) {
  CriticalSectionScoped lock(lock_);
  if (frame == nullptr)
    return kNullPointerError;
  if (frame->sample_rate_hz_ != sample_rate_hz_)
    return kBadSampleRateError;
  if (frame->num_channels_ != num_input_channels_)
    return kBadNumberChannelsError;
  if (frame->samples_per_channel_ != sample_rate_hz_ / 100)
    return kBadDataLengthError;
  if (!capture_audio_)
    return kUnspecifiedError;

  audioproc::DebugRecord stream_record;
  audioproc::Stream *stream = nullptr;
  // The input has to be recorded now, since the frame is overwritten in place further down.
  if (debug_recording()) {
    stream_record.set_type(audioproc::DebugRecord::kStream);
    stream = static_cast<audioproc::Stream *>(stream_record.message());
    stream->set_input_data(frame->data_, FrameBytes(*frame));
    stream->delay_ms = stream_delay_ms_;
    stream->drift_samples = echo_cancellation_->stream_drift_samples();
    stream->analog_level = gain_control_->stream_analog_level();
  }

  // Remembered because the mix-down changes the frame's count, and both the error path and the
  // write-back need the original one.
  const int input_channels = frame->num_channels_;
  AudioBuffer *audio = capture_audio_.get();
  audio->DeinterleaveFrom(frame);
  if (num_output_channels_ < num_input_channels_) {
    audio->Mix();
    frame->num_channels_ = num_output_channels_;
  }
  const bool data_processed = ProcessesData();
  // Joining is needed only if a component may have changed the bands. With voice detection alone
  // the bands are split for it to read, but the frame's own samples stay valid and no join
  // follows.
  const bool split = audio->is_split() && data_processed;
  if (split || (audio->is_split() && voice_detection_->is_enabled()))
    audio->SplitIntoBands();

  int error = ProcessCaptureComponents(audio);
  if (error == kNoError && split)
    audio->MergeBands();
  // The effect takes full-band samples at the module's rate, so it can run only after the bands
  // have been joined.
  if (error == kNoError) {
    audio_effect_->set_sample_rate(sample_rate_hz_);
    error = audio_effect_->ProcessCaptureAudio(audio->data(0), audio->samples_per_channel());
  }
  if (error != kNoError) {
    // The samples of a stereo frame were not written back: it keeps its channel count.
    frame->num_channels_ = input_channels;
    return error;
  }

  // The flag is true when the buffer differs from the frame: a component may have changed it, or
  // the channels were mixed, as with 2 in and 1 out. Otherwise the caller's samples stay exactly
  // as they came.
  audio->InterleaveTo(frame, data_processed || num_output_channels_ != input_channels);

  // Non-null only if recording was on at the start of the block. The lock held throughout keeps
  // StopDebugRecording() from closing the file in between.
  if (stream != nullptr) {
    stream->set_output_data(frame->data_, FrameBytes(*frame));
    error = WriteRecord(stream_record);
    if (error != kNoError)
      return error;
  }
  // Each delay serves one block, so the caller sets it again before the next one. The early
  // returns above skip this line, and a block that failed leaves the mark as it was.
  was_stream_delay_set_ = false;
  return kNoError;
}

// Works on a local copy, so the caller's frame is not changed. For 480 stereo samples per channel
// at 48 kHz and a 16 kHz mono module, 960 samples go in, 320 come out, that is 160 per channel,
// and folding leaves the 160 mono samples the check expects.
int AudioProcessingImpl::AnalyzeFarEndFrame(AudioFrame *frame) {
  CriticalSectionScoped lock(lock_);
  if (frame == nullptr)
    return kNullPointerError;
  const int channels = frame->num_channels_;
  if (channels != 1 && channels != 2)
    return kBadNumberChannelsError;
  AudioFrame far_end;
  far_end.num_channels_ = channels;
  // Stays 0 if the input size is out of range or the resampler fails, so all those cases end in
  // the length check below as kBadDataLengthError.
  far_end.samples_per_channel_ = 0;
  far_end.sample_rate_hz_ = sample_rate_hz_;
  const int input_samples = frame->samples_per_channel_ * channels;
  const int type = channels == 1 ? kResamplerSynchronous : kResamplerSynchronousStereo;
  int output_samples = 0;
  // The size is tested first, so a zero, negative or oversized count never reaches the resampler
  // or reads past the frame's data.
  if (input_samples > 0 && input_samples <= AudioFrame::kMaxDataSizeSamples &&
      far_end_resampler_->ResetIfNeeded(frame->sample_rate_hz_, sample_rate_hz_, type) == 0 &&
      far_end_resampler_->Push(frame->data_, input_samples, far_end.data_,
                               AudioFrame::kMaxDataSizeSamples, output_samples) == 0) {
    far_end.samples_per_channel_ = output_samples / channels;
  }
  // Only folding from stereo to mono is offered. A mono block for a module with two reverse
  // channels fails the next check.
  if (far_end.num_channels_ == 2 && num_reverse_channels_ == 1)
    AudioFrameOperations::StereoToMono(far_end);
  if (far_end.num_channels_ != num_reverse_channels_)
    return kBadNumberChannelsError;
  if (far_end.samples_per_channel_ != sample_rate_hz_ / 100)
    return kBadDataLengthError;

  if (debug_recording()) {
    // The record holds the block as the components will see it, after resampling and folding, not
    // as the caller passed it.
    audioproc::DebugRecord record;
    record.set_type(audioproc::DebugRecord::kReverseStream);
    static_cast<audioproc::ReverseStream *>(record.message())
        ->set_data(far_end.data_, FrameBytes(far_end));
    const int error = WriteRecord(record);
    if (error != kNoError)
      return error;
  }
  // The far end's band split starts afresh with every block.
  far_end_audio_->ClearBandSplitStates();
  far_end_audio_->DeinterleaveFrom(&far_end);
  far_end_audio_->SplitIntoBands();
  return AnalyzeFarEndComponents(far_end_audio_.get());
}

// Runs the steps in a fixed order and stops at the first error. The high-pass filter goes first so
// that the later steps work on its output; gain is applied last, after voice detection has judged
// the block.
int AudioProcessingImpl::ProcessCaptureComponents(AudioBuffer *audio) {
  int error = high_pass_filter_->ProcessCaptureAudio(audio);
  if (error == kNoError)
    error = gain_control_->AnalyzeCaptureAudio(audio);
  if (error == kNoError)
    error = echo_cancellation_->ProcessCaptureAudio(audio);
  // The mobile echo control runs after noise suppression, so the low band is saved here while it
  // still holds the signal from before suppression. The copy is made only when both are enabled.
  if (error == kNoError && echo_control_mobile_->is_enabled() && noise_suppression_->is_enabled())
    audio->CopyLowPassToReference();
  if (error == kNoError)
    error = noise_suppression_->ProcessCaptureAudio(audio);
  if (error == kNoError)
    error = echo_control_mobile_->ProcessCaptureAudio(audio);
  if (error == kNoError)
    error = voice_detection_->ProcessCaptureAudio(audio);
  if (error == kNoError)
    error = gain_control_->ProcessCaptureAudio(audio);
  return error;
}

int AudioProcessingImpl::AnalyzeFarEndComponents(AudioBuffer *audio) {
  int error = echo_cancellation_->ProcessRenderAudio(audio);
  if (error == kNoError)
    error = echo_control_mobile_->ProcessRenderAudio(audio);
  if (error == kNoError)
    error = gain_control_->ProcessRenderAudio(audio);
  return error;
}

// The open file is itself the recording state; there is no separate flag to keep in step.
bool AudioProcessingImpl::debug_recording() const { return debug_file_->Open(); }

int AudioProcessingImpl::WriteRecord(const audioproc::DebugRecord &record) const {
  return debug_writer_->Write(record);
}

void AudioProcessingImpl::WriteConfigureField(audioproc::Configure::Field field, int value) const {
  if (!debug_recording())
    return;
  audioproc::DebugRecord record;
  NewConfigure(record)->set(field, value);
  WriteRecord(record);
}

// Puts the three gain values into one record, so a reader never sees a half-changed set.
void AudioProcessingImpl::WriteGainControlConfig(int target_level_dbfs, int compression_gain_db,
                                                 bool limiter) const {
  if (!debug_recording())
    return;
  audioproc::DebugRecord record;
  NewConfigure(record)->set_gain_control_config(target_level_dbfs, compression_gain_db, limiter);
  WriteRecord(record);
}

int AudioProcessingImpl::WriteInitRecord() {
  audioproc::DebugRecord record;
  record.set_type(audioproc::DebugRecord::kInit);
  auto *init = static_cast<audioproc::Init *>(record.message());
  init->sample_rate_hz = sample_rate_hz_;
  init->num_input_channels = num_input_channels_;
  init->num_output_channels = num_output_channels_;
  init->num_reverse_channels = num_reverse_channels_;
  init->device_sample_rate_hz = echo_cancellation_->device_sample_rate_hz();
  return WriteRecord(record);
}

// Ends a recording that is already running, then writes the device record, the format and the
// current settings ahead of the blocks, so the file can be read without knowing the module's
// earlier state.
int AudioProcessingImpl::StartDebugRecording(const char *file_name) {
  CriticalSectionScoped lock(lock_);
  if (file_name == nullptr)
    return kNullPointerError;
  if (debug_file_->Open())
    debug_file_->CloseFile();
  if (debug_file_->OpenFile(file_name, false, false, false) != 0) {
    debug_file_->CloseFile();
    return kFileError;
  }
  audioproc::DebugRecord device;
  device.set_type(audioproc::DebugRecord::kDeviceId);
  int error = WriteRecord(device);
  if (error == kNoError)
    error = WriteInitRecord();
  if (error != kNoError)
    return error;
  // One record carries all the settings at once; later changes arrive as small records through
  // WriteConfigureField() and WriteGainControlConfig().
  audioproc::DebugRecord configure;
  audioproc::Configure *settings = NewConfigure(configure);
  settings->set(audioproc::Configure::kEchoCancellationEnabled, echo_cancellation_->is_enabled());
  settings->set(audioproc::Configure::kDriftCompensationEnabled,
                echo_cancellation_->is_drift_compensation_enabled());
  settings->set(audioproc::Configure::kEchoSuppressionLevel,
                echo_cancellation_->suppression_level());
  settings->set(audioproc::Configure::kEchoControlMobileEnabled,
                echo_control_mobile_->is_enabled());
  settings->set(audioproc::Configure::kEchoControlMobileRoutingMode,
                echo_control_mobile_->routing_mode());
  settings->set(audioproc::Configure::kEchoControlMobileComfortNoiseEnabled,
                echo_control_mobile_->is_comfort_noise_enabled());
  settings->set(audioproc::Configure::kGainControlEnabled, gain_control_->is_enabled());
  settings->set(audioproc::Configure::kGainControlMode, gain_control_->mode());
  settings->set_gain_control_config(gain_control_->target_level_dbfs(),
                                    gain_control_->compression_gain_db(),
                                    gain_control_->is_limiter_enabled());
  settings->set(audioproc::Configure::kHighPassFilterEnabled, high_pass_filter_->is_enabled());
  settings->set(audioproc::Configure::kNoiseSuppressionEnabled, noise_suppression_->is_enabled());
  settings->set(audioproc::Configure::kNoiseSuppressionLevel, noise_suppression_->level());
  WriteRecord(configure);
  return kNoError;
}

// Also succeeds when no recording is running, so it can be called without checking first.
int AudioProcessingImpl::StopDebugRecording() {
  CriticalSectionScoped lock(lock_);
  if (debug_file_->Open())
    debug_file_->CloseFile();
  return kNoError;
}

} // namespace webrtc
