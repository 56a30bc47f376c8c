// The audio encoder of the voice engine: one coding module per engine, fed one 10 ms capture
// frame at a time on the recording thread; settings come from the engine threads.
#ifndef AUDIO_CODING_AUDIO_CODING_MODULE_H_
#define AUDIO_CODING_AUDIO_CODING_MODULE_H_

#include <cstdint>
#include <vector>

#include "audio/voice_engine/voice_engine.h"

namespace webrtc {

class AudioFrame;

using CodecInst = VoiceCodec;

enum FrameType { kFrameEmpty = 0, kAudioFrameSpeech = 1, kAudioFrameCN = 2 };

// One encoded frame ready to send.
struct EncodedAudioFrame {
  FrameType frame_type = kFrameEmpty;
  int payload_type = 0;
  uint32_t timestamp = 0;
  std::vector<uint8_t> payload;
  // Offsets and lengths of the fragments (RED), empty for one fragment.
  std::vector<uint32_t> fragment_offsets;
  std::vector<uint32_t> fragment_lengths;
};

class AudioCodingModule {
public:
  virtual ~AudioCodingModule() = default;

  // The built-in codec table.
  virtual int NumberOfCodecs() const = 0;
  // 0 with row `index`, -1 outside the table.
  virtual int Codec(int index, CodecInst &codec) const = 0;
  // The row `codec` fits, or -1.
  virtual int CodecNumber(const CodecInst &codec) const = 0;
  virtual bool IsRedCodec(int index) const = 0;

  virtual int32_t ResetSender() = 0;
  virtual int32_t SetREDPayloadType(int payload_type) = 0;
  virtual int32_t RegisterSendCodec(const CodecInst &codec) = 0;
  // -1 without a send codec.
  virtual int32_t SendFrequency() const = 0;
  // Takes 8, 16, 32 or 48 kHz frames of rate / 100 samples a channel. The size of the encoded
  // frame now ready (written to `encoded`), 0 when the codec needs more audio, or negative.
  virtual int32_t Add10MsData(const AudioFrame &frame, uint32_t timestamp,
                              EncodedAudioFrame &encoded) = 0;
  virtual int32_t SetCongestion(bool congested, int64_t now_ms) = 0;
  virtual int32_t SetAdaptation(int32_t a, int32_t b, int64_t now_ms) = 0;
  virtual int32_t SetMode(bool flag, int64_t now_ms) = 0;
  // A change of the value resets the rate state.
  virtual int32_t SetSwitch(bool value) = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_AUDIO_CODING_MODULE_H_
