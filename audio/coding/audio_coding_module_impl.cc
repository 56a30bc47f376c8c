/*
 * Brings each 10 ms frame to the send codec's channels and rate, feeds it to the wrapper of the
 * current row and hands out a packet once one is complete, alone or with a copy of the previous
 * one. The public calls take one lock, and Process and the rate helpers rely on their caller
 * holding it. A wrapper is made when its row is first chosen and then kept for reuse. Loss reports
 * and mode changes steer redundancy and, for opus-uwb alone, the bit rate.
 */
#include "audio/coding/audio_coding_module_impl.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "audio/coding/make_codec_wrapper.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace {

constexpr int32_t kFullRate = 32000;
constexpr int32_t kReducedRate = 16000;
constexpr int32_t kRateStep = 4000;
// Going from the reduced to the full rate takes four steps of 4000, each more than this time after
// the last.
constexpr uint32_t kRateStepIntervalMs = 5000;
constexpr int kSecondFragment = 1;

// The length limit matters for a name that fills its array without a terminator.
bool Named(const CodecDescription &codec, const char *name) {
  return strncasecmp(codec.plname, name, sizeof(codec.plname)) == 0;
}

bool SupportedInputRate(int rate) {
  return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

int RedRowPayloadType() {
  for (int row = 0; row < kAudioCodecRowCount; ++row) {
    if (IsCodecRED(CodecRow(row)->codec))
      return CodecRow(row)->codec.pltype;
  }
  return 255;
}

} // namespace

AudioCodingModuleImpl::AudioCodingModuleImpl()
    : lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  send_codec_.pltype = -1;
  std::strncpy(send_codec_.plname, "noCodecRegistered", sizeof(send_codec_.plname) - 1);
  red_payload_type_ = static_cast<uint8_t>(RedRowPayloadType());
  // The two fragment entries must exist before ResetRedState writes to them.
  fragmentation_.VerifyAndAllocateFragmentationHeader(2);
  ResetRedState();
}

AudioCodingModuleImpl::~AudioCodingModuleImpl() {
  for (auto &wrapper : wrappers_) {
    if (wrapper)
      wrapper->ReleaseEncoder();
  }
}

// The table always has two fragments: the new packet at offset 0 and the older copy at
// kRedBufferBytes. The zero lengths say that nothing is stored yet.
void AudioCodingModuleImpl::ResetRedState() {
  std::memset(red_buffer_, 0, sizeof(red_buffer_));
  fragmentation_.fragment_count = 2;
  for (int i = 0; i < 2; ++i) {
    fragmentation_.offsets[i] = i == 0 ? 0 : kRedBufferBytes;
    fragmentation_.lengths[i] = 0;
    fragmentation_.time_diffs[i] = 0;
    fragmentation_.payload_types[i] = 0;
  }
}

int32_t AudioCodingModuleImpl::ResetSender() {
  CriticalSectionScoped lock(lock_.get());
  send_codec_registered_ = false;
  current_row_ = -1;
  send_codec_.plname[0] = '\0';
  // Only the encoders are released; the wrappers stay, and SetSendCodec can set them up again.
  for (auto &wrapper : wrappers_) {
    if (wrapper)
      wrapper->ReleaseEncoder();
  }
  restart_redundancy_ = true;
  if (red_enabled_)
    ResetRedState();
  return 0;
}

int32_t AudioCodingModuleImpl::SetREDPayloadType(uint8_t payload_type) {
  CriticalSectionScoped lock(lock_.get());
  red_payload_type_ = payload_type;
  return 0;
}

