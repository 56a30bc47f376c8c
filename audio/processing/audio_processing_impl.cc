#include "audio/processing/audio_processing_impl.h"

#include <cstring>

#include "audio/processing/audio_buffer.h"
#include "audio/processing/audio_effect_impl.h"
#include "audio/processing/high_pass_filter_impl.h"
#include "audio/processing/resampler.h"
#include "base/critical_section_wrapper.h"
#include "base/file_wrapper.h"
#include "media/audio_frame.h"
#include "media/audio_frame_operations.h"

namespace webrtc {
namespace {

constexpr int kMaxStreamDelayMs = 500;

uint32_t FrameBytes(const AudioFrame &frame) {
  return static_cast<uint32_t>(frame.samples_per_channel_ * frame.num_channels_ * 2);
}

} // namespace

std::unique_ptr<AudioProcessing> AudioProcessing::Create(int /*id*/) {
  std::unique_ptr<Resampler> resampler = Resampler::Create();
  if (!resampler)
    return nullptr;
  auto module = std::make_unique<AudioProcessingImpl>(std::move(resampler));
  if (module->Initialize() != kNoError)
    return nullptr;
  return module;
}

AudioProcessingImpl::AudioProcessingImpl(std::unique_ptr<Resampler> far_end_resampler)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()),
      debug_file_(FileWrapper::Create()), far_end_resampler_(std::move(far_end_resampler)) {
  debug_writer_ = std::make_unique<DebugRecordWriter>(debug_file_.get());
  high_pass_filter_ = std::make_unique<HighPassFilterImpl>(this);
  audio_effect_ = std::make_unique<AudioEffectImpl>(lock_);
  components_ = {high_pass_filter_.get(), audio_effect_.get()};
}

AudioProcessingImpl::~AudioProcessingImpl() {
  {
    CriticalSectionScoped lock(lock_);
    for (ProcessingComponent *component : components_)
      component->Destroy();
    components_.clear();
    high_pass_filter_.reset();
    audio_effect_.reset();
    capture_audio_.reset();
    if (debug_file_->Open())
      debug_file_->CloseFile();
  }
  delete lock_;
}

HighPassFilter *AudioProcessingImpl::high_pass_filter() const { return high_pass_filter_.get(); }

AudioEffect *AudioProcessingImpl::voice_effect() const { return audio_effect_.get(); }

int AudioProcessingImpl::Initialize() {
  CriticalSectionScoped lock(lock_);
  return InitializeLocked();
}

int AudioProcessingImpl::InitializeLocked() {
  was_stream_delay_set_ = false;
  for (ProcessingComponent *component : components_) {
    const int error = component->Initialize();
    if (error != kNoError)
      return error;
  }
  if (debug_recording()) {
    const int error = WriteInitRecord();
    if (error != kNoError)
      return error;
  }
  capture_audio_ = std::make_unique<AudioBuffer>(num_input_channels_, sample_rate_hz_ / 100);
  return kNoError;
}

int AudioProcessingImpl::set_sample_rate_hz(int rate) {
  CriticalSectionScoped lock(lock_);
  if (rate != 8000 && rate != 16000 && rate != 32000)
    return kBadParameterError;
  sample_rate_hz_ = rate;
  split_sample_rate_hz_ = rate == 32000 ? 16000 : rate;
  return InitializeLocked();
}

