// The sequence numbers a video jitter buffer asked the sender to re-send, so that a packet that
// answers one is known as re-sent whatever its arrival time says: under jitter a re-send can
// come no later than a packet the path held back. Lives on the jitter buffer's packet thread.
#ifndef VIDEO_CODING_RESEND_REQUESTS_H_
#define VIDEO_CODING_RESEND_REQUESTS_H_

#include <array>
#include <cstdint>

namespace webrtc {

class ResendRequests {
public:
  // An ask older than this is forgotten: the number comes round again after a lap.
  static constexpr int64_t kRememberedMs = 3000;

  void Asked(const uint16_t *numbers, int32_t count, int64_t now_ms);
  // Whether `number` was asked for within the remembered time; the ask is answered either way.
  bool Answered(uint16_t number, int64_t now_ms);
  void Clear();

private:
  struct Ask {
    bool valid = false;
    uint16_t number = 0;
    int64_t at_ms = 0;
  };
  // More slots than a NACK list has numbers, indexed by the number's low bits.
  std::array<Ask, 1024> asks_;
};

} // namespace webrtc

#endif // VIDEO_CODING_RESEND_REQUESTS_H_
