/*
 * Produces playout samples by pulling: Read asks the resampler for output and, while it has too
 * little, lets FeedBlock mix one more block down to mono in pending_ and inserts that. The
 * factories refuse bad input with null, so a constructed reader has both a stream and a resampler.
 * The stream position, the split frame in partial_ and the resampler's contents carry over from
 * one read to the next, so Rewind resets them together.
 */
#include "libvoip/voip2/wav_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/file_stream.h"
#include "base/memory_stream.h"
#include "base/wav_header.h"

namespace voip2 {
namespace {

constexpr size_t kBlockBytes = 512;
constexpr uint32_t kMaxSampleRate = 384000;
// A resampler that takes input and gives no output must not keep a read looping.
constexpr size_t kMaxBlocksPerSample = 4;

} // namespace

std::unique_ptr<WavReader> WavReader::CreateFromFile(int id, const std::string &path,
                                                     std::unique_ptr<webrtc::Resampler> resampler) {
  if (!resampler || path.empty())
    return nullptr;
  auto stream = std::make_unique<talk_base::FileStream>();
  int error = 0;
  if (!stream->Open(path, "rb", &error))
    return nullptr;
  return CreateFromStream(id, std::move(stream), std::move(resampler));
}

std::unique_ptr<WavReader>
WavReader::CreateFromStream(int id, std::unique_ptr<talk_base::StreamInterface> stream,
                            std::unique_ptr<webrtc::Resampler> resampler) {
  if (!stream || !resampler)
    return nullptr;
  talk_base::WavHeader header;
  if (!talk_base::ReadWavHeader(stream.get(), &header) || !header.IsPcm16MonoOrStereo() ||
      header.sample_rate > kMaxSampleRate)
    return nullptr;
  // The end is summed in 64 bits because the size comes from the file: 44 + 0xFFFFFFFF would wrap
  // to 43 in 32 bits. The constructor does not seek, so the stream must already stand at
  // data_begin.
  return std::unique_ptr<WavReader>(new WavReader(
      id, std::move(stream), std::move(resampler), static_cast<int>(header.sample_rate),
      header.channels, header.data_begin, uint64_t{header.data_begin} + header.data_size));
}

std::unique_ptr<WavReader>
WavReader::CreateFromMemory(int id, const void *bytes, size_t length, int sample_rate, int channels,
                            std::unique_ptr<webrtc::Resampler> resampler) {
  if (!resampler || !bytes || length == 0 || sample_rate <= 0 || channels < 1 || channels > 2)
    return nullptr;
  auto stream = std::make_unique<talk_base::MemoryStream>(bytes, length);
  return std::unique_ptr<WavReader>(
      new WavReader(id, std::move(stream), std::move(resampler), sample_rate, channels, 0, length));
}

WavReader::WavReader(int id, std::unique_ptr<talk_base::StreamInterface> stream,
                     std::unique_ptr<webrtc::Resampler> resampler, int sample_rate, int channels,
                     uint64_t data_begin, uint64_t data_end)
    : id_(id), stream_(std::move(stream)), resampler_(std::move(resampler)),
      sample_rate_(sample_rate), channels_(channels), data_begin_(data_begin), data_end_(data_end),
      position_(data_begin) {}

bool WavReader::Read(int16_t *samples, size_t count, int rate, bool *end) {
  if (rate <= 0 || count > static_cast<size_t>(INT32_MAX))
    return false;
  if (rate != output_rate_) {
    if (resampler_->Reset(sample_rate_, rate, webrtc::kResamplerAsynchronous) != 0)
      return false;
    output_rate_ = rate;
    pending_.clear();
  }
  // For 480 samples the limit is 4 * 480 + 16 = 1936 blocks; the 16 leaves room when count is
  // tiny.
  const size_t max_blocks = kMaxBlocksPerSample * count + 16;
  for (size_t blocks = 0; resampler_->Pull(samples, static_cast<int>(count)) != 0; ++blocks) {
    if (blocks == max_blocks || !FeedBlock(end) ||
        resampler_->Insert(pending_.data(), static_cast<int>(pending_.size())) != 0)
      return false;
    pending_.clear();
  }
  return true;
}

bool WavReader::FeedBlock(bool *end) {
  uint8_t bytes[kBlockBytes + sizeof(partial_)];
  std::memcpy(bytes, partial_, partial_length_);
  size_t length = partial_length_;
  partial_length_ = 0;
  bool silence = position_ >= data_end_;
  if (!silence) {
    const size_t wanted =
        static_cast<size_t>(std::min<uint64_t>(kBlockBytes, data_end_ - position_));
    size_t read = 0;
    const talk_base::StreamResult result = stream_->Read(bytes + length, wanted, &read, nullptr);
    // The stream ran out before the size given in the header: this counts as the end of the data,
    // not as a failure.
    if (result == talk_base::SR_EOS) {
      silence = true;
    } else if (result != talk_base::SR_SUCCESS) {
      return false;
    } else {
      position_ += read;
      length += read;
    }
  }
  if (silence) {
    *end = true;
    // The zeros go behind the carried bytes, so a frame cut off by the end of the data is
    // completed with zeros.
    std::memset(bytes + length, 0, kBlockBytes);
    length += kBlockBytes;
  }
  const size_t frame_bytes = 2 * static_cast<size_t>(channels_);
  const size_t frames = length / frame_bytes;
  // In stereo, 510 bytes make 127 frames and leave 2 bytes for the next block. The rest is at most
  // 3 bytes, which partial_ can hold.
  partial_length_ = length - frames * frame_bytes;
  std::memcpy(partial_, bytes + frames * frame_bytes, partial_length_);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t *frame = bytes + i * frame_bytes;
    int sum = static_cast<int16_t>(webrtc::LoadLittleEndian16(frame));
    if (channels_ == 2)
      sum += static_cast<int16_t>(webrtc::LoadLittleEndian16(frame + 2));
    // Two channels at 30000 add up to 60000 and are clipped to 32767; a mono sample passes
    // unchanged.
    pending_.push_back(static_cast<int16_t>(std::clamp(sum, -32768, 32767)));
  }
  return true;
}

void WavReader::Rewind() {
  stream_->Seek(static_cast<size_t>(data_begin_));
  position_ = data_begin_;
  partial_length_ = 0;
  // Read refuses rates of 0 and below, so 0 matches no request and forces a Reset, which drops
  // samples left from before.
  output_rate_ = 0;
  pending_.clear();
}

} // namespace voip2
