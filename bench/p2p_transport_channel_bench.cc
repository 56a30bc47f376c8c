// Packets per second through two connected P2P channels on loopback (one thread, each packet
// sent and received before the window moves on), and "rate_vs_udp": that rate over the rate of
// plain non-blocking UDP sockets doing the same in the same run (1 is as fast).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/thread.h"
#include "testing/loopback_adapter.h"
#include "transport/basic_network_manager.h"
#include "transport/basic_port_allocator.h"
#include "transport/transport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kChannel[] = "audio_rtp";
constexpr size_t kPacketSize = 172;
// Both loops send this many packets and then read them all, which bounds what waits in the receive
// buffer. It divides the 200000 packets of the plain run exactly, into 6250 windows.
constexpr int kWindow = 32;

// One end of the connection. There is no signalling between the ends: candidates collect in
// pending_ until the benchmark hands them across with Deliver.
class Side : public sigslot::has_slots {
public:
  Side()
      : network_manager_(talk_base::LoopbackAdapter()), allocator_(&network_manager_),
        transport_(&allocator_) {
    // Keeps the channels off TCP, so that the comparison is with UDP on both sides.
    allocator_.set_flags(cricket::PORTALLOCATOR_DISABLE_TCP);
    transport_.SignalCandidatesReady.connect(this, &Side::OnCandidates);
    // The transport makes the channel and takes it back by name in the destructor; channel_ is a
    // plain pointer that must not be used after that.
    channel_ = transport_.CreateChannel(kChannel, 0x80000, 0x10000);
    channel_->SignalPacketReceived.connect(this, &Side::OnPacket);
  }
  ~Side() override { transport_.DestroyChannel(kChannel); }

  void OnCandidates(const std::vector<cricket::Candidate> &candidates) {
    pending_.insert(pending_.end(), candidates.begin(), candidates.end());
  }
  void OnPacket(const std::string &, const char *, size_t) { ++received_; }
  void Deliver(Side *other) {
    // Clearing the list afterwards means that each candidate is handed over once, however often
    // the connecting loop calls this.
    for (const cricket::Candidate &candidate : pending_)
      other->transport_.AddRemoteCandidate(candidate);
    pending_.clear();
  }

  // The order of these three matters: the allocator points to the network manager and the
  // transport to the allocator, so each must be built after, and destroyed before, what it points
  // to.
  talk_base::BasicNetworkManager network_manager_;
  cricket::BasicPortAllocator allocator_;
  cricket::Transport transport_;
  cricket::TransportChannelImpl *channel_;
  std::vector<cricket::Candidate> pending_;
  // Runs on over all windows and is never reset.
  int64_t received_ = 0;
};

// Seconds per packet through two plain UDP sockets, with the same window.
double PlainUdpSeconds() {
  const int a = socket(AF_INET, SOCK_DGRAM, 0);
  const int b = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port is still 0, so the kernel picks a free one; getsockname then writes it into address,
  // which becomes the destination of every sendto.
  bind(b, reinterpret_cast<sockaddr *>(&address), sizeof(address));
  getsockname(b, reinterpret_cast<sockaddr *>(&address), &length);
  char packet[kPacketSize] = {};
  char buffer[2048];
  constexpr int kPackets = 200000;
  const auto start = Clock::now();
  for (int sent = 0; sent < kPackets; sent += kWindow) {
    for (int i = 0; i < kWindow; ++i)
      sendto(a, packet, sizeof(packet), 0, reinterpret_cast<sockaddr *>(&address), length);
    for (int i = 0; i < kWindow; ++i)
      recv(b, buffer, sizeof(buffer), 0);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(a);
  close(b);
  return seconds / kPackets;
}

void BM_P2PChannelPacketsOnLoopback(benchmark::State &state) {
  const double plain = PlainUdpSeconds();
  // Declared before both sides, so it outlives them.
  talk_base::AutoThread thread;
  Side a;
  Side b;
  a.transport_.ConnectChannels(false);
  b.transport_.ConnectChannels(false);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // Each pass runs the queued work, swaps new candidates and then lets the socket server wait
  // briefly for traffic. Both directions must be writable to leave before the deadline.
  while (!(a.channel_->writable() && b.channel_->writable()) && Clock::now() < deadline) {
    thread.ProcessMessages(0);
    a.Deliver(&b);
    b.Deliver(&a);
    thread.socketserver()->Wait(1, true);
  }
  // Only a sends in the measured loop, so only its channel has to be writable.
  if (!a.channel_->writable()) {
    state.SkipWithError("channels did not connect");
    return;
  }
  const std::string packet(kPacketSize, 'm');
  for (auto _ : state) {
    // An absolute count: with 64 packets received so far, the window is done at 96.
    const int64_t target = b.received_ + kWindow;
    for (int i = 0; i < kWindow; ++i)
      a.channel_->SendPacket(packet.data(), packet.size());
    const auto give_up = Clock::now() + std::chrono::seconds(1);
    while (b.received_ < target) {
      thread.ProcessMessages(0);
      // A lost packet is not sent again, so without this limit the loop would never end.
      if (Clock::now() > give_up) {
        state.SkipWithError("packets lost on loopback");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kWindow);
  // kIsRate divides by the measured time. At 2 us per plain packet, a million packets in 4 s give
  // 2 / 4 = 0.5.
  state.counters["rate_vs_udp"] = benchmark::Counter(
      plain * static_cast<double>(state.iterations() * kWindow), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_P2PChannelPacketsOnLoopback);

} // namespace

BENCHMARK_MAIN();
