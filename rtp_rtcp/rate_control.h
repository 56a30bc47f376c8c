// The send-rate controller a video module runs on each receiver report while transport feedback
// is not in charge: loss above about 4 % lowers the rate in proportion, a rising round-trip time
// by fixed factors; otherwise the rate grows by 5 % at most once a second, five seconds after
// the last decrease, held below the level of earlier decreases. The module's thread calls it;
// its lock also covers SetRates and Reset from set-up calls.
#ifndef RTP_RTCP_RATE_CONTROL_H_
#define RTP_RTCP_RATE_CONTROL_H_

#include <cstdint>

namespace webrtc {

struct RateControl;

RateControl *RateControl_Create(int32_t id);
void RateControl_Free(RateControl *control);
// Rates in kbit/s; a maximum of 0 keeps the one set before.
void RateControl_SetRates(RateControl *control, uint32_t start_kbps, uint32_t min_kbps,
                          uint32_t max_kbps);
// Forgets the round-trip history.
void RateControl_Reset(RateControl *control);
// One receiver report: the new rate in bit/s, and the smoothed loss fraction written back to
// `loss_fraction` (in 1/256). -1, with only the loss and round-trip bookkeeping done, while no
// current rate is set.
int32_t RateControl_OnReceiverReport(RateControl *control, uint32_t extended_highest_sequence,
                                     uint32_t total_send_rate, uint32_t retransmission_rate,
                                     uint32_t media_send_rate, uint16_t rtt_ms,
                                     uint8_t *loss_fraction, uint32_t *new_rate);

} // namespace webrtc

#endif // RTP_RTCP_RATE_CONTROL_H_
