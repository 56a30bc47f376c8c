// The audio encoder of the voice engine: one coding module per engine, fed one 10 ms capture
// frame at a time on the recording thread; settings come from the engine threads.
#ifndef AUDIO_CODING_AUDIO_CODING_MODULE_H_
#define AUDIO_CODING_AUDIO_CODING_MODULE_H_

#include <cstdint>
#include <vector>

#include "audio/coding/codec_description.h"
#include "media/rtp_fragmentation_header.h"

namespace webrtc {

class AudioFrame;

enum FrameType { kFrameEmpty = 0, kAudioFrameSpeech = 1, kAudioFrameCN = 2 };

// One encoded frame ready to send.
struct EncodedAudioFrame {
  FrameType frame_type = kFrameEmpty;
  int payload_type = 0;
  uint32_t timestamp = 0;
  // The payload bytes; with a fragment table they lie where the table says (a redundant block
  // of RED sits at offset 7680), so the vector may be longer than payload_length.
  std::vector<uint8_t> payload;
  uint16_t payload_length = 0;
  // The fragments of a RED payload, owned by the coding module and valid until its next call;
  // null for a single block.
  const RTPFragmentationHeader *fragmentation = nullptr;
};

class AudioCodingModule {
public:
  // The codec table's row count (24) and the description of a row, null outside it.
  static int NumberOfCodecs();
  static const CodecDescription *Codec(int row);

  // A new module without a send codec, owned by the caller (Destroy or delete).
  static AudioCodingModule *Create();
  // Null is ignored.
  static void Destroy(AudioCodingModule *module);

  virtual ~AudioCodingModule() = default;

  // Forgets the send codec and releases every encoder.
  virtual int32_t ResetSender() = 0;
  virtual int32_t SetREDPayloadType(uint8_t payload_type) = 0;
  // 0, or -1 for a description that is not a valid sendable row.
  virtual int32_t SetSendCodec(const CodecDescription &codec) = 0;
  // -1 without a send codec.
  virtual int32_t SendSampleRate() const = 0;
  // Takes 8, 16, 32 or 48 kHz frames of rate / 100 samples a channel, `timestamp` on the RTP
  // clock of the frame's rate. The size of the encoded frame now ready (written to `encoded`),
  // 0 when the codec needs more audio, or negative.
  virtual int32_t EncodeAudioBlock(const AudioFrame &frame, uint32_t timestamp,
                                   EncodedAudioFrame &encoded) = 0;
  // The network's loss feedback; the times are the caller's clock.
  virtual int32_t SetRedundancy(bool enable, uint32_t now_ms) = 0;
  virtual int32_t OnLossReport(uint32_t fraction_lost, uint32_t packet_spacing_ms,
                               uint32_t now_ms) = 0;
  virtual int32_t SetLowRateMode(bool on, uint32_t now_ms) = 0;
  // A change of the mode resets the rate state.
  virtual int32_t SetLossDrivenMode(bool on) = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_AUDIO_CODING_MODULE_H_
