// The receive side of one voice channel: the jitter buffer and decoders that turn received RTP
// payloads into 10 ms frames. PullAudio10Ms runs on the playout thread, IncomingPacket on the
// thread that receives RTP, the rest on the engine's threads; the module serialises them.
#ifndef AUDIO_CODING_AUDIO_DECODING_MODULE_H_
#define AUDIO_CODING_AUDIO_DECODING_MODULE_H_

#include <cstdint>
#include <memory>

#include "audio/coding/concealment_statistics.h"
#include "media/receive_statistics.h"
#include "media/rtp_header.h"

namespace webrtc {

class AudioFrame;
struct RtcpReceiveReport;

class AudioDecodingModule {
public:
  // The built-in module for channel `id`.
  static std::unique_ptr<AudioDecodingModule> Create(int id);

  virtual ~AudioDecodingModule() = default;
  // One received payload with its parsed header and arrival time; -1 for a negative length or
  // a payload the jitter buffer refuses.
  virtual int32_t IncomingPacket(const uint8_t *payload, int length, const WebRtcRTPHeader &header,
                                 uint32_t arrival_ms) = 0;
  // 10 ms of mono audio at `desired_rate_hz` (-1: the decoder's own rate); 0, or -1 when the
  // audio cannot be converted. The buffer holds at least `extra_delay_ms`; *delay_ms receives
  // its smoothed delay.
  virtual int32_t PullAudio10Ms(int desired_rate_hz, AudioFrame &frame, uint32_t now_ms,
                                int extra_delay_ms, int *delay_ms) = 0;
  virtual void IncomingReport(const RtcpReceiveReport &report) = 0;
  virtual int32_t SetDecoderOption(int option, int value) = 0;
  virtual void SetSending(bool sending) = 0;
  virtual int32_t GetStatistics(JitterAndLostStatistics &jitter,
                                AudioConcealmeantStatistics &concealment) = 0;
  // Where the jitter buffer stood after the last pull, and its play-out states so far.
  virtual JitterBufferStatistics GetJitterBufferStatistics() = 0;
  virtual void SetPlayoutState(bool playing) = 0;
};

} // namespace webrtc

#endif // AUDIO_CODING_AUDIO_DECODING_MODULE_H_
