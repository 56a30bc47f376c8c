/*
 * Converts sample rates by looking up the reduced ratio in a table and chaining up to three filter
 * stages. Reset builds the chain, or for stereo two mono resamplers, and has to succeed before
 * samples are converted. Push converts a buffer directly; Insert and Pull put the same PushMono
 * path between two queues, input_ for samples short of a 10 ms block and output_ for converted
 * ones. The stages carry filter memory from call to call, so one object serves one stream.
 */
#include "audio/processing/resampler.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "audio/processing/rational_block_stage.h"
#include "audio/processing/resampler_stage.h"
#include "audio/processing/signal_processing_library.h"

namespace webrtc {
namespace {

enum class StageKind {
  kNone,
  kUp2,
  kDown2,
  k16To48,
  k48To16,
  k8To22,
  k16To22,
  k22To16,
  k22To8,
  k440To480,
  k480To440
};

// One supported ratio and the stages that perform it, in order. For 2:11, 80 samples are doubled
// to 160 and k8To22 turns those into 440; input_multiple is set so that the later stages get whole
// blocks too.
struct Conversion {
  int in_part;
  int out_part;
  // Input samples per call must be a multiple of this.
  int input_multiple;
  // Entries left out of an initialiser become kNone, the enumerator with value 0, which ends the
  // chain.
  StageKind stages[3];
};

// Indexed by mode; the ratio in:out reduced by the greatest common divisor of the rates.
constexpr Conversion kConversions[] = {
    {1, 1, 1, {StageKind::kNone}},
    {1, 2, 1, {StageKind::kUp2}},
    {1, 3, 160, {StageKind::k16To48}},
    {1, 4, 1, {StageKind::kUp2, StageKind::kUp2}},
    {1, 6, 80, {StageKind::kUp2, StageKind::k16To48}},
    {1, 12, 40, {StageKind::kUp2, StageKind::kUp2, StageKind::k16To48}},
    {2, 3, 160, {StageKind::k16To48, StageKind::kDown2}},
    {2, 11, 80, {StageKind::kUp2, StageKind::k8To22}},
    {4, 11, 80, {StageKind::k8To22}},
    {8, 11, 160, {StageKind::k16To22}},
    {11, 16, 110, {StageKind::kUp2, StageKind::k22To16}},
    {11, 32, 110, {StageKind::kUp2, StageKind::k22To16, StageKind::kUp2}},
    {2, 1, 1, {StageKind::kDown2}},
    {3, 1, 480, {StageKind::k48To16}},
    {4, 1, 1, {StageKind::kDown2, StageKind::kDown2}},
    {6, 1, 480, {StageKind::k48To16, StageKind::kDown2}},
    {12, 1, 480, {StageKind::k48To16, StageKind::kDown2, StageKind::kDown2}},
    {3, 2, 240, {StageKind::kUp2, StageKind::k48To16}},
    {11, 2, 220, {StageKind::k22To8, StageKind::kDown2}},
    {11, 4, 220, {StageKind::k22To8}},
    {11, 8, 220, {StageKind::k22To16}},
    {11, 12, 440, {StageKind::k440To480}},
    {12, 11, 480, {StageKind::k480To440}},
};

std::unique_ptr<ResamplerStage> MakeStage(StageKind kind) {
  switch (kind) {
  case StageKind::kNone:
    return nullptr;
  case StageKind::kUp2:
    return MakeHalfBandStage(HalfBandDirection::kUp);
  case StageKind::kDown2:
    return MakeHalfBandStage(HalfBandDirection::kDown);
  case StageKind::k16To48:
    return MakeFixedBlockStage(FixedBlockStage::k16To48);
  case StageKind::k48To16:
    return MakeFixedBlockStage(FixedBlockStage::k48To16);
  case StageKind::k8To22:
    return MakeFixedBlockStage(FixedBlockStage::k8To22);
  case StageKind::k16To22:
    return MakeFixedBlockStage(FixedBlockStage::k16To22);
  case StageKind::k22To16:
    return MakeFixedBlockStage(FixedBlockStage::k22To16);
  case StageKind::k22To8:
    return MakeFixedBlockStage(FixedBlockStage::k22To8);
  case StageKind::k440To480:
    return RationalBlockStage::Make440To480();
  case StageKind::k480To440:
    return RationalBlockStage::Make480To440();
  }
  return nullptr;
}

bool IsKnownType(int type) {
  return type == kResamplerSynchronous || type == kResamplerAsynchronous ||
         type == kResamplerSynchronousStereo || type == kResamplerAsynchronousStereo;
}

bool IsStereo(int type) { return (type & 0xF0) == 0x20; }

} // namespace

std::unique_ptr<Resampler> Resampler::Create() {
  if (!SignalProcessingLibrary::Available())
    return nullptr;
  return std::make_unique<Resampler>();
}

Resampler::Resampler() = default;
Resampler::~Resampler() = default;

int Resampler::Reset(int in_hz, int out_hz, int type) {
  stages_.clear();
  input_.clear();
  output_.clear();
  left_.reset();
  right_.reset();
  // Stays invalid until the end, so that each failing return below leaves the resampler
  // unconfigured.
  type_ = kResamplerInvalid;
  if (in_hz <= 0 || out_hz <= 0 || !IsKnownType(type))
    return -1;
  in_khz_ = in_hz / 1000;
  out_khz_ = out_hz / 1000;
  // 22000 and 16000 Hz share 2000 and give 11:8. 44100 and 48000 Hz share only 300 and give
  // 147:160, which the table lacks; to use the 11:12 entry the rate must be given as 44000.
  const int divisor = std::gcd(in_hz, out_hz);
  const int in_part = in_hz / divisor;
  const int out_part = out_hz / divisor;
  const Conversion *begin = std::begin(kConversions);
  const Conversion *found = std::find_if(begin, std::end(kConversions), [&](const Conversion &c) {
    return c.in_part == in_part && c.out_part == out_part;
  });
  if (found == std::end(kConversions))
    return -1;
  if (IsStereo(type)) {
    // Keeps the low bits and swaps the stereo nibble for the mono one: 0x21 becomes 0x11.
    const int mono_type = (type & 0xF) | 0x10;
    left_ = std::make_unique<Resampler>();
    right_ = std::make_unique<Resampler>();
    if (left_->Reset(in_hz, out_hz, mono_type) != 0 ||
        right_->Reset(in_hz, out_hz, mono_type) != 0) {
      left_.reset();
      right_.reset();
      return -1;
    }
  } else {
    for (StageKind kind : found->stages) {
      if (kind == StageKind::kNone)
        break;
      std::unique_ptr<ResamplerStage> stage = MakeStage(kind);
      if (!stage) {
        stages_.clear();
        return -1;
      }
      stages_.push_back(std::move(stage));
    }
  }
  mode_ = static_cast<int>(found - begin);
  input_multiple_ = found->input_multiple;
  type_ = type;
  return 0;
}

int Resampler::ResetIfNeeded(int in_hz, int out_hz, int type) {
  // Without the first test, asking for kResamplerInvalid after a failed Reset at the same rates
  // would count as no change and return 0.
  if (type_ != kResamplerInvalid && type == type_ && in_hz / 1000 == in_khz_ &&
      out_hz / 1000 == out_khz_)
    return 0;
  return Reset(in_hz, out_hz, type);
}

// Follows the length through the chain without running it. For 24 to 16 kHz, 240 becomes 480 and
// then 160, while 100 is refused at once as no multiple of 240.
int Resampler::OutputCount(int in_length) const {
  if (in_length < 0 || in_length % input_multiple_ != 0)
    return -1;
  int count = in_length;
  for (const auto &stage : stages_) {
    count = stage->OutputCount(count);
    if (count < 0)
      return -1;
  }
  return count;
}

int Resampler::Push(const int16_t *in, int in_length, int16_t *out, int max_out, int &out_length) {
  if (type_ == kResamplerInvalid || in_length < 0)
    return -1;
  if (!IsStereo(type_))
    return PushMono(in, in_length, out, max_out, out_length);
  // Splits the input into one buffer per channel, because each channel needs its own filter
  // memory, held in left_ and right_.
  const int half = in_length / 2;
  std::vector<int16_t> left(static_cast<size_t>(half));
  std::vector<int16_t> right(static_cast<size_t>(half));
  for (int i = 0; i < half; ++i) {
    left[i] = in[2 * i];
    right[i] = in[2 * i + 1];
  }
  const int half_room = max_out / 2;
  std::vector<int16_t> left_out(static_cast<size_t>(std::max(half_room, 0)));
  std::vector<int16_t> right_out(left_out.size());
  int left_count = 0;
  int right_count = 0;
  // Both channels have the same length, room and stages, so they succeed or fail together, and out
  // is written only after both have succeeded.
  if (left_->PushMono(left.data(), half, left_out.data(), half_room, left_count) != 0 ||
      right_->PushMono(right.data(), half, right_out.data(), half_room, right_count) != 0 ||
      left_count != right_count)
    return -1;
  for (int i = 0; i < left_count; ++i) {
    out[2 * i] = left_out[i];
    out[2 * i + 1] = right_out[i];
  }
  out_length = 2 * left_count;
  return 0;
}

int Resampler::PushMono(const int16_t *in, int in_length, int16_t *out, int max_out,
                        int &out_length) {
  // Checked before a stage runs, so a refused call changes neither the filters nor the output
  // buffer.
  const int count = OutputCount(in_length);
  if (count < 0 || count > max_out)
    return -1;
  if (stages_.empty()) {
    std::copy(in, in + in_length, out);
    out_length = in_length;
    return 0;
  }
  // Each stage writes the next one's input; the last writes the caller's buffer.
  const int16_t *stage_in = in;
  int length = in_length;
  // Two buffers suffice for the chain: stage i reads the one that stage i - 1 filled and writes
  // the other, so a stage never overwrites its own input.
  std::vector<int16_t> buffers[2];
  for (size_t i = 0; i < stages_.size(); ++i) {
    if (i + 1 == stages_.size()) {
      stages_[i]->Run(stage_in, length, out);
      break;
    }
    std::vector<int16_t> &next = buffers[i % 2];
    next.resize(static_cast<size_t>(stages_[i]->OutputCount(length)));
    stages_[i]->Run(stage_in, length, next.data());
    stage_in = next.data();
    length = static_cast<int>(next.size());
  }
  out_length = count;
  return 0;
}

void Resampler::ConvertOntoOutput(const int16_t *in, int length) {
  const int count = OutputCount(length);
  if (count < 0)
    return;
  const size_t held = output_.size();
  output_.resize(held + static_cast<size_t>(count));
  int written = 0;
  if (PushMono(in, length, output_.data() + held, count, written) != 0)
    output_.resize(held);
}

int Resampler::Insert(const int16_t *in, int length) {
  if (type_ != kResamplerAsynchronous || length < 0)
    return -1;
  const int block = in_khz_ * 10;
  // An input rate below 1000 Hz gives 0 kHz, and the modulo below would then divide by zero.
  if (block <= 0)
    return -1;
  // With nothing held back, whole blocks are converted straight from the caller's buffer;
  // otherwise the new samples must queue behind the held ones to keep their order.
  if (input_.empty() && length % block == 0) {
    ConvertOntoOutput(in, length);
    return 0;
  }
  input_.insert(input_.end(), in, in + length);
  // At 8 kHz a block is 80: inserting 100 converts 80 and holds 20, and 60 more complete the next
  // block.
  const int whole = static_cast<int>(input_.size()) / block * block;
  if (whole > 0) {
    ConvertOntoOutput(input_.data(), whole);
    input_.erase(input_.begin(), input_.begin() + whole);
  }
  return 0;
}

int Resampler::Pull(int16_t *out, int length) {
  if (length < 0 || static_cast<size_t>(length) > output_.size())
    return -1;
  std::copy(output_.begin(), output_.begin() + length, out);
  output_.erase(output_.begin(), output_.begin() + length);
  return 0;
}

int ACMResampler::Resample10Msec(const int16_t *in, int in_rate_hz, int16_t *out, int out_rate_hz,
                                 int channels) {
  constexpr int kMaxOutputPerChannel = 480;
  if (channels < 1 || channels > 2 || in_rate_hz <= 0 || out_rate_hz <= 0)
    return -1;
  // Equal rates do not reach the resampler, so its configuration stays for the next call that does
  // convert.
  if (in_rate_hz == out_rate_hz) {
    std::memcpy(out, in, sizeof(int16_t) * static_cast<size_t>(in_rate_hz / 100 * channels));
    return in_rate_hz / 100;
  }
  const int type = channels == 2 ? kResamplerSynchronousStereo : kResamplerSynchronous;
  if (resampler_.ResetIfNeeded(in_rate_hz, out_rate_hz, type) != 0)
    return -1;
  int out_length = 0;
  // Lengths here count the samples of all channels together: stereo from 16 to 48 kHz passes 320
  // and gets 960 back, returned as 480 a channel.
  if (resampler_.Push(in, channels * (in_rate_hz / 100), out, channels * kMaxOutputPerChannel,
                      out_length) != 0)
    return -1;
  return out_length / channels;
}

} // namespace webrtc