int32_t AudioCodingModuleImpl::SetSendCodec(const CodecDescription &codec) {
  if (codec.channels != 1 && codec.channels != 2)
    return -1;
  const int row = CodecNumber(codec);
  CriticalSectionScoped lock(lock_.get());
  if (row < 0)
    return -1;
  // These rows are valid in the table but cannot be the main send codec.
  if (Named(codec, "telephone-event") || IsCodecRED(codec) || IsCodecCN(codec) ||
      codec.channels > CodecChannelSupport(row))
    return -1;
  // For the row already in use only what changed is applied, so a new payload type alone does not
  // set the encoder up again.
  if (send_codec_registered_ && row == current_row_) {
    ACMGenericCodec &wrapper = *wrappers_[row];
    if (codec.pltype != send_codec_.pltype && !IsValidPayloadType(codec.pltype))
      return -1;
    if (codec.plfreq != send_codec_.plfreq)
      restart_redundancy_ = true;
    if (codec.channels != send_codec_.channels || codec.pacsize != send_codec_.pacsize ||
        codec.plfreq != send_codec_.plfreq) {
      if (wrapper.SetupEncoder(codec) < 0)
        return -1;
      send_codec_.plfreq = codec.plfreq;
      send_codec_.pacsize = codec.pacsize;
      send_codec_.channels = codec.channels;
    }
    send_codec_.pltype = codec.pltype;
    if (codec.rate != send_codec_.rate) {
      if (wrapper.SetRate(codec.rate) != 0)
        return -1;
      send_codec_.rate = codec.rate;
    }
    last_payload_type_ = static_cast<uint8_t>(codec.pltype);
    return 0;
  }
  if (!wrappers_[row]) {
    wrappers_[row] = MakeCodecWrapper(codec, -1);
    if (!wrappers_[row])
      return -1;
  }
  // A failed setup returns before any member changes, so the earlier codec stays the current one.
  if (wrappers_[row]->SetupEncoder(codec) < 0)
    return -1;
  // The stored packet came from the earlier codec and must not travel as the redundant copy of the
  // new one.
  if (send_codec_registered_)
    restart_redundancy_ = true;
  current_row_ = row;
  send_codec_registered_ = true;
  send_codec_ = codec;
  last_payload_type_ = static_cast<uint8_t>(codec.pltype);
  return 0;
}

int32_t AudioCodingModuleImpl::SendSampleRate() const {
  CriticalSectionScoped lock(lock_.get());
  return send_codec_registered_ ? send_codec_.plfreq : -1;
}

// The steps must keep this order: channels first, so that the resampler works on the codec's
// channel count, then the rate, then the timestamp on the codec's clock.
int32_t AudioCodingModuleImpl::EncodeAudioBlock(const AudioFrame &frame, uint32_t timestamp,
                                                EncodedAudioFrame &encoded) {
  CriticalSectionScoped lock(lock_.get());
  const int rate = frame.sample_rate_hz_;
  const int channels = frame.num_channels_;
  if (!send_codec_registered_ || current_row_ < 0 || !wrappers_[current_row_] ||
      !SupportedInputRate(rate) || frame.samples_per_channel_ != rate / 100 ||
      (channels != 1 && channels != 2))
    return -1;
  const int samples = rate / 100;
  const int codec_channels = send_codec_.channels;
  const int16_t *in = frame.data_;
  if (channels == codec_channels) {
    std::copy(in, in + samples * channels, converted_);
  } else if (channels == 1) {
    for (int i = 0; i < samples; ++i)
      converted_[2 * i] = converted_[2 * i + 1] = in[i];
  } else {
    // The sum is an int and cannot overflow. The shift rounds down: 3 and 4 give 3, -3 and 0 give
    // -2.
    for (int i = 0; i < samples; ++i)
      converted_[i] = static_cast<int16_t>((in[2 * i] + in[2 * i + 1]) >> 1);
  }
  const int codec_rate = send_codec_.plfreq;
  const int16_t *block = converted_;
  uint32_t block_timestamp = timestamp;
  if (rate != codec_rate) {
    if (resampler_.Resample10Msec(converted_, rate, resampled_, codec_rate, codec_channels) !=
        codec_rate / 100)
      return -1;
    block = resampled_;
    // Unsigned subtraction gives the right distance even when the timestamp wraps past zero.
    const uint32_t elapsed = timestamp - last_input_timestamp_;
    // The product is made in 64 bits because it can exceed 32. For 480 samples at 48 kHz and a 16
    // kHz codec the step is 480 * 16000 / 48000 = 160.
    block_timestamp = last_output_timestamp_ +
                      static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * codec_rate / rate);
  }
  const int16_t added = wrappers_[current_row_]->Add10MsBlock(
      block_timestamp, block, static_cast<uint16_t>(codec_rate / 100),
      static_cast<uint8_t>(codec_channels));
  // Both are kept for frames that needed no resampling as well, so a later change of input rate
  // goes on from the last output position.
  last_input_timestamp_ = timestamp;
  last_output_timestamp_ = block_timestamp;
  if (added != 0)
    return added;
  return Process(encoded);
}

