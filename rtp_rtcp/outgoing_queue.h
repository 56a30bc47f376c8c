// Paces the video packets of one RTP/RTCP manager: packets are kept in a packet history and
// queued as small descriptors in three priority lists, released every 5 ms by a byte budget that
// refills at the set rate, with a bonus for packets that have waited and a flush of everything
// once the oldest has waited 100 ms. Runs on the manager's RTP thread, which its operations
// check.
#ifndef RTP_RTCP_OUTGOING_QUEUE_H_
#define RTP_RTCP_OUTGOING_QUEUE_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "base/message_handler.h"
#include "base/thread.h"
#include "base/thread_checker.h"
#include "rtp_rtcp/packet_history.h"

namespace webrtc {

class OutgoingQueue : public talk_base::MessageHandler {
public:
  enum MessageId : uint32_t {
    kBarrier = 0, // a call (base/thread_call.h), such as WaitForPosted's
    kPass = 1,
  };

  class Callback {
  public:
    // True when the packet was taken; false ends the pass with it still at the head.
    virtual bool SendQueuedPacket(uint32_t ssrc, uint16_t sequence_number, uint32_t now_ms,
                                  const uint8_t *packet, size_t length) = 0;

  protected:
    virtual ~Callback() = default;
  };

  static constexpr int kHistorySlots = 800;
  static constexpr size_t kMaxPacketLength = 1500;

  // `callback` (not owned) takes released packets; `thread` (not owned) runs the passes.
  OutgoingQueue(Callback *callback, int32_t rate_kbps, talk_base::Thread *thread);
  ~OutgoingQueue() override;

  // Sending renews the history and starts the passes; stopping releases the history and stops
  // them, leaving the lists as they are.
  void SetSending(bool sending);
  // False for a packet over 1500 bytes, one that is not RTP, or while not sending.
  bool Enqueue(const uint8_t *packet, size_t length, int priority);
  // The rate becomes 2 × estimate + 1000 kbit/s.
  void SetRate(int32_t estimate_kbps);

  int32_t RateKbps() const { return rate_kbps_; }
  int32_t Budget() const { return budget_; }
  size_t Queued() const;

  void OnMessage(talk_base::Message *message) override;

private:
  struct Descriptor {
    uint32_t ssrc;
    uint16_t sequence_number;
    int64_t enqueued_ms;
    int32_t length;
  };
  struct PriorityList {
    std::deque<Descriptor> fifo;
    std::bitset<65536> queued; // by sequence number: no node to allocate per packet
  };

  void Pass();
  // The first non-empty list in release order, or null.
  PriorityList *NextList();

  Callback *const callback_;
  talk_base::Thread *const thread_;
  talk_base::ThreadChecker owner_;
  bool sending_ = false;
  int32_t rate_kbps_;
  int32_t budget_;
  int32_t last_pass_ms_ = 0;
  // Priorities 0, 2 and 3, in release order.
  PriorityList lists_[3];
  PacketHistory history_;
};

} // namespace webrtc

#endif // RTP_RTCP_OUTGOING_QUEUE_H_
