// UDP packets per second from one thread to another over loopback: through AsyncUDPSocket on
// each thread's PhysicalSocketServer, and through plain blocking sendto/recvfrom on raw
// descriptors. Reports "rate_vs_blocking": our packet rate over the plain one (1 is as fast).
// The sender keeps at most kWindow packets in flight so that neither run loses packets.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>

#include "base/async_udp_socket.h"
#include "base/physical_socket_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 256;
constexpr int64_t kWindow = 64;
// A voice packet: RTP header and 20 ms of a wide-band codec.
constexpr size_t kPacketSize = 172;

const talk_base::SocketAddress kLoopbackAnyPort("127.0.0.1", 0);

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void WaitForWindow(int64_t sent, const std::atomic<int64_t> &received, int64_t window) {
  while (sent - received.load(std::memory_order_acquire) >= window)
    std::this_thread::yield();
}

// Receives on its own thread through a packet socket, counting packets.
class PacketSocketReceiver : public sigslot::has_slots {
public:
  PacketSocketReceiver() {
    std::promise<talk_base::SocketAddress> bound;
    std::future<talk_base::SocketAddress> address = bound.get_future();
    thread_ = std::thread([this, &bound] { Run(&bound); });
    address_ = address.get();
  }
  ~PacketSocketReceiver() {
    stop_ = true;
    server_.WakeUp();
    thread_.join();
  }

  const talk_base::SocketAddress &address() const { return address_; }
  std::atomic<int64_t> received{0};

private:
  void Run(std::promise<talk_base::SocketAddress> *bound) {
    talk_base::AsyncSocket *raw = server_.CreateAsyncSocket(talk_base::SocketFactory::kDatagram);
    raw->Bind(kLoopbackAnyPort);
    talk_base::AsyncUDPSocket socket(raw);
    socket.SignalReadPacket.connect(this, &PacketSocketReceiver::OnPacket);
    bound->set_value(socket.GetLocalAddress());
    while (!stop_)
      server_.Wait(-1, true);
  }
  void OnPacket(talk_base::AsyncPacketSocket *, const char *, size_t,
                const talk_base::SocketAddress &) {
    received.fetch_add(1, std::memory_order_release);
  }

  talk_base::PhysicalSocketServer server_;
  std::atomic<bool> stop_{false};
  talk_base::SocketAddress address_;
  std::thread thread_;
};

int BoundLoopbackDescriptor(sockaddr_in *address) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof(any));
  socklen_t length = sizeof(*address);
  getsockname(fd, reinterpret_cast<sockaddr *>(address), &length);
  return fd;
}

// The reference: the same transfer with blocking system calls; an empty datagram stops it.
double PlainTransferSeconds(int64_t packets) {
  sockaddr_in receiver_address{};
  const int receiver_fd = BoundLoopbackDescriptor(&receiver_address);
  sockaddr_in sender_address{};
  const int sender_fd = BoundLoopbackDescriptor(&sender_address);
  std::atomic<int64_t> received{0};
  std::thread receiver([&] {
    char buffer[2048];
    while (recvfrom(receiver_fd, buffer, sizeof(buffer), 0, nullptr, nullptr) > 0)
      received.fetch_add(1, std::memory_order_release);
  });
  const char payload[kPacketSize] = {};
  const auto *to = reinterpret_cast<const sockaddr *>(&receiver_address);
  const Clock::time_point start = Clock::now();
  for (int64_t sent = 0; sent < packets; ++sent) {
    WaitForWindow(sent, received, kWindow);
    sendto(sender_fd, payload, sizeof(payload), 0, to, sizeof(receiver_address));
  }
  WaitForWindow(packets, received, 1);
  const double seconds = Seconds(Clock::now() - start);
  sendto(sender_fd, payload, 0, 0, to, sizeof(receiver_address));
  receiver.join();
  close(sender_fd);
  close(receiver_fd);
  return seconds;
}

void BM_UdpPacketSocketThroughput(benchmark::State &state) {
  PacketSocketReceiver receiver;
  talk_base::PhysicalSocketServer server;
  talk_base::AsyncSocket *raw = server.CreateAsyncSocket(talk_base::SocketFactory::kDatagram);
  raw->Bind(kLoopbackAnyPort);
  talk_base::AsyncUDPSocket sender(raw);
  const char payload[kPacketSize] = {};
  int64_t sent = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      WaitForWindow(sent, receiver.received, kWindow);
      // A full send buffer is waited out: a lost packet would stall the count.
      while (sender.SendTo(payload, sizeof(payload), receiver.address()) < 0)
        std::this_thread::yield();
      ++sent;
    }
    WaitForWindow(sent, receiver.received, 1);
  }
  const double ours = Seconds(Clock::now() - start);
  state.SetItemsProcessed(sent);
  state.counters["rate_vs_blocking"] = PlainTransferSeconds(sent) / ours;
}
BENCHMARK(BM_UdpPacketSocketThroughput)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