// A negative result from the wrapper is a failure, 0 means that more audio is needed, and in both
// cases the payload is left empty.
int32_t AudioCodingModuleImpl::Process(EncodedAudioFrame &encoded) {
  encoded.frame_type = kAudioFrameSpeech;
  encoded.payload_length = 0;
  encoded.fragmentation = nullptr;
  if (!send_codec_registered_ || current_row_ < 0 || !wrappers_[current_row_])
    return -1;
  // The wrapper writes straight into this buffer, so it gets its full size first and is cut to
  // length afterwards.
  encoded.payload.resize(kMaxPayloadBytes);
  int16_t length = 0;
  uint32_t timestamp = 0;
  int32_t encoding_type = 0;
  const int16_t result = wrappers_[current_row_]->EncodePacket(encoded.payload.data(), &length,
                                                               &timestamp, &encoding_type);
  if (result < 0) {
    encoded.payload.clear();
    return -1;
  }
  if (result == 0) {
    encoded.payload.clear();
    return 0;
  }
  const bool speech = encoding_type == 1;
  const uint8_t payload_type =
      speech ? static_cast<uint8_t>(send_codec_.pltype) : last_payload_type_;
  last_payload_type_ = payload_type;
  if (!red_enabled_ || !speech) {
    if (!speech)
      length = 0;
    encoded.frame_type = speech ? kAudioFrameSpeech : kFrameEmpty;
    encoded.payload_type = payload_type;
    encoded.timestamp = timestamp;
    encoded.payload.resize(static_cast<size_t>(length));
    encoded.payload_length = static_cast<uint16_t>(length);
    // The next redundant packet then carries an empty second block instead of audio from before
    // this one.
    previous_length_ = 0;
    return length;
  }
  if (restart_redundancy_) {
    ResetRedState();
    restart_redundancy_ = false;
    fragmentation_.lengths[0] = static_cast<uint32_t>(length);
    fragmentation_.payload_types[0] = payload_type;
    previous_timestamp_ = timestamp;
    std::memcpy(red_buffer_, encoded.payload.data(), static_cast<size_t>(length));
    previous_length_ = length;
    // Only remembered: nothing goes out for the first frame.
    encoded.payload.clear();
    // payload_length is still 0 here although the result is positive, so a caller must check both
    // before sending.
    return length;
  }
  // The second entry has to be filled from the older packet's values before the first entry is
  // overwritten below.
  fragmentation_.lengths[kSecondFragment] = static_cast<uint32_t>(previous_length_);
  fragmentation_.payload_types[kSecondFragment] = fragmentation_.payload_types[0];
  fragmentation_.time_diffs[kSecondFragment] =
      static_cast<uint16_t>(timestamp - previous_timestamp_);
  // The older packet must leave red_buffer_ before the new one is stored there for the next call.
  std::memcpy(encoded.payload.data() + kRedBufferBytes, red_buffer_,
              static_cast<size_t>(previous_length_));
  fragmentation_.lengths[0] = static_cast<uint32_t>(length);
  fragmentation_.payload_types[0] = payload_type;
  previous_timestamp_ = timestamp;
  std::memcpy(red_buffer_, encoded.payload.data(), static_cast<size_t>(length));
  // The total counts the audio bytes without the gap between the blocks. With 100 new and 80 older
  // bytes it is 180, while the vector is kRedBufferBytes + 80 long.
  const int32_t total = length + previous_length_;
  encoded.payload.resize(static_cast<size_t>(kRedBufferBytes + previous_length_));
  previous_length_ = length;
  encoded.frame_type = kAudioFrameSpeech;
  encoded.payload_type = red_payload_type_;
  encoded.timestamp = timestamp;
  encoded.payload_length = static_cast<uint16_t>(total);
  encoded.fragmentation = &fragmentation_;
  return total;
}

bool AudioCodingModuleImpl::UltraWidebandOpusCurrent() const {
  return send_codec_registered_ && current_row_ == kOpusUwbRow && wrappers_[current_row_];
}

