// The whole RTP send path against the bare sockets it ends in, and the receive-side statistics
// against the time a video packet has. "vs_sockets" is the sockets' time over ours for the same
// packets (1 would be no cost above the sockets). Video frames go from SendOutgoingVideo through
// packetisation, the outgoing queue, the module and a UDP socket pair on 127.0.0.1 into a
// receiving module's IncomingPacket. The clock is a fake one stepped 5 ms whenever nothing
// arrives, so pacing costs no real time; the receiver's reports reach the sender, whose estimate
// sets the queue's rate high enough that a frame leaves in one pass (the label says the rate).
// So each frame pays one clock step, one pass and the polls of the thread around it, all
// counted as ours. Audio frames go from SendOutgoingData the same way without a queue.
// "share_of_packet_time" is the statistics' time per video packet (delay tracker, 4000-cell bank,
// accumulator) over 0.5 ms, the spacing at 2000 packets a second; its label says how many cells
// the processor steps at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "base/thread.h"
#include "bench/seconds_of.h"
#include "rtp_rtcp/bottleneck_cells.h"
#include "rtp_rtcp/receive_side_statistics.h"
#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"
#include "rtp_rtcp/rtp_rtcp_test_support.h"
#include "testing/fake_clock.h"

namespace {

// A connected pair of UDP sockets on 127.0.0.1.
class SocketPair {
public:
  SocketPair() : send_(Bound()), receive_(Bound()) {
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    getsockname(receive_, reinterpret_cast<sockaddr *>(&address), &length);
    connect(send_, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    int buffer = 8 << 20;
    setsockopt(receive_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    setsockopt(send_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
  }
  ~SocketPair() {
    close(send_);
    close(receive_);
  }
  void Send(const void *data, size_t length) { send(send_, data, length, 0); }
  // One datagram into `buffer`, or 0 when none waits.
  size_t Receive(uint8_t *buffer, size_t size) {
    const ssize_t got = recv(receive_, buffer, size, MSG_DONTWAIT);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

private:
  static int Bound() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    return fd;
  }
  int send_;
  int receive_;
};

// RTP over the pair, RTCP nowhere; counts what it sent and keeps it for the sockets-only reference.
class PairTransport : public webrtc::Transport {
public:
  explicit PairTransport(SocketPair *pair) : pair_(pair) {}
  int SendPacket(int, const void *data, int length) override {
    pair_->Send(data, static_cast<size_t>(length));
    ++count;
    if (recording)
      sent.emplace_back(static_cast<const uint8_t *>(data),
                        static_cast<const uint8_t *>(data) + length);
    return length;
  }
  int SendRTCPPacket(int, const void *, int length) override { return length; }
  int64_t count = 0;
  bool recording = false;
  std::vector<std::vector<uint8_t>> sent;

private:
  SocketPair *pair_;
};

// One packet into `module`, whose parsed header and payload the bench has no use for.
void Feed(webrtc::RtpRtcp *module, const uint8_t *data, size_t length, uint32_t arrival_ms) {
  webrtc::DeliverPacket(module, data, length, arrival_ms);
}

// The receiver's reports into the sending module, on the one thread both run on.
class ReportTransport : public webrtc::Transport {
public:
  int SendPacket(int, const void *, int length) override { return length; }
  int SendRTCPPacket(int, const void *data, int length) override {
    Feed(sender, static_cast<const uint8_t *>(data), static_cast<size_t>(length), 0);
    return length;
  }
  webrtc::RtpRtcp *sender = nullptr;
};

struct Path {
  // `kbps` is the sender's start and largest estimate.
  Path(bool audio, uint16_t kbps)
      : sender(audio, &thread), receiver(audio, &thread), transport(&pair) {
    send_module = sender.CreateRtpRtcp(0, kbps, 30, kbps);
    receive_module = receiver.CreateRtpRtcp(0);
    send_module->RegisterTransport(&transport);
    send_module->SetSendingStatus(true);
    reports.sender = send_module;
    receive_module->RegisterTransport(&reports);
  }
  // Delivers what was sent and not yet read, at most `most` packets; the number delivered. Like
  // the reference, it reads no empty socket.
  int Drain(int most) {
    int packets = 0;
    uint8_t buffer[2048];
    const uint32_t arrival_ms = static_cast<uint32_t>(clock.TimeNanos() / 1000000);
    const int64_t waiting = std::min<int64_t>(most, transport.count - received);
    for (size_t length; packets < waiting && (length = pair.Receive(buffer, sizeof(buffer))) > 0;
         ++packets)
      Feed(receive_module, buffer, length, arrival_ms);
    received += packets;
    return packets;
  }
  // Runs the thread's due work, stepping the clock 5 ms whenever the work so far did not bring
  // `packets`; the number of steps.
  int Deliver(int packets) {
    int steps = 0;
    for (int arrived = 0;;) {
      thread.ProcessMessages(0);
      arrived += Drain(packets - arrived);
      if (arrived == packets)
        return steps;
      clock.AdvanceTimeMillis(5);
      ++steps;
    }
  }

  talk_base::ScopedFakeClock clock;
  talk_base::AutoThread thread;
  webrtc::RtpRtcpMgrImpl sender;
  webrtc::RtpRtcpMgrImpl receiver;
  SocketPair pair;
  PairTransport transport;
  ReportTransport reports;
  webrtc::RtpRtcp *send_module = nullptr;
  webrtc::RtpRtcp *receive_module = nullptr;
  int64_t received = 0;
};

double SocketsOnly(SocketPair &pair, const std::vector<std::vector<uint8_t>> &packets,
                   int64_t rounds) {
  uint8_t buffer[2048];
  return SecondsOf([&] {
    for (int64_t round = 0; round < rounds; ++round) {
      for (const std::vector<uint8_t> &packet : packets)
        pair.Send(packet.data(), packet.size());
      for (size_t got = 0; got < packets.size();)
        got += pair.Receive(buffer, sizeof(buffer)) > 0 ? 1 : 0;
    }
  });
}

void Report(benchmark::State &state, double ours, double sockets, int64_t packets) {
  state.counters["vs_sockets"] = sockets / ours;
  state.counters["packets_per_second"] = static_cast<double>(packets) / ours;
}

// One 10-packet video frame per iteration.
void BM_VideoSendPathOverUdp(benchmark::State &state) {
  // Twice this plus 1000 kbit/s refills the queue's whole 16384-byte budget in one 5 ms pass.
  constexpr uint16_t kEstimateKbps = 16000;
  Path path(false, kEstimateKbps);
  const std::vector<uint8_t> frame(10 * 1300, 0x31);
  webrtc::EncodedFrameInfo info;
  info.frame_type = webrtc::kVideoFrameDelta;
  uint32_t timestamp = 0;
  path.transport.recording = true;
  path.sender.SendOutgoingVideo(120, timestamp, frame.data(), frame.size(), nullptr, info);
  for (int pass = 0; pass < 50; ++pass) // 250 ms of the stepped clock: the frame is out
    path.clock.AdvanceTimeMillis(5), path.thread.ProcessMessages(0), path.Drain(INT_MAX);
  const int per_frame = static_cast<int>(path.transport.sent.size());
  path.transport.recording = false;
  // Until the receiver's first report has set the queue's rate from the estimate.
  int steps = INT_MAX;
  for (int warm = 0; warm < 100 && steps > 1; ++warm) {
    path.sender.SendOutgoingVideo(120, timestamp += 3000, frame.data(), frame.size(), nullptr,
                                  info);
    steps = path.Deliver(per_frame);
  }
  if (steps > 1) {
    state.SkipWithError("the queue still spreads a frame over several passes");
    return;
  }
  double ours = 0;
  int64_t clock_steps = 0;
  for (auto _ : state) {
    ours += SecondsOf([&] {
      path.sender.SendOutgoingVideo(120, timestamp += 3000, frame.data(), frame.size(), nullptr,
                                    info);
      clock_steps += path.Deliver(per_frame);
    });
  }
  Report(state, ours, SocketsOnly(path.pair, path.transport.sent, state.iterations()),
         state.iterations() * per_frame);
  state.counters["clock_steps_per_frame"] =
      static_cast<double>(clock_steps) / static_cast<double>(state.iterations());
  state.SetLabel("queue at " + std::to_string(2 * kEstimateKbps + 1000) + " kbit/s");
}
BENCHMARK(BM_VideoSendPathOverUdp)->Unit(benchmark::kMicrosecond);

// One 20 ms PCMU frame per iteration.
void BM_AudioSendPathOverUdp(benchmark::State &state) {
  Path path(true, 2000);
  webrtc::EncodedAudioFrame frame;
  frame.frame_type = webrtc::kAudioFrameSpeech;
  frame.payload_type = 0;
  frame.payload.assign(160, 0xD5);
  frame.payload_length = 160;
  path.transport.recording = true;
  path.sender.SendOutgoingData(frame, 0);
  path.Deliver(1);
  path.transport.recording = false;
  double ours = 0;
  for (auto _ : state) {
    ours += SecondsOf([&] {
      frame.timestamp += 160;
      path.sender.SendOutgoingData(frame, 0);
      path.Deliver(1);
    });
  }
  Report(state, ours, SocketsOnly(path.pair, path.transport.sent, state.iterations()),
         state.iterations());
}
BENCHMARK(BM_AudioSendPathOverUdp)->Unit(benchmark::kMicrosecond);

// One received video packet's statistics per iteration, packets 0.5 ms apart.
void BM_ReceiveSideCostPerVideoPacket(benchmark::State &state) {
  webrtc::DelayTracker tracker;
  webrtc::DelayTracker_Reset(&tracker, 90000);
  std::unique_ptr<webrtc::BottleneckBank, void (*)(webrtc::BottleneckBank *)> bank(
      webrtc::BottleneckBank_Create(4000), webrtc::BottleneckBank_Free);
  webrtc::BwAccumulator accumulator;
  int64_t packet = 0;
  double ours = 0;
  for (auto _ : state) {
    ours += SecondsOf([&] {
      const int32_t arrival =
          100000 + static_cast<int32_t>(packet / 2) + static_cast<int32_t>((packet * 7919) % 5);
      const uint32_t timestamp = static_cast<uint32_t>(packet * 45);
      const int32_t expected = webrtc::DelayTracker_Update(&tracker, timestamp, arrival);
      webrtc::BottleneckResult result;
      webrtc::BottleneckBank_Update(bank.get(), 1200, arrival, expected, &result);
      webrtc::BwAccumulator_Add(&accumulator, result.rate_kbps, result.ratio >= 0.5f,
                                static_cast<uint32_t>(arrival), result.peak_queue_bytes,
                                result.peak_queue_ms);
      benchmark::DoNotOptimize(result);
      ++packet;
    });
  }
  state.counters["share_of_packet_time"] = ours / static_cast<double>(state.iterations()) / 0.0005;
  state.SetLabel(std::to_string(webrtc::bottleneck_cells::VectorSteps().front().width) +
                 " cells a step");
}
BENCHMARK(BM_ReceiveSideCostPerVideoPacket)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
