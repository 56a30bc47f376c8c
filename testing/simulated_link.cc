#include "testing/simulated_link.h"

#include <algorithm>

#include "base/tick_time.h"

namespace webrtc {
namespace test {
namespace {

constexpr uint32_t kDeliver = 1;
constexpr int kIpUdpOverhead = 28;

struct Datagram : talk_base::MessageData {
  std::vector<uint8_t> bytes;
  uint32_t arrival_ms = 0;
};

} // namespace

SimulatedLink::SimulatedLink(talk_base::Thread *thread, uint32_t seed)
    : thread_(thread), random_(seed) {}

SimulatedLink::~SimulatedLink() { thread_->Clear(this); }

void SimulatedLink::SetConditions(const LinkConditions &conditions) {
  std::lock_guard<std::mutex> guard(lock_);
  conditions_ = conditions;
}

void SimulatedLink::SetReceiver(Receiver receiver) {
  std::lock_guard<std::mutex> guard(lock_);
  receiver_ = std::move(receiver);
}

void SimulatedLink::SetFilter(Filter filter) {
  std::lock_guard<std::mutex> guard(lock_);
  filter_ = std::move(filter);
}

bool SimulatedLink::Lose() {
  if (burst_left_ > 0) {
    --burst_left_;
    return true;
  }
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (conditions_.burst_length > 0 && chance(random_) < conditions_.burst_chance) {
    burst_left_ = conditions_.burst_length - 1;
    return true;
  }
  return chance(random_) < conditions_.loss;
}

void SimulatedLink::Send(const uint8_t *data, size_t length) {
  std::lock_guard<std::mutex> guard(lock_);
  ++counters_.sent;
  const double now = static_cast<double>(TickTime::MillisecondTimestamp());
  if (conditions_.max_ip_datagram > 0 &&
      static_cast<int>(length) + kIpUdpOverhead > conditions_.max_ip_datagram) {
    ++counters_.dropped_size;
    return;
  }
  if (filter_ && filter_(data, length)) {
    ++counters_.dropped_filter;
    return;
  }
  double leaves = now;
  if (conditions_.rate_kbps > 0) {
    const double start = std::max(now, busy_until_ms_);
    const int queued = static_cast<int>((start - now) * conditions_.rate_kbps / 8);
    if (conditions_.queue_bytes > 0 && queued + static_cast<int>(length) > conditions_.queue_bytes) {
      ++counters_.dropped_queue;
      return;
    }
    busy_until_ms_ = start + static_cast<double>(length + kIpUdpOverhead) * 8 / conditions_.rate_kbps;
    leaves = busy_until_ms_;
    peak_queue_ = std::max(peak_queue_, queued + static_cast<int>(length));
  }
  if (Lose()) {
    ++counters_.lost;
    return;
  }
  int jitter = 0;
  if (conditions_.jitter_ms > 0)
    jitter = std::uniform_int_distribution<int>(0, conditions_.jitter_ms)(random_);
  int64_t arrival = static_cast<int64_t>(leaves + 0.5) + conditions_.delay_ms + jitter;
  if (!conditions_.reorder)
    arrival = std::max(arrival, last_arrival_ms_);
  last_arrival_ms_ = std::max(last_arrival_ms_, arrival);
  auto datagram = new Datagram;
  datagram->bytes.assign(data, data + length);
  datagram->arrival_ms = static_cast<uint32_t>(arrival);
  const int delay = static_cast<int>(std::max<int64_t>(arrival - static_cast<int64_t>(now), 0));
  thread_->PostDelayed(delay, this, kDeliver, datagram);
}

void SimulatedLink::OnMessage(talk_base::Message *message) {
  std::unique_ptr<Datagram> datagram(static_cast<Datagram *>(message->pdata));
  Receiver receiver;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++counters_.delivered;
    counters_.delivered_bytes += static_cast<int64_t>(datagram->bytes.size());
    receiver = receiver_;
  }
  if (receiver)
    receiver(datagram->bytes.data(), datagram->bytes.size(), datagram->arrival_ms);
}

LinkCounters SimulatedLink::Counters() const {
  std::lock_guard<std::mutex> guard(lock_);
  return counters_;
}

int SimulatedLink::QueuedBytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  const double now = static_cast<double>(TickTime::MillisecondTimestamp());
  if (conditions_.rate_kbps <= 0 || busy_until_ms_ <= now)
    return 0;
  return static_cast<int>((busy_until_ms_ - now) * conditions_.rate_kbps / 8);
}

int SimulatedLink::PeakQueuedBytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return peak_queue_;
}

int LinkTransport::SendPacket(int, const void *data, int length) {
  if (data == nullptr || length <= 0)
    return -1;
  link_->Send(static_cast<const uint8_t *>(data), static_cast<size_t>(length));
  return length;
}

int LinkTransport::SendRTCPPacket(int channel, const void *data, int length) {
  return SendPacket(channel, data, length);
}

} // namespace test
} // namespace webrtc
