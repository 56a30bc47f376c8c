/*
 * Turns received packets into 10 ms blocks of audio. InsertPayload splits redundant payloads and
 * stores the blocks in the core; GetAudio10Ms takes packets out again, decodes or conceals, and
 * runs the result through the time stretcher until a block is ready. Both halves meet in
 * `output_`: its first `held_samples_` samples are finished audio, and new audio is written right
 * behind them before it is counted. `current_` points at the decoder entry in use and stays null
 * until a first decoder has been set up, which Conceal relies on.
 */
#include "audio/coding/webrtc_neteq.h"

#include <algorithm>
#include <cstring>

#include "audio/coding/audio_codec_table.h"
#include "audio/coding/make_codec_wrapper.h"
#include "audio/coding/red_payload.h"

namespace webrtc {
namespace {

// Rows whose RTP clock or payload framing differ from their sampling rate's.
constexpr int kG729FrameBytes = 10;
constexpr int kOpusRtpClockHz = 48000;

// The buffer's own floor, which the caller's extra delay raises (not adds to), its ceiling and
// its safety margin.
constexpr int kBaseDelayMs = 100;
constexpr int kMaxDelayMs = 2000;
constexpr int kMarginMs = 20;
// Before any decoder exists, 10 ms of silence at this rate.
constexpr int kSilenceSamples = 160;
// A pull that keeps getting packets whose audio the stretcher holds back ends by concealing.
constexpr int kMaxRoundsPerPull = 64;

// Timestamps advance at this clock, not at the sampling rate: G.722 samples at 16000 Hz but counts
// at 8000, and Opus counts at 48000 whatever rate it is decoded at.
int RtpClockOfRow(int row, int sampling_rate_hz) {
  if (row == kG722Row || row == kG722StereoRow)
    return sampling_rate_hz / 2;
  if (row == kOpusUwbRow)
    return kOpusRtpClockHz;
  return sampling_rate_hz;
}

// The result is an instruction to FrameSplitBytes: positive for a fixed chunk size, 0 for the
// whole payload at once, negative for a size to be found from the payload's length.
int SplitOfRow(int row) {
  if (row == kIlbcRow)
    return -1;
  return row == kG729Row ? kG729FrameBytes : 0;
}

// Expand has no counterpart here because the playout mode never asks for it; Conceal picks it when
// there is no audio.
TimeStretchMode StretchModeOf(neteq::PlayoutMode mode) {
  switch (mode) {
  case neteq::PlayoutMode::kSlowDown:
    return TimeStretchMode::kSlowDown;
  case neteq::PlayoutMode::kAccelerate:
    return TimeStretchMode::kAccelerate;
  case neteq::PlayoutMode::kAccelerateFast:
    return TimeStretchMode::kAccelerateFast;
  case neteq::PlayoutMode::kNormal:
    break;
  }
  return TimeStretchMode::kNormal;
}

} // namespace

int FrameSplitBytes(int split, int length) {
  if (split > 0)
    return split;
  if (split == 0)
    return length;
  // An iLBC frame is 38 bytes for 20 ms or 50 bytes for 30 ms, with up to 12 taken per payload. No
  // length fits both, as the smallest common multiple, 950, is beyond either limit: 76 gives 38,
  // 100 gives 50 and 60 gives -1.
  if (length >= 38 && length <= 456 && length % 38 == 0)
    return 38;
  if (length >= 50 && length <= 600 && length % 50 == 0)
    return 50;
  return -1;
}

WebRtcNetEQ::WebRtcNetEQ(CodecWrapperMaker make_wrapper)
    : make_wrapper_(make_wrapper ? std::move(make_wrapper) : CodecWrapperMaker(MakeCodecWrapper)),
      core_(NetEqCore_Create(kStoreBytes)) {
  jitter_stats_.Reset(kJitterWindow);
  RegisterCodecTable();
}

WebRtcNetEQ::~WebRtcNetEQ() {
  // `current_` points into `payloads_`, so it is dropped before the entries go. Decoders are
  // released while their wrappers still exist.
  current_ = nullptr;
  for (auto &[payload_type, entry] : payloads_) {
    if (entry.wrapper != nullptr)
      entry.wrapper->ReleaseDecoder();
  }
  payloads_.clear();
}

// Fills in the mono rows that are built in, without creating decoders; MakeCurrent does that when
// a packet first needs one. If two rows share a payload type, the later one replaces the earlier.
void WebRtcNetEQ::RegisterCodecTable() {
  for (int row = 0; row < kAudioCodecRowCount; ++row) {
    const AudioCodecRow *found = CodecRow(row);
    if (found->codec.channels == 2 || !IsCodecBuilt(row))
      continue;
    DecoderEntry entry;
    entry.payload_type = found->codec.pltype;
    entry.codec = found->codec;
    entry.rtp_clock_hz = RtpClockOfRow(row, found->codec.plfreq);
    entry.output_rate_hz = found->codec.plfreq;
    entry.frame_split_bytes = SplitOfRow(row);
    entry.codec_row = row;
    payloads_[entry.payload_type] = std::move(entry);
  }
}

int WebRtcNetEQ::InsertPayload(const WebRtcRTPHeader &header, const uint8_t *payload, int length,
                               uint32_t arrival_ms) {
  if (payload == nullptr || length <= 0 || length > neteq::PacketStore::kMaxPayloadBytes)
    return -1;
  RedBlock blocks[kMaxRedBlocks];
  int block_count = 1;
  if (header.payload_type == kRedPayloadType) {
    block_count =
        SplitRedPayload(payload, length, header.sequence_number, header.timestamp, blocks);
    if (block_count < 0)
      return -1;
  } else {
    blocks[0] = {header.payload_type, payload, length, header.sequence_number, header.timestamp};
  }
  bool first_handed_over = true;
  for (int i = 0; i < block_count; ++i) {
    const RedBlock &block = blocks[i];
    const auto found = payloads_.find(block.payload_type);
    // A block of an unregistered type is skipped without failing the packet, so a usable primary
    // still gets in beside an unknown redundant block.
    if (found == payloads_.end() || block.length <= 0)
      continue;
    const DecoderEntry &entry = found->second;
    // Just the first accepted block counts as an arrival, otherwise a redundant packet would enter
    // the jitter statistics twice. A new SSRC restarts both history and unwrapping, since its
    // timestamps have no relation to the old ones.
    if (first_handed_over && entry.rtp_clock_hz != 0) {
      if (header.ssrc != jitter_ssrc_) {
        jitter_stats_.ClearHistory();
        jitter_timestamps_ = RtpTimestampUnwrapper();
        jitter_ssrc_ = header.ssrc;
      }
      // Unwrapped before the change of clock: the codec clock's wrap is no wrap of the 90 kHz
      // count.
      const int64_t timestamp_90khz =
          jitter_timestamps_.Unwrap(block.timestamp) * 90000 / entry.rtp_clock_hz;
      // At an 8000 Hz clock, a 20 ms step of 160 ticks becomes 1800 here.
      jitter_stats_.Update(arrival_ms, static_cast<uint32_t>(timestamp_90khz),
                           block.sequence_number);
    }
    first_handed_over = false;
    NetEqCore_Insert(core_.get(), block.data, block.length, header.ssrc, block.payload_type,
                     block.sequence_number, arrival_ms, block.timestamp, entry.rtp_clock_hz);
  }
  return 0;
}

// Creates the decoder on first use. On failure neither the entry nor `current_` has changed, so
// the previous decoder stays in use and the next packet of this type tries again.
bool WebRtcNetEQ::MakeCurrent(DecoderEntry &entry, uint32_t ssrc) {
  if (entry.wrapper == nullptr) {
    CodecDescription codec = entry.codec;
    codec.pacsize = 0;
    std::unique_ptr<ACMGenericCodec> wrapper = make_wrapper_(codec, 0);
    ACMDecoderDef def;
    if (wrapper == nullptr || (!wrapper->IsDecoderReady() && !wrapper->SetupDecoder(codec)) ||
        wrapper->DecoderDefinition(def, codec) != 0)
      return false;
    entry.wrapper = std::move(wrapper);
    entry.def = def;
    decoder_ssrc_ = ssrc;
  }
  current_ = &entry;
  if (ssrc != decoder_ssrc_ && entry.def.init != nullptr) {
    entry.def.init(entry.def.instance);
    decoder_ssrc_ = ssrc;
  }
  return true;
}

// Writes behind the held samples without advancing `held_samples_`; Stretch does that. A failure
// in a later chunk therefore discards the earlier chunks too, and the caller conceals instead, as
// it does for a result of 0.
int WebRtcNetEQ::Decode(const NetEqPacket &packet) {
  const auto found = payloads_.find(packet.payload_type);
  if (found == payloads_.end() || packet.payload_length <= 0 ||
      !MakeCurrent(found->second, packet.ssrc)) {
    ++dropped_payloads_;
    return -1;
  }
  const ACMDecoderDef &def = found->second.def;
  // Comfort noise, telephone events and redundancy carry nothing to decode here.
  if (def.decode == nullptr)
    return 0;
  const int length = packet.payload_length;
  const int split = FrameSplitBytes(found->second.frame_split_bytes, length);
  if (split <= 0) {
    ++dropped_payloads_;
    return -1;
  }
  int decoded = 0;
  // The last chunk may be shorter: 22 bytes of G.729 are decoded as 10, 10 and 2.
  for (int offset = 0; offset < length; offset += split) {
    const auto chunk = static_cast<int16_t>(std::min(split, length - offset));
    const uint8_t *data = packet.payload() + offset;
    const int room = kOutputSamples - held_samples_ - decoded;
    // The size is checked before decoding so that the decoder cannot write past `output_`. A
    // decoder that cannot tell its output size in advance is assumed to need the maximum.
    const int needed = def.decoded_samples != nullptr
                           ? def.decoded_samples(def.instance, data, chunk)
                           : kMaxDecodedSamples;
    int16_t speech_type = 0;
    const int got = needed < 0 || needed > room
                        ? -1
                        : def.decode(def.instance, data, chunk, output_ + held_samples_ + decoded,
                                     &speech_type);
    if (got < 0 || got > room) {
      ++dropped_payloads_;
      return -1;
    }
    decoded += got;
  }
  return decoded;
}

// Has two outcomes. Audio from the decoder's own concealment is returned uncounted in
// `held_samples_`, for the caller to pass through Stretch; audio from the stretcher's expand mode
// is already finished, so it is added here and 0 is returned to keep it from being stretched
// again.
int WebRtcNetEQ::Conceal(int rate_hz, int frame_samples, bool use_decoder) {
  const ACMDecoderDef &def = current_->def;
  int produced = 0;
  bool counted = false;
  if (use_decoder && def.conceal != nullptr &&
      kOutputSamples - held_samples_ >= kMaxConcealedSamples) {
    const int got = def.conceal(def.instance, output_ + held_samples_, 1);
    if (got >= 0) {
      concealed_samples_ += static_cast<uint32_t>(frame_samples);
      counted = true;
      produced = got;
    }
  }
  if (produced > 0)
    return produced;
  held_samples_ +=
      TimeStretch_Process(&stretch_, output_ + held_samples_, frame_samples,
                          kOutputSamples - held_samples_, rate_hz, TimeStretchMode::kExpand);
  // A conceal call that gave nothing has already counted these 10 ms.
  if (!counted)
    concealed_samples_ += static_cast<uint32_t>(frame_samples);
  return 0;
}

// Reworks the new samples in place: with 40 held and 160 decoded, a slow-down returning 240 leaves
// 280 held. The stretcher may also return fewer than it got, because it keeps some back, and the
// pull then simply goes round again.
void WebRtcNetEQ::Stretch(int decoded, int rate_hz) {
  const TimeStretchMode mode = StretchModeOf(core_->playout.mode());
  const int out = TimeStretch_Process(&stretch_, output_ + held_samples_, decoded,
                                      kOutputSamples - held_samples_, rate_hz, mode);
  held_samples_ += out;
  const auto in_samples = static_cast<uint32_t>(decoded);
  const auto out_samples = static_cast<uint32_t>(out);
  switch (mode) {
  case TimeStretchMode::kSlowDown:
    slowed_input_samples_ += in_samples;
    slowed_output_samples_ += out_samples;
    break;
  case TimeStretchMode::kAccelerate:
  case TimeStretchMode::kAccelerateFast:
    accelerated_input_samples_ += in_samples;
    accelerated_output_samples_ += out_samples;
    break;
  case TimeStretchMode::kNormal:
  case TimeStretchMode::kExpand:
    normal_samples_ += in_samples;
    break;
  }
}

int WebRtcNetEQ::GetAudio10Ms(int16_t *samples, int *count, uint32_t now_ms, int extra_delay_ms,
                              int *delay_ms) {
  // An extra delay of 0 gives 100 ms, 250 gives 250 and 5000 gives 2000.
  const int min_delay_ms = std::clamp(std::max(extra_delay_ms, kBaseDelayMs), 0, kMaxDelayMs);
  for (int round = 0;; ++round) {
    // Audio left from an earlier pull may already suffice; then no packet is taken and `*delay_ms`
    // is not written.
    if (current_ != nullptr && held_samples_ >= current_->output_rate_hz / 100)
      break;
    int smoothed_delay_ms = 0;
    const NetEqPacket *packet = nullptr;
    if (round < kMaxRoundsPerPull) {
      packet = NetEqCore_GetPacket(core_.get(), true, min_delay_ms, kMaxDelayMs, kMarginMs, now_ms,
                                   &smoothed_delay_ms);
      if (delay_ms != nullptr)
        *delay_ms = std::max(smoothed_delay_ms, kBaseDelayMs);
    }
    // Decoding comes before the null check because the first decodable packet is what sets
    // `current_`.
    const int decoded = packet != nullptr ? Decode(*packet) : 0;
    if (current_ == nullptr) {
      NetEqCore_ReleasePacket(core_.get(), packet);
      std::fill(samples, samples + kSilenceSamples, 0);
      *count = kSilenceSamples;
      return 0;
    }
    const int rate_hz = current_->output_rate_hz;
    // After the last permitted round no packet is fetched and the decoder's concealment is barred,
    // so expand mode fills the buffer directly and the loop can end.
    const int audio =
        decoded > 0 ? decoded : Conceal(rate_hz, rate_hz / 100, round < kMaxRoundsPerPull);
    if (audio > 0)
      Stretch(audio, rate_hz);
    // The packet is released last, since Decode reads its payload in place.
    NetEqCore_ReleasePacket(core_.get(), packet);
  }
  CountPull();
  const int frame = current_->output_rate_hz / 100;
  std::copy(output_, output_ + frame, samples);
  held_samples_ -= frame;
  // The remaining audio moves to the front; source and target can overlap, which rules out memcpy.
  std::memmove(output_, output_ + frame, static_cast<size_t>(held_samples_) * sizeof(int16_t));
  *count = frame;
  return 0;
}

// Runs once per pull that delivers decoded or concealed audio, however many packets it took; the
// silence before a first decoder is not counted.
void WebRtcNetEQ::CountPull() {
  jitter_buffer_.target_ms = core_->last_target_ms;
  jitter_buffer_.buffered_ms = core_->last_span_ms;
  switch (core_->playout.mode()) {
  case neteq::PlayoutMode::kSlowDown:
    ++jitter_buffer_.slow_down_requests;
    break;
  case neteq::PlayoutMode::kNormal:
    ++jitter_buffer_.normal_requests;
    break;
  case neteq::PlayoutMode::kAccelerate:
    ++jitter_buffer_.accelerate_requests;
    break;
  case neteq::PlayoutMode::kAccelerateFast:
    ++jitter_buffer_.accelerate_fast_requests;
    break;
  }
}

void WebRtcNetEQ::GetStatistics(JitterAndLostStatistics &jitter,
                                AudioConcealmeantStatistics &concealment) const {
  jitter = jitter_stats_.report();
  // The counters grow in Conceal and Stretch, which both need a current decoder; until there is
  // one, 32 merely keeps the divisor from being zero. At 16000 Hz it is 16 samples per
  // millisecond, and fractions are cut off.
  const uint32_t per_ms =
      current_ != nullptr ? static_cast<uint32_t>(current_->output_rate_hz / 1000) : 32u;
  concealment.normal_ms = normal_samples_ / per_ms;
  concealment.accelerated_input_ms = accelerated_input_samples_ / per_ms;
  concealment.accelerated_output_ms = accelerated_output_samples_ / per_ms;
  concealment.slowed_input_ms = slowed_input_samples_ / per_ms;
  concealment.slowed_output_ms = slowed_output_samples_ / per_ms;
  concealment.concealed_ms = concealed_samples_ / per_ms;
}

} // namespace webrtc
