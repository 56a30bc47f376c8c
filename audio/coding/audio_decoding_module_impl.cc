/*
 * Guards one channel's WebRtcNetEQ with a single lock: received payloads go in, 10 ms blocks come
 * out at the rate asked for, and the statistics are read from the same object. The remaining
 * setters just record their values under that lock.
 */
#include "audio/coding/audio_decoding_module_impl.h"

#include "media/audio_frame.h"

namespace webrtc {

// Leaves `make_wrapper` at its nullptr default, so the jitter buffer receives an empty maker;
// passing another one means constructing the class directly.
std::unique_ptr<AudioDecodingModule> AudioDecodingModule::Create(int id) {
  return std::make_unique<AudioDecodingModuleImpl>(id);
}

AudioDecodingModuleImpl::AudioDecodingModuleImpl(int id, CodecWrapperMaker make_wrapper)
    : id_(id), lock_(CriticalSectionWrapper::CreateCriticalSection()),
      neteq_(std::make_unique<WebRtcNetEQ>(std::move(make_wrapper))) {}

AudioDecodingModuleImpl::~AudioDecodingModuleImpl() = default;

int32_t AudioDecodingModuleImpl::IncomingPacket(const uint8_t *payload, int length,
                                                const WebRtcRTPHeader &header,
                                                uint32_t arrival_ms) {
  CriticalSectionScoped lock(lock_.get());
  // Only negative lengths stop here; a length of zero is left for the jitter buffer to judge.
  if (length < 0)
    return -1;
  return neteq_->InsertPayload(header, payload, length, arrival_ms);
}

int32_t AudioDecodingModuleImpl::PullAudio10Ms(int desired_rate_hz, AudioFrame &frame,
                                               uint32_t now_ms, int extra_delay_ms, int *delay_ms) {
  CriticalSectionScoped lock(lock_.get());
  int16_t samples[WebRtcNetEQ::kMaxSamplesPer10Ms];
  int count = 0;
  // `frame` is written only after every step has succeeded, so a failed pull leaves it as it was.
  if (neteq_->GetAudio10Ms(samples, &count, now_ms, extra_delay_ms, delay_ms) != 0)
    return -1;
  // The decoder's rate follows from the block size: 160 samples in 10 ms mean 16000 Hz.
  const int rate_hz = count * 100;
  // When no conversion is needed the resampler is bypassed, so the decoded samples reach the frame
  // unchanged.
  if (desired_rate_hz == -1 || desired_rate_hz == rate_hz) {
    frame.UpdateFrame(id_, 0, count, rate_hz, 0, AudioFrame::kVadActive, 1);
    std::copy(samples, samples + count, frame.data_);
    return 0;
  }
  int16_t resampled[WebRtcNetEQ::kMaxSamplesPer10Ms];
  const int out = resampler_.Resample10Msec(samples, rate_hz, resampled, desired_rate_hz, 1);
  if (out < 0 || out > WebRtcNetEQ::kMaxSamplesPer10Ms)
    return -1;
  // The frame carries the converted size and rate, for example 480 samples at 48000 Hz.
  frame.UpdateFrame(id_, 0, out, desired_rate_hz, 0, AudioFrame::kVadActive, 1);
  std::copy(resampled, resampled + out, frame.data_);
  return 0;
}

void AudioDecodingModuleImpl::IncomingReport(const RtcpReceiveReport &) {
  CriticalSectionScoped lock(lock_.get());
  // Reports are counted; their contents are not read.
  ++reports_;
}

int32_t AudioDecodingModuleImpl::SetDecoderOption(int option, int value) {
  CriticalSectionScoped lock(lock_.get());
  decoder_option_ = option;
  decoder_option_value_ = value;
  return 0;
}

void AudioDecodingModuleImpl::SetSending(bool sending) {
  CriticalSectionScoped lock(lock_.get());
  sending_ = sending;
}

int32_t AudioDecodingModuleImpl::GetStatistics(JitterAndLostStatistics &jitter,
                                               AudioConcealmeantStatistics &concealment) {
  CriticalSectionScoped lock(lock_.get());
  neteq_->GetStatistics(jitter, concealment);
  return 0;
}

JitterBufferStatistics AudioDecodingModuleImpl::GetJitterBufferStatistics() {
  CriticalSectionScoped lock(lock_.get());
  return neteq_->GetJitterBufferStatistics();
}

void AudioDecodingModuleImpl::SetPlayoutState(bool playing) {
  CriticalSectionScoped lock(lock_.get());
  playing_ = playing;
}

} // namespace webrtc
