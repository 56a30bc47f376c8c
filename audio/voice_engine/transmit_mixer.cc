/*
 * Turns recorded blocks into encoded frames and lets other threads change the settings in between.
 * One frame_ and one encoded_ are reused for all blocks, and timestamp_ counts samples at the
 * codec's rate across them. The processing lock covers the settings and the block in work, the
 * hook lock the outside callbacks and the observer. Where both are held, the processing lock is
 * taken first. Network feedback comes back through OnReceivedFeedback and steers the same encoder
 * under the processing lock.
 */
#include "audio/voice_engine/transmit_mixer.h"

#include <new>

#include "audio/coding/audio_codec_table.h"
#include "base/thread_call.h"
#include "base/tick_time.h"
#include "media/audio_frame_operations.h"

namespace webrtc {
namespace voe {

namespace {

// Network reports of this mode go to the encoder's loss adaptation; the others only switch
// redundancy.
constexpr int kAdaptationFeedback = 2;
// A fraction lost above this asks for redundancy.
constexpr int32_t kRedundancyLossThreshold = 25;

// The coding module keeps its times in 32 bits.
uint32_t NowMs() { return static_cast<uint32_t>(TickTime::MillisecondTimestamp()); }

} // namespace

// The caller owns the result. On an early return the unique_ptrs release the modules already made.
// Configure runs only on a finished object because it hands out `this` as the feedback receiver.
TransmitMixer *TransmitMixer::Create(talk_base::Thread *worker, talk_base::Thread *network,
                                     MediaModuleFactory &modules) {
  std::unique_ptr<Resampler> resampler = modules.CreateResampler();
  std::unique_ptr<RtpRtcpMgr> send_manager = modules.CreateRtpRtcpMgr(network);
  std::unique_ptr<AudioCodingModule> coding = modules.CreateAudioCodingModule();
  std::unique_ptr<RmsLevelEstimator> rms = modules.CreateRmsLevelEstimator();
  if (!resampler || !send_manager || !coding || !rms)
    return nullptr;
  auto *mixer = new (std::nothrow)
      TransmitMixer(worker, std::move(resampler), modules.CreateRmsLevelEstimator(),
                    std::move(send_manager), std::move(coding), std::move(rms));
  if (mixer != nullptr)
    mixer->Configure();
  return mixer;
}

TransmitMixer::TransmitMixer(talk_base::Thread *worker, std::unique_ptr<Resampler> resampler,
                             std::unique_ptr<RmsLevelEstimator> meter_rms,
                             std::unique_ptr<RtpRtcpMgr> send_manager,
                             std::unique_ptr<AudioCodingModule> coding,
                             std::unique_ptr<RmsLevelEstimator> rms)
    : worker_(worker), resampler_(std::move(resampler)), level_(std::move(meter_rms)),
      processing_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      hook_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      send_manager_(std::move(send_manager)), coding_(std::move(coding)), rms_(std::move(rms)) {}

// Gives the encoder a clean start and the RED payload type from the codec table before a send
// codec is chosen. If several rows were RED, the last one would win.
void TransmitMixer::Configure() {
  send_manager_->RegisterAudioFeedback(this);
  coding_->ResetSender();
  for (int row = 0; row < AudioCodingModule::NumberOfCodecs(); ++row) {
    const CodecDescription &codec = *AudioCodingModule::Codec(row);
    if (IsCodecRED(codec))
      coding_->SetREDPayloadType(static_cast<uint8_t>(codec.pltype));
  }
}

// Queued messages go first, then the empty call waits its turn on the worker behind a handler that
// is still running. Without a worker both steps are skipped. Taking the hook lock waits for a hook
// in progress, but not for the rest of ProcessRecordedData, so recording must have stopped before
// the mixer is deleted.
TransmitMixer::~TransmitMixer() {
  if (worker_ != nullptr) {
    worker_->Clear(this);
    // A handler already running on the worker ends before this one goes.
    if (worker_->started())
      talk_base::SendCall(worker_, this, 0, [] {});
  }
  CriticalSectionScoped lock(hook_lock_.get());
  processed_hook_enabled_ = raw_hook_enabled_ = false;
  processed_hook_ = raw_hook_ = nullptr;
}

void TransmitMixer::OnMessage(talk_base::Message *message) { talk_base::RunCall(message); }

// Returns -1 when the block cannot be converted or encoded. It returns 0 for a block that was
// handled, even if no frame went out because sending is off or the coder needs more input.
int32_t TransmitMixer::ProcessRecordedData(const int16_t *samples, uint32_t samples_per_channel,
                                           uint8_t channels, uint32_t samples_per_sec,
                                           uint32_t total_delay_ms, int32_t clock_drift,
                                           uint32_t mic_level) {
  {
    // This scope ends before the processing lock is taken. Holding the hook lock across it would
    // reverse the order used for the processed hook below and could deadlock.
    CriticalSectionScoped lock(hook_lock_.get());
    if (raw_hook_enabled_ && raw_hook_ != nullptr)
      raw_hook_->Process(-1, kRecordingAllChannelsMixed, const_cast<int16_t *>(samples),
                         static_cast<int>(samples_per_channel), static_cast<int>(samples_per_sec),
                         channels == 2);
  }
  CriticalSectionScoped lock(processing_lock_.get());
  // A block that gain control does not see proposes no new level: the device's stays.
  capture_level_ = mic_level;
  codec_rate_ = coding_->SendSampleRate();
  if (GenerateAudioFrame(samples, samples_per_channel, channels, samples_per_sec, codec_rate_) != 0)
    return -1;
  if (frame_.samples_per_channel_ == 0)
    return -1;
  // Near-end processing runs ahead of mute, so echo and gain control keep following the real
  // signal while the meter, the hook and the encoder get silence.
  ProcessAudio(total_delay_ms, clock_drift, mic_level);
  if (mute_)
    AudioFrameOperations::Mute(frame_);
  // The meter reads the frame before the processed hook. The hook gets the frame's own buffer, so
  // its changes miss this meter but do reach rms_ and the encoder.
  level_.ComputeLevel(frame_);
  {
    CriticalSectionScoped hooks(hook_lock_.get());
    if (processed_hook_enabled_ && processed_hook_ != nullptr)
      processed_hook_->Process(-1, kRecordingAllChannelsMixed, frame_.data_,
                               frame_.samples_per_channel_, frame_.sample_rate_hz_,
                               frame_.num_channels_ == 2);
  }
  // The timestamp of a block is that of its first sample, and it advances even while not sending,
  // so a pause shows up as a gap in media time. With 160 samples per block, two unsent blocks take
  // 0 and 160 and the third goes out with 320. The unsigned sum wraps around at 32 bits.
  const uint32_t timestamp = timestamp_;
  timestamp_ += static_cast<uint32_t>(frame_.samples_per_channel_);
  if (!sending_)
    return 0;

  // Blocks the coder merely collects are fed to the estimator too; the level is read only once a
  // frame is ready.
  rms_->Process(frame_);
  const int32_t size = coding_->EncodeAudioBlock(frame_, timestamp, encoded_);
  if (size < 0)
    return -1;
  // Nothing to send yet, or a frame the coder only keeps (the first one of redundancy).
  if (size == 0 || encoded_.payload_length == 0)
    return 0;
  const int audio_level = rms_->RMS();
  // The send manager posts to the RTP thread; no engine lock is held over that hand-over.
  processing_lock_->Leave();
  // While the lock is open a setter may run. The level is already in a local, and encoded_ is
  // written only by this method.
  send_manager_->SendOutgoingData(encoded_, audio_level);
  // The lock must be taken again because the scoped lock leaves it once more on return.
  processing_lock_->Enter();
  return 0;
}

// Fills frame_ with the block at the codec's rate but with the capture's channel count. Anything
// but one or two channels, or a codec rate of zero or less, is refused before the resampler is
// touched.
int TransmitMixer::GenerateAudioFrame(const int16_t *samples, uint32_t samples_per_channel,
                                      uint8_t channels, uint32_t samples_per_sec, int codec_rate) {
  if (channels < 1 || channels > 2 || codec_rate <= 0)
    return -1;
  const ResamplerType type = channels == 2 ? kResamplerSynchronousStereo : kResamplerSynchronous;
  int out_length = 0;
  // The resampler is set to the current rates and channel layout before it gets data. Lengths here
  // count the samples of all channels: 480 stereo samples per channel go in as 960.
  if (resampler_->ResetIfNeeded(static_cast<int>(samples_per_sec), codec_rate, type) != 0 ||
      resampler_->Push(samples, static_cast<int>(samples_per_channel * channels), frame_.data_,
                       AudioFrame::kMaxDataSizeSamples, out_length) != 0)
    return -1;
  frame_.sample_rate_hz_ = codec_rate;
  // frame_ is reused, so a voice decision left from the previous block is cleared.
  frame_.vad_activity_ = AudioFrame::kVadUnknown;
  // From 48000 to 16000 Hz in stereo, 960 samples become 320, which is 160 per channel.
  frame_.samples_per_channel_ = out_length / channels;
  frame_.num_channels_ = channels;
  return 0;
}

// Without a near-end module the frame stays as converted and capture_level_ keeps the device's
// value.
void TransmitMixer::ProcessAudio(uint32_t delay_ms, int32_t clock_drift, uint32_t mic_level) {
  if (near_end_ == nullptr)
    return;
  AudioProcessing &ap = *near_end_;
  // Channel count and rate are set only when they differ from the frame's. The output channel
  // count is passed back unchanged, since SetSendCodec decides it.
  if (ap.num_input_channels() != frame_.num_channels_)
    ap.set_num_channels(frame_.num_channels_, ap.num_output_channels());
  if (ap.sample_rate_hz() != frame_.sample_rate_hz_)
    ap.set_sample_rate_hz(frame_.sample_rate_hz_);
  // Delay, microphone level and drift belong to this one block and must be set before
  // ProcessCaptureFrame. The proposed level can be read only after it: a device level of 120 may
  // go in and 99 come out.
  ap.set_stream_delay_ms(static_cast<int16_t>(delay_ms));
  ap.gain_control()->set_stream_analog_level(static_cast<int16_t>(mic_level));
  if (ap.echo_cancellation()->is_enabled())
    ap.echo_cancellation()->set_stream_drift_samples(clock_drift);
  ap.ProcessCaptureFrame(&frame_);
  capture_level_ = static_cast<uint32_t>(ap.gain_control()->stream_analog_level());
}

uint32_t TransmitMixer::CaptureLevel() const {
  CriticalSectionScoped lock(processing_lock_.get());
  return capture_level_;
}

// The module is not owned and must outlive its use here; null turns near-end processing off.
// Because of the lock, no block is still using the previous module once this returns.
int32_t TransmitMixer::SetAudioProcessingModule(AudioProcessing *near_end) {
  CriticalSectionScoped lock(processing_lock_.get());
  near_end_ = near_end;
  return 0;
}

// A refused codec returns before low-rate mode and the near-end module are touched.
int32_t TransmitMixer::SetSendCodec(const CodecDescription &codec, bool low_rate) {
  CriticalSectionScoped lock(processing_lock_.get());
  if (coding_->SetSendCodec(codec) != 0)
    return -1;
  if (coding_->SetLowRateMode(low_rate, NowMs()) != 0)
    return -1;
  if (near_end_ == nullptr)
    return 0;
  // Only the output side follows the codec; the input side follows the capture in ProcessAudio.
  return near_end_->set_num_channels(near_end_->num_input_channels(), codec.channels) == 0 ? 0 : -1;
}

void TransmitMixer::SetMute(bool mute) {
  CriticalSectionScoped lock(processing_lock_.get());
  mute_ = mute;
}

bool TransmitMixer::Mute() const {
  CriticalSectionScoped lock(processing_lock_.get());
  return mute_;
}

// The flag gates only metering for RTP, encoding and hand-over. Conversion, near-end processing,
// hooks and the input meter run regardless.
void TransmitMixer::StartSend() {
  CriticalSectionScoped lock(processing_lock_.get());
  sending_ = true;
}

void TransmitMixer::StopSend() {
  CriticalSectionScoped lock(processing_lock_.get());
  sending_ = false;
}

void TransmitMixer::SetParticipantCount(int count) {
  CriticalSectionScoped lock(processing_lock_.get());
  // The digital stage is on for zero or one participant and off from two. The count is not stored,
  // so it has no effect when no near-end module is set.
  if (near_end_ != nullptr)
    near_end_->gain_control()->enable_digital_stage(count < 2);
}

RtpRtcp *TransmitMixer::CreateRtpRtcp(int channel_id) {
  return send_manager_->CreateRtpRtcp(channel_id);
}

void TransmitMixer::DestroyRtpRtcp(int channel_id) { send_manager_->DestroyRtpRtcp(channel_id); }

// A second hook of the same type replaces the first, and other types are ignored.
void TransmitMixer::RegisterExternalMediaProcessing(int type, VoEMediaProcess *process) {
  CriticalSectionScoped lock(hook_lock_.get());
  if (type == kRecordingAllChannelsMixed) {
    processed_hook_ = process;
    processed_hook_enabled_ = true;
  } else if (type == kRecordingPreprocessing) {
    raw_hook_ = process;
    raw_hook_enabled_ = true;
  }
}

// Hooks run under this lock, so once this returns the removed hook is neither running nor called
// again.
void TransmitMixer::DeRegisterExternalMediaProcessing(int type) {
  CriticalSectionScoped lock(hook_lock_.get());
  if (type == kRecordingAllChannelsMixed) {
    processed_hook_ = nullptr;
    processed_hook_enabled_ = false;
  } else if (type == kRecordingPreprocessing) {
    raw_hook_ = nullptr;
    raw_hook_enabled_ = false;
  }
}

// Holds one observer at a time; another is refused with -1 until the first is deregistered.
int TransmitMixer::RegisterVoiceEngineObserver(VoiceEngineObserver *observer) {
  CriticalSectionScoped lock(hook_lock_.get());
  if (observer_ != nullptr)
    return -1;
  observer_ = observer;
  return 0;
}

void TransmitMixer::DeRegisterVoiceEngineObserver() {
  CriticalSectionScoped lock(hook_lock_.get());
  observer_ = nullptr;
}

int32_t TransmitMixer::SetCodingModuleSwitch(bool value) {
  return coding_->SetLossDrivenMode(value);
}

// Kind 2 passes both values on as a loss report. For other kinds the first value alone switches
// redundancy on or off with each report: 26 turns it on, 25 turns it off.
void TransmitMixer::OnReceivedFeedback(int32_t a, int32_t b, int kind, int64_t now_ms) {
  CriticalSectionScoped lock(processing_lock_.get());
  if (kind == kAdaptationFeedback)
    coding_->OnLossReport(static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                          static_cast<uint32_t>(now_ms));
  else
    coding_->SetRedundancy(a > kRedundancyLossThreshold, static_cast<uint32_t>(now_ms));
}

} // namespace voe
} // namespace webrtc
