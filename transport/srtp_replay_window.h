// The 64-packet replay window of one SRTP or SRTCP receiving stream (RFC 3711 3.3.2). Used on
// its context's thread.
#ifndef TRANSPORT_SRTP_REPLAY_WINDOW_H_
#define TRANSPORT_SRTP_REPLAY_WINDOW_H_

#include <cstdint>

namespace voip {

class SrtpReplayWindow {
public:
  // False for an index already accepted or too far behind the highest one.
  bool Check(uint64_t index) const;
  // Records an authenticated index.
  void Accept(uint64_t index);
  bool empty() const { return empty_; }
  uint64_t highest() const { return highest_; }

private:
  bool empty_ = true;
  uint64_t highest_ = 0;
  uint64_t bits_ = 0; // Bit n: highest_ - n was accepted.
};

} // namespace voip

#endif // TRANSPORT_SRTP_REPLAY_WINDOW_H_