int AudioProcessingImpl::set_num_channels(int input_channels, int output_channels) {
  CriticalSectionScoped lock(lock_);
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

int AudioProcessingImpl::set_stream_delay_ms(int delay_ms) {
  was_stream_delay_set_ = true;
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
  delay_offset_ms_ = offset_ms;
  return kNoError;
}

bool AudioProcessingImpl::ProcessesData() const {
  for (ProcessingComponent *component : components_)
    if (component->is_component_enabled())
      return true;
  return false;
}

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
  if (debug_recording()) {
    stream_record.set_type(audioproc::DebugRecord::kStream);
    stream = static_cast<audioproc::Stream *>(stream_record.message());
    stream->set_input_data(frame->data_, FrameBytes(*frame));
    stream->delay_ms = stream_delay_ms_;
  }

  const int input_channels = frame->num_channels_;
  AudioBuffer *audio = capture_audio_.get();
  audio->DeinterleaveFrom(frame);
  if (num_output_channels_ < num_input_channels_) {
    audio->Mix();
    frame->num_channels_ = num_output_channels_;
  }
  const bool data_processed = ProcessesData();

  // Only the high-pass filter works on the low band here, and no band split is offered: a
  // 32 kHz block it would filter is refused before anything is changed.
  int error = kNoError;
  if (audio->is_split() && high_pass_filter_->is_enabled())
    error = kUnsupportedFunctionError;
  if (error == kNoError)
    error = high_pass_filter_->ProcessCaptureAudio(audio);
  if (error == kNoError) {
    audio_effect_->set_sample_rate(sample_rate_hz_);
    error = audio_effect_->ProcessCaptureAudio(audio->data(0), audio->samples_per_channel());
  }
  if (error != kNoError) {
    // The samples of a stereo frame were not written back: it keeps its channel count.
    frame->num_channels_ = input_channels;
    return error;
  }

  audio->InterleaveTo(frame, data_processed || num_output_channels_ != input_channels);

  if (stream != nullptr) {
    stream->set_output_data(frame->data_, FrameBytes(*frame));
    error = WriteRecord(stream_record);
    if (error != kNoError)
      return error;
  }
  was_stream_delay_set_ = false;
  return kNoError;
}

int AudioProcessingImpl::AnalyzeFarEndFrame(AudioFrame *frame) {
  CriticalSectionScoped lock(lock_);
  if (frame == nullptr)
    return kNullPointerError;
  const int channels = frame->num_channels_;
  if (channels != 1 && channels != 2)
    return kBadNumberChannelsError;
  AudioFrame far_end;
  far_end.num_channels_ = channels;
  far_end.samples_per_channel_ = 0;
  far_end.sample_rate_hz_ = sample_rate_hz_;
  const int input_samples = frame->samples_per_channel_ * channels;
  const int type = channels == 1 ? kResamplerSynchronous : kResamplerSynchronousStereo;
  int output_samples = 0;
  if (input_samples > 0 && input_samples <= AudioFrame::kMaxDataSizeSamples &&
      far_end_resampler_->ResetIfNeeded(frame->sample_rate_hz_, sample_rate_hz_, type) == 0 &&
      far_end_resampler_->Push(frame->data_, input_samples, far_end.data_,
                               AudioFrame::kMaxDataSizeSamples, output_samples) == 0) {
    far_end.samples_per_channel_ = output_samples / channels;
  }
  if (far_end.num_channels_ == 2 && num_reverse_channels_ == 1)
    AudioFrameOperations::StereoToMono(far_end);
  if (far_end.num_channels_ != num_reverse_channels_)
    return kBadNumberChannelsError;
  if (far_end.samples_per_channel_ != sample_rate_hz_ / 100)
    return kBadDataLengthError;

  if (debug_recording()) {
    audioproc::DebugRecord record;
    record.set_type(audioproc::DebugRecord::kReverseStream);
    static_cast<audioproc::ReverseStream *>(record.message())
        ->set_data(far_end.data_, FrameBytes(far_end));
    const int error = WriteRecord(record);
    if (error != kNoError)
      return error;
  }
  // None of the components offered here learns from the far end.
  return kNoError;
}

bool AudioProcessingImpl::debug_recording() const { return debug_file_->Open(); }

int AudioProcessingImpl::WriteRecord(const audioproc::DebugRecord &record) const {
  return debug_writer_->Write(record);
}

void AudioProcessingImpl::WriteConfigureField(audioproc::Configure::Field field,
                                              int value) const {
  if (!debug_recording())
    return;
  audioproc::DebugRecord record;
  record.set_type(audioproc::DebugRecord::kConfigure);
  static_cast<audioproc::Configure *>(record.message())->set(field, value);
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
  return WriteRecord(record);
}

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
  audioproc::DebugRecord configure;
  configure.set_type(audioproc::DebugRecord::kConfigure);
  static_cast<audioproc::Configure *>(configure.message())
      ->set(audioproc::Configure::kHighPassFilterEnabled, high_pass_filter_->is_enabled());
  WriteRecord(configure);
  return kNoError;
}

int AudioProcessingImpl::StopDebugRecording() {
  CriticalSectionScoped lock(lock_);
  if (debug_file_->Open())
    debug_file_->CloseFile();
  return kNoError;
}

} // namespace webrtc
