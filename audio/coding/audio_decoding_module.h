// The receive side of one voice channel: the jitter buffer and decoder that turn received RTP
// payloads into 10 ms frames. GetAudio runs on the playout thread; the rest on the engine and RTP
// threads.
#ifndef AUDIO_CODING_AUDIO_DECODING_MODULE_H_
#define AUDIO_CODING_AUDIO_DECODING_MODULE_H_

#include <cstdint>

#include "media/rtp_header.h"

namespace webrtc {

class AudioFrame;
struct RtcpReceiveReport;

// The decoder's jitter statistics (the second record's timing values in ms).
struct DecodingStatistics {
  uint16_t current_buffer_size_ms = 0;
  uint16_t preferred_buffer_size_ms = 0;
  uint16_t packet_loss_rate = 0;
  uint16_t expand_rate = 0;
  uint16_t accelerate_rate = 0;
  uint16_t preemptive_rate = 0;
};

class AudioDecodingModule {
public:
  virtual ~AudioDecodingModule() = default;
  // One received payload with its parsed header and arrival time; -1 for a negative length.
  virtual int32_t IncomingPacket(const uint8_t *payload, int length, const WebRtcRTPHeader &header,
                                 uint32_t arrival_ms) = 0;
  // One 10 ms frame at `frequency`; 0, or -1 when nothing can be played.
  virtual int32_t GetAudio(int frequency, uint32_t now_ms, int option_a, int option_b,
                           AudioFrame *frame) = 0;
  virtual void IncomingReport(const RtcpReceiveReport &report) = 0;
  virtual int32_t SetDecoderOption(int option, int value) = 0;
  virtual void SetSending(bool sending) = 0;
  virtual int32_t GetStatistics(DecodingStatistics &current, DecodingStatistics &timing) = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_AUDIO_DECODING_MODULE_H_
