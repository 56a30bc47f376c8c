// The jitter-buffer core under the audio decoding module: it files received packets in its
// store, estimates the network jitter, and on each request of the playout side decides whether
// the oldest packet is played now or held back, and how fast play-out should run. All times are
// the caller's milliseconds; nothing here reads a clock. The decoding module serialises all calls.
#ifndef AUDIO_CODING_NETEQ_NETEQ_CORE_H_
#define AUDIO_CODING_NETEQ_NETEQ_CORE_H_

#include <cstdint>

#include "audio/coding/neteq/jitter_estimator.h"
#include "audio/coding/neteq/packet_store.h"
#include "audio/coding/neteq/playout_state.h"

// Why no packet came out of the last empty stretch of requests.
enum class NetEqUnderrun : int32_t {
  kNone = 0,
  kAfterSmallPacket = 1, // the last packet played was a small one (comfort noise, a tail)
  kEmpty = 2,
  kPacketsWaiting = 3, // packets are stored but held: play-out waits for enough of them
};

struct NetEqCore {
  explicit NetEqCore(int store_bytes) : store(store_bytes) {}

  // Spacing of the playout side's requests, over windows of 100 requests.
  uint32_t previous_request_ms = 0;
  int32_t window_max_interval_ms = 0;
  int32_t previous_window_max_interval_ms = 0;
  int32_t window_min_interval_ms = 0;
  int32_t request_count = 0;

  webrtc::neteq::JitterEstimator jitter;
  webrtc::neteq::PlayoutState playout;
  int32_t smoothed_delay_ms = 0;

  int32_t expected_sequence = 0;
  uint32_t playout_ssrc = 0;
  bool initialised = false;

  int32_t miss_count = 0; // requests in a row that got no packet
  uint32_t first_miss_ms = 0;
  int32_t packet_duration_ms = 0; // typical, at most 50
  uint32_t last_played_timestamp = 0;

  bool playing = false;
  bool has_played = false; // a packet since the stream began: misses after it were concealed
  bool last_packet_small = false;
  NetEqUnderrun underrun = NetEqUnderrun::kNone;
  int32_t last_span_ms = 0;   // of the last packet examined by the current request
  int32_t last_target_ms = 0; // likewise

  webrtc::neteq::PacketStore store;
};

using NetEqPacket = webrtc::neteq::StoredPacket;

// A core with a packet store of `store_bytes` bytes (the decoding module uses 131072).
NetEqCore *NetEqCore_Create(int store_bytes);
void NetEqCore_Free(NetEqCore *core);

// Files one packet: 1 when stored, 0 when dropped (duplicate, outside the sequence window, of an
// unknown stream, no room, or a payload longer than a record can carry).
int NetEqCore_Insert(NetEqCore *core, const uint8_t *data, int length, uint32_t ssrc,
                     int payload_type, int sequence_number, uint32_t arrival_ms, uint32_t timestamp,
                     int clock_rate_hz);

// The packet to play now, or null; always writes the smoothed delay. `take_early` lets a packet
// go before its delay reached the target. The packet stays valid until it is released.
const NetEqPacket *NetEqCore_GetPacket(NetEqCore *core, bool take_early, int min_delay_ms,
                                       int max_delay_ms, int margin_ms, uint32_t now_ms,
                                       int *smoothed_delay_ms);

// Gives a packet from NetEqCore_GetPacket back.
void NetEqCore_ReleasePacket(NetEqCore *core, const NetEqPacket *packet);

#endif // AUDIO_CODING_NETEQ_NETEQ_CORE_H_