// The target is remembered for any codec but reaches the encoder only while opus-uwb is the
// current row.
void AudioCodingModuleImpl::SetTargetRate(int32_t rate) {
  target_rate_ = rate;
  if (UltraWidebandOpusCurrent())
    wrappers_[current_row_]->SetRate(rate);
}

void AudioCodingModuleImpl::RaiseTargetRate(uint32_t now_ms) {
  // The unsigned difference stays right when the caller's clock wraps.
  if (target_rate_ < kFullRate && now_ms - last_rate_step_ms_ > kRateStepIntervalMs) {
    SetTargetRate(std::min(target_rate_ + kRateStep, kFullRate));
    last_rate_step_ms_ = now_ms;
  }
}

void AudioCodingModuleImpl::ToggleRedundancy(bool enable) {
  if (enable != red_enabled_) {
    red_enabled_ = enable;
    restart_redundancy_ = true;
  }
}

// Low rate mode refuses to turn redundancy on but lets it be turned off. A real change drops
// opus-uwb to the reduced rate and starts the wait for the next step; repeated calls with `enable`
// false then raise the rate step by step.
void AudioCodingModuleImpl::SetRedundancyLocked(bool enable, uint32_t now_ms) {
  if (low_rate_mode_ && enable)
    return;
  if (enable != red_enabled_) {
    ToggleRedundancy(enable);
    if (UltraWidebandOpusCurrent()) {
      SetTargetRate(kReducedRate);
      last_rate_step_ms_ = now_ms;
    }
  } else if (!low_rate_mode_ && !enable && UltraWidebandOpusCurrent()) {
    RaiseTargetRate(now_ms);
  }
}

int32_t AudioCodingModuleImpl::SetRedundancy(bool enable, uint32_t now_ms) {
  CriticalSectionScoped lock(lock_.get());
  SetRedundancyLocked(enable, now_ms);
  return 0;
}

int32_t AudioCodingModuleImpl::OnLossReport(uint32_t fraction_lost, uint32_t /*packet_spacing_ms*/,
                                            uint32_t now_ms) {
  CriticalSectionScoped lock(lock_.get());
  if (low_rate_mode_ || !UltraWidebandOpusCurrent())
    return 0;
  // The mean of the old value and the new report, cut to a whole number. From 0 a report of 6
  // gives 3, which turns redundancy on; a following report of 0 gives 1, which turns it off.
  smoothed_loss_ = static_cast<uint32_t>(0.5 * smoothed_loss_ + 0.5 * fraction_lost);
  ToggleRedundancy(smoothed_loss_ > 2);
  // Loss driven mode jumps between the two rates. Otherwise the rate falls at once but climbs only
  // in timed steps.
  if (loss_driven_mode_)
    SetTargetRate(smoothed_loss_ < 3 ? kFullRate : kReducedRate);
  else if (smoothed_loss_ < 3)
    RaiseTargetRate(now_ms);
  else
    SetTargetRate(kReducedRate);
  return 0;
}

int32_t AudioCodingModuleImpl::SetLowRateMode(bool on, uint32_t now_ms) {
  CriticalSectionScoped lock(lock_.get());
  if (on == low_rate_mode_)
    return 0;
  low_rate_mode_ = on;
  // Leaving the mode does not turn redundancy back on; that takes a later loss report or
  // SetRedundancy call.
  if (on && red_enabled_)
    SetRedundancyLocked(false, now_ms);
  if (UltraWidebandOpusCurrent())
    SetTargetRate(on ? kReducedRate : kFullRate);
  return 0;
}

int32_t AudioCodingModuleImpl::SetLossDrivenMode(bool on) {
  CriticalSectionScoped lock(lock_.get());
  if (on == loss_driven_mode_)
    return 0;
  loss_driven_mode_ = on;
  last_rate_step_ms_ = 0;
  target_rate_ = kFullRate;
  // Loss seen in the earlier mode is forgotten, so the next report is averaged with 0.
  smoothed_loss_ = 0;
  if (red_enabled_) {
    red_enabled_ = false;
    restart_redundancy_ = true;
  }
  return 0;
}

} // namespace webrtc
