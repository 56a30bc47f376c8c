// The base of every codec wrapper: one row of the codec table adapted to the coding module (10 ms
// blocks in, packets out) and to the decoding side (a decoder definition). It buffers the audio
// not yet encoded with the timestamp of each 10 ms block. The non-virtual operations take the
// wrapper's lock; a wrapper is used by one side only (coding or decoding).
#ifndef AUDIO_CODING_ACM_GENERIC_CODEC_H_
#define AUDIO_CODING_ACM_GENERIC_CODEC_H_

#include <cstdint>
#include <memory>

#include "audio/coding/acm_decoder_def.h"
#include "audio/coding/codec_description.h"
#include "base/rw_lock_wrapper.h"

namespace webrtc {

class ACMGenericCodec {
public:
  static constexpr int kAudioBufferSamples = 2560;
  static constexpr int kTimestampBufferSize = 32;
  // The most bytes a codec with a basic coding block may put in one packet.
  static constexpr int kMaxBlockPayloadBytes = 7680;
  static constexpr uint32_t kNoTimestamp = 0xD87F3F9F;

  virtual ~ACMGenericCodec();
  ACMGenericCodec(const ACMGenericCodec &) = delete;
  ACMGenericCodec &operator=(const ACMGenericCodec &) = delete;

  // Buffers one 10 ms block (rate / 100 samples a channel, interleaved): 0, -1 when refused
  // (nothing changes), or minus the number of oldest samples dropped to make room.
  int16_t Add10MsBlock(uint32_t timestamp, const int16_t *audio, uint16_t samples_per_channel,
                       uint8_t channels);
  // One packet when a frame's worth is buffered: the length (0: not yet), or -1. `encoding_type`
  // is 1 for coded speech, 0 when nothing was coded.
  int16_t EncodePacket(uint8_t *bitstream, int16_t *length, uint32_t *timestamp,
                       int32_t *encoding_type);
  // Creates the encoder once and initialises it for `codec`, which must be this wrapper's row.
  int16_t SetupEncoder(const CodecDescription &codec);
  bool SetupDecoder(const CodecDescription &codec);
  bool IsDecoderReady();
  void ReleaseEncoder();
  void ReleaseDecoder();
  // 0 with `def` filled for `codec`'s payload type, or -1.
  int16_t DecoderDefinition(ACMDecoderDef &def, const CodecDescription &codec);

  // The table row's bit rate only; the coding module calls it under its own lock.
  virtual int32_t SetRate(int32_t rate);
  // The table row's sampling rate; -1 for an invalid row.
  virtual int16_t GetSampleRate(int32_t *rate);

  int codec_row() const { return codec_row_; }
  int32_t missed_samples() const { return missed_samples_; }
  int16_t buffered_samples() const { return write_index_; }
  int16_t buffered_timestamps() const { return timestamp_count_; }
  const CodecDescription &encoder_description() const { return encoder_codec_; }
  void set_owner_id(int32_t id) { owner_id_ = id; }
  // False when the wrapper's lock could not be made; such a wrapper is not handed out.
  bool valid() const { return lock_ != nullptr; }

protected:
  explicit ACMGenericCodec(int codec_row);

  virtual int16_t FillDecoderDef(ACMDecoderDef &def, const CodecDescription &codec) = 0;
  virtual void FreeEncoderInstance() = 0;
  virtual void FreeDecoderInstance() = 0;
  virtual int16_t EncodeFrame(const int16_t *audio, uint32_t samples_per_channel,
                              uint32_t *consumed, uint8_t *bitstream, int16_t *bytes) = 0;
  virtual int16_t InitEncoderInstance(const CodecDescription &codec) = 0;
  virtual int16_t InitDecoderInstance(const CodecDescription &codec) = 0;
  virtual int16_t NewEncoderInstance() = 0;
  virtual int16_t NewDecoderInstance() = 0;

  int16_t channels_ = 1;
  bool encoder_exists_ = false;
  bool decoder_exists_ = false;
  bool encoder_initialized_ = false;
  bool decoder_initialized_ = false;
  CodecDescription encoder_codec_;
  CodecDescription decoder_codec_;

private:
  // Drops `count` timestamps from the front.
  void DropTimestamps(int count);

  int16_t write_index_ = 0;
  int16_t read_index_ = 0;
  int16_t timestamp_count_ = 0;
  std::unique_ptr<int16_t[]> audio_;
  std::unique_ptr<uint32_t[]> timestamps_;
  const std::unique_ptr<RWLockWrapper> lock_;
  uint32_t last_encoded_timestamp_ = 0;
  uint32_t last_added_timestamp_ = kNoTimestamp;
  bool buffer_fresh_ = true;
  int32_t missed_samples_ = 0;
  const int16_t codec_row_;
  int32_t owner_id_ = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_ACM_GENERIC_CODEC_H_
