// One direction of a network path for tests on the fake clock: datagrams are delayed, jittered,
// lost at random or in bursts, reordered, dropped above a size, and pass a bottleneck of a given
// rate and queue size whose conditions can change at any time. Deliveries run on the given
// thread when the clock reaches them. Sending is allowed from any thread.
#ifndef TESTING_SIMULATED_LINK_H_
#define TESTING_SIMULATED_LINK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

#include "base/message_handler.h"
#include "base/thread.h"
#include "rtp_rtcp/rtp_rtcp.h"

namespace webrtc {
namespace test {

struct LinkConditions {
  int delay_ms = 0;
  // A uniform extra delay of 0..jitter_ms per datagram.
  int jitter_ms = 0;
  // Whether a jittered datagram may overtake an earlier one.
  bool reorder = false;
  double loss = 0;          // chance of losing a datagram
  double burst_chance = 0;  // chance that a burst of losses starts
  int burst_length = 0;     // datagrams lost in a row once one starts
  int rate_kbps = 0;        // bottleneck rate; 0: none
  int queue_bytes = 0;      // bottleneck queue; 0: unbounded
  // Datagrams whose IP size (length + 28) exceeds this are dropped; 0: none.
  int max_ip_datagram = 0;
};

struct LinkCounters {
  int sent = 0;
  int lost = 0;          // random and burst loss
  int dropped_queue = 0; // bottleneck queue full
  int dropped_size = 0;
  int dropped_filter = 0;
  int delivered = 0;
  int64_t delivered_bytes = 0;
};

class SimulatedLink : public talk_base::MessageHandler {
public:
  // Called on the link's thread with each datagram that arrives and its arrival time.
  using Receiver = std::function<void(const uint8_t *data, size_t length, uint32_t arrival_ms)>;
  // True to drop a datagram as it is sent (a test's chosen losses).
  using Filter = std::function<bool(const uint8_t *data, size_t length)>;

  SimulatedLink(talk_base::Thread *thread, uint32_t seed = 1);
  ~SimulatedLink() override;
  SimulatedLink(const SimulatedLink &) = delete;
  SimulatedLink &operator=(const SimulatedLink &) = delete;

  void SetConditions(const LinkConditions &conditions);
  void SetReceiver(Receiver receiver);
  void SetFilter(Filter filter);
  void Send(const uint8_t *data, size_t length);

  LinkCounters Counters() const;
  // Bytes waiting in the bottleneck now.
  int QueuedBytes() const;
  // The largest bottleneck queue seen, in bytes.
  int PeakQueuedBytes() const;

  void OnMessage(talk_base::Message *message) override;

private:
  bool Lose();

  talk_base::Thread *const thread_;
  mutable std::mutex lock_;
  LinkConditions conditions_;
  Receiver receiver_;
  Filter filter_;
  std::mt19937 random_;
  int burst_left_ = 0;
  double busy_until_ms_ = 0;
  int64_t last_arrival_ms_ = 0;
  int peak_queue_ = 0;
  LinkCounters counters_;
};

// A channel's transport over a link: RTP and RTCP both go over it.
class LinkTransport : public Transport {
public:
  explicit LinkTransport(SimulatedLink *link) : link_(link) {}
  int SendPacket(int channel, const void *data, int length) override;
  int SendRTCPPacket(int channel, const void *data, int length) override;

private:
  SimulatedLink *const link_;
};

} // namespace test
} // namespace webrtc

#endif // TESTING_SIMULATED_LINK_H_
