/*
 * Buffers 10 ms audio blocks and turns them into packets through the codec-specific overrides, and
 * manages the setup and release of encoder and decoder. SetupEncoder must succeed first, since it
 * allocates the buffers; Add10MsBlock then appends audio with one timestamp per block, and
 * EncodePacket takes a frame from the front and shifts the rest down. Audio and timestamps must be
 * dropped in step, or packets get the wrong time. The lock guards this shared state.
 */
#include "audio/coding/acm_generic_codec.h"

#include <algorithm>
#include <cstring>

#include "audio/coding/audio_codec_table.h"

namespace webrtc {

ACMGenericCodec::ACMGenericCodec(int codec_row)
    : lock_(RWLockWrapper::CreateRWLock()), codec_row_(static_cast<int16_t>(codec_row)) {
  encoder_codec_.pltype = -1;
  decoder_codec_.pltype = -1;
}

// Codec instances must be freed by the derived destructors: virtual calls from here would no
// longer reach their overrides.
ACMGenericCodec::~ACMGenericCodec() = default;

int16_t ACMGenericCodec::GetSampleRate(int32_t *rate) {
  const int row_rate = CodecSampleRate(codec_row_);
  if (row_rate < 0)
    return -1;
  *rate = row_rate;
  return 0;
}

int32_t ACMGenericCodec::SetRate(int32_t rate) {
  WriteLockScoped lock(*lock_);
  const AudioCodecRow *row = CodecRow(codec_row_);
  return row != nullptr && row->codec.rate == rate ? 0 : -1;
}

// The caller must hold the lock. With 5 timestamps stored, dropping 2 moves the last three to the
// front; a count beyond what is stored empties the list.
void ACMGenericCodec::DropTimestamps(int count) {
  count = std::clamp(count, 0, static_cast<int>(timestamp_count_));
  std::memmove(timestamps_.get(), timestamps_.get() + count,
               sizeof(uint32_t) * static_cast<size_t>(timestamp_count_ - count));
  timestamp_count_ = static_cast<int16_t>(timestamp_count_ - count);
}

int16_t ACMGenericCodec::Add10MsBlock(uint32_t timestamp, const int16_t *audio,
                                      uint16_t samples_per_channel, uint8_t channels) {
  WriteLockScoped lock(*lock_);
  // Timestamps are rescaled from the sampling clock to the codec's RTP clock. G.722 is sampled at
  // 16000 Hz but stamped at 8000 Hz, so 320 becomes 160; on the Opus row 320 becomes 480.
  if (codec_row_ == kG722Row || codec_row_ == kG722StereoRow)
    timestamp >>= 1;
  else if (codec_row_ == kOpusUwbRow)
    timestamp = (timestamp * 3u) >> 1;
  int32_t rate = 0;
  if (GetSampleRate(&rate) != 0 || rate / 100 != samples_per_channel || audio == nullptr ||
      channels != channels_ || !audio_)
    return -1;
  const int block = samples_per_channel * channels;
  // A block with the same timestamp as the last one replaces it: the write position and timestamp
  // count step back one block first.
  if (timestamp == last_added_timestamp_ && write_index_ >= block && timestamp_count_ > 0) {
    write_index_ = static_cast<int16_t>(write_index_ - block);
    --timestamp_count_;
  }
  last_added_timestamp_ = timestamp;
  buffer_fresh_ = false;
  if (write_index_ + block <= kAudioBufferSamples) {
    std::memcpy(audio_.get() + write_index_, audio, sizeof(int16_t) * block);
    write_index_ = static_cast<int16_t>(write_index_ + block);
    if (timestamp_count_ == kTimestampBufferSize)
      DropTimestamps(1);
    timestamps_[timestamp_count_++] = timestamp;
    return 0;
  }
  // Make room by dropping the oldest audio.
  const int dropped = write_index_ + block - kAudioBufferSamples;
  // The samples kept end exactly at the old write position, because dropped plus kept equals
  // write_index_. The new block then fills the buffer to its end.
  const int kept = kAudioBufferSamples - block;
  std::memmove(audio_.get(), audio_.get() + dropped, sizeof(int16_t) * kept);
  std::memcpy(audio_.get() + kept, audio, sizeof(int16_t) * block);
  write_index_ = kAudioBufferSamples;
  // One timestamp stands for 10 ms: 320 dropped stereo samples at 16000 Hz are 160 per channel,
  // which is one timestamp.
  DropTimestamps(dropped / channels * 100 / rate);
  if (timestamp_count_ == kTimestampBufferSize)
    DropTimestamps(1);
  timestamps_[timestamp_count_++] = timestamp;
  missed_samples_ += dropped;
  // The new block has been stored even though the result is negative; its size tells how many old
  // samples, over all channels, were lost.
  return static_cast<int16_t>(-dropped);
}

int16_t ACMGenericCodec::EncodePacket(uint8_t *bitstream, int16_t *length, uint32_t *timestamp,
                                      int32_t *encoding_type) {
  WriteLockScoped lock(*lock_);
  *length = 0;
  *timestamp = 0;
  *encoding_type = 0;
  const int frame = encoder_codec_.pacsize;
  // The write index counts samples of all channels, so a 320-sample stereo frame waits for 640.
  // Too little audio gives 0, not an error.
  if (!audio_ || frame <= 0 || write_index_ < channels_ * frame)
    return 0;
  const int basic_block = CodecBasicBlockSamples(codec_row_);
  if (basic_block < 0 || !encoder_initialized_ || !encoder_exists_)
    return -1;
  // Read before encoding, as dropping the consumed timestamps below shifts the array.
  const uint32_t packet_timestamp = timestamps_[0];
  read_index_ = 0;
  bool failed = false;
  int16_t total = 0;
  // A basic block of 0 means the codec takes the frame in one call; other codecs are called until
  // the frame has been read.
  if (basic_block == 0) {
    uint32_t consumed = 0;
    failed =
        EncodeFrame(audio_.get(), static_cast<uint32_t>(frame), &consumed, bitstream, &total) < 0;
    read_index_ = static_cast<int16_t>(read_index_ + consumed);
  } else {
    while (true) {
      uint32_t consumed = 0;
      int16_t bytes = 0;
      if (EncodeFrame(audio_.get() + read_index_, static_cast<uint32_t>(frame), &consumed,
                      bitstream + total, &bytes) < 0) {
        failed = true;
        break;
      }
      total = static_cast<int16_t>(total + bytes);
      read_index_ = static_cast<int16_t>(read_index_ + consumed);
      if (total > kMaxBlockPayloadBytes) {
        failed = true;
        break;
      }
      // Stopping on zero consumption keeps a codec that makes no progress from looping forever.
      if (read_index_ >= frame || consumed == 0)
        break;
    }
  }
  int16_t result = -1;
  if (!failed && total >= 0) {
    *length = total;
    *encoding_type = 1;
    // No payload although all buffered audio was taken: length 1 with type 0 keeps this apart from
    // the 0 that means too little audio.
    if (total == 0 && read_index_ >= write_index_) {
      *length = 1;
      *encoding_type = 0;
    }
    result = *length;
  }
  int32_t rate = 0;
  GetSampleRate(&rate);
  // Runs after a failure too, so audio already reported as consumed is not encoded again. The
  // limit keeps the move below from getting a negative size.
  const int consumed = std::min<int>(read_index_, write_index_);
  if (rate > 0)
    DropTimestamps(consumed / channels_ * 100 / rate);
  std::memmove(audio_.get(), audio_.get() + consumed,
               sizeof(int16_t) * static_cast<size_t>(write_index_ - consumed));
  write_index_ = static_cast<int16_t>(write_index_ - consumed);
  read_index_ = 0;
  last_encoded_timestamp_ = packet_timestamp;
  if (result >= 0)
    *timestamp = packet_timestamp;
  return result;
}

int16_t ACMGenericCodec::SetupEncoder(const CodecDescription &codec) {
  WriteLockScoped lock(*lock_);
  if (FindCodecRow(codec.plname, codec.plfreq, codec.channels) != codec_row_)
    return -1;
  if (!encoder_exists_) {
    encoder_initialized_ = false;
    encoder_exists_ = NewEncoderInstance() >= 0;
    if (!encoder_exists_)
      return -1;
  }
  channels_ = static_cast<int16_t>(codec.channels);
  if (InitEncoderInstance(codec) < 0) {
    encoder_initialized_ = false;
    return -1;
  }
  encoder_codec_ = codec;
  encoder_initialized_ = true;
  if (!audio_) {
    audio_.reset(new (std::nothrow) int16_t[kAudioBufferSamples]());
    timestamps_.reset(new (std::nothrow) uint32_t[kTimestampBufferSize]());
    // Both arrays exist or neither does: other methods test only audio_ before using the
    // timestamps.
    if (!audio_ || !timestamps_) {
      audio_.reset();
      timestamps_.reset();
      return -1;
    }
  }
  buffer_fresh_ = true;
  return 0;
}

bool ACMGenericCodec::SetupDecoder(const CodecDescription &codec) {
  WriteLockScoped lock(*lock_);
  // The codec must resolve to this wrapper's own row. An existing instance is then reused and only
  // initialised again.
  if (FindCodecRow(codec.plname, codec.plfreq, codec.channels) != codec_row_)
    return false;
  if (!decoder_exists_) {
    decoder_initialized_ = false;
    decoder_exists_ = NewDecoderInstance() >= 0;
    if (!decoder_exists_)
      return false;
  }
  if (InitDecoderInstance(codec) < 0) {
    decoder_initialized_ = false;
    return false;
  }
  decoder_codec_ = codec;
  decoder_initialized_ = true;
  return true;
}

bool ACMGenericCodec::IsDecoderReady() {
  WriteLockScoped lock(*lock_);
  return decoder_initialized_;
}

void ACMGenericCodec::ReleaseEncoder() {
  WriteLockScoped lock(*lock_);
  FreeEncoderInstance();
}

// The lock does not cover decode calls made through a definition handed out earlier, so that
// definition must be out of use before the instance is freed.
void ACMGenericCodec::ReleaseDecoder() {
  WriteLockScoped lock(*lock_);
  decoder_codec_.pltype = -1;
  FreeDecoderInstance();
}

int16_t ACMGenericCodec::DecoderDefinition(ACMDecoderDef &def, const CodecDescription &codec) {
  WriteLockScoped lock(*lock_);
  // Resetting first leaves entries that the codec does not fill null, whatever the caller's record
  // held before.
  def = ACMDecoderDef();
  def.payload_type = codec.pltype;
  return FillDecoderDef(def, codec) < 0 ? -1 : 0;
}

} // namespace webrtc
