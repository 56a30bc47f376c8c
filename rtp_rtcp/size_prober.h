// Finds the largest packet the path carries: probes of growing sizes go to the peer as RTCP APP
// messages (subtype 2, name 2), the peer acknowledges the sizes it received, and the largest
// confirmed size becomes the module's maximum packet size. One per video module, on its thread;
// a lock also guards the received-message path.
#ifndef RTP_RTCP_SIZE_PROBER_H_
#define RTP_RTCP_SIZE_PROBER_H_

#include <cstddef>
#include <cstdint>

namespace webrtc {

struct SizeProber;

// The largest probing message either side takes (probe data and acknowledgements); a probe
// message is its size + 9 bytes, so the ladder tops out below 1364.
constexpr size_t kMaxSizeProbeMessage = 1372;

SizeProber *SizeProber_Create();
void SizeProber_Free(SizeProber *prober);
// Forgets the probes in flight and waiting, the confirmed size and the back-off.
void SizeProber_Reset(SizeProber *prober);
// Probes are made only while enabled.
void SizeProber_SetEnabled(SizeProber *prober, bool enabled);
// A probe message (its size + 9 bytes) in `buffer` of `capacity` bytes, when one is due. The
// ladder stops where the next probe would not fit the buffer or a peer's prober.
bool SizeProber_MakeProbe(SizeProber *prober, uint32_t now_ms, uint8_t *buffer, size_t capacity,
                          size_t *length);
// An acknowledgement of the probes received (at most 500 bytes, and no more than `capacity`), at
// most every 50 ms; the sizes that do not fit wait for the next.
bool SizeProber_MakeAck(SizeProber *prober, uint32_t now_ms, uint8_t *buffer, size_t capacity,
                        size_t *length);
// A probe or acknowledgement from the peer; anything malformed is ignored, and an acknowledgement
// confirms only sizes that were probed since the last reset.
void SizeProber_OnMessage(SizeProber *prober, const uint8_t *data, size_t length);
// The largest size the peer confirmed, 0 before any.
uint16_t SizeProber_ConfirmedSize(SizeProber *prober);

} // namespace webrtc

#endif // RTP_RTCP_SIZE_PROBER_H_
