// Packetisation and parsing speed of the RTP/RTCP pieces, each against memcpy of the same bytes
// in the same run: "vs_memcpy" is memcpy's time over ours (how close to copying speed the work
// gets; 1 would be as fast as copying). A 1080p-sized H.264 frame stream and a 20 ms audio
// stream go through writer, header parser, receiver and payload parser; RTCP compounds (SR with
// a report block, NACK, PLI) are built by the RTCP sender and walked by the RTCP receiver.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/real_time_clock.h"
#include "bench/seconds_of.h"
#include "rtp_rtcp/rtcp_receiver.h"
#include "rtp_rtcp/rtcp_sender.h"
#include "rtp_rtcp/rtp_receiver.h"
#include "rtp_rtcp/rtp_utility.h"
#include "rtp_rtcp/rtp_writer_audio.h"
#include "rtp_rtcp/rtp_writer_video.h"

namespace {

// The time of copying `bytes` bytes `times` times, through a buffer the compiler must keep.
double MemcpySeconds(size_t bytes, int64_t times) {
  std::vector<uint8_t> from(bytes, 0x5A);
  std::vector<uint8_t> to(bytes);
  return SecondsOf([&] {
    for (int64_t i = 0; i < times; ++i) {
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  });
}

// An Annex-B access unit of the size of a 1080p key frame: SPS, PPS and one large slice.
std::vector<uint8_t> LargeAccessUnit() {
  std::vector<uint8_t> frame = {0,    0, 0, 1, 0x67, 0x64, 0x00, 0x28, 0xAC,
                                0xD9, 0, 0, 0, 1,    0x68, 0xEB, 0xE3, 0xCB};
  frame.insert(frame.end(), {0, 0, 0, 1, 0x65, 0x88});
  for (int i = 0; i < 120000; ++i)
    frame.push_back(static_cast<uint8_t>(i * 13 + 7) | 0x01);
  return frame;
}

struct Receive {
  webrtc::RealTimeClock clock;
  webrtc::RTPReceiver receiver;
  explicit Receive(bool audio) : receiver(audio, &clock) {}
  size_t Packet(const uint8_t *packet, size_t length) {
    webrtc::WebRtcRTPHeader header;
    webrtc::ParseRtpHeader(packet, length, &header);
    bool changed = false;
    const uint8_t *payload = nullptr;
    size_t payload_length = 0;
    receiver.ReceivePacket(&header, packet, static_cast<uint16_t>(length), 0, 0, &changed, &changed,
                           &payload, &payload_length);
    return payload_length;
  }
};

void Complete(webrtc::RtpPacketRecord &record, uint8_t payload_type, uint16_t sequence,
              uint32_t timestamp) {
  record.bytes[0] |= 0x80;
  record.bytes[1] = static_cast<uint8_t>((record.marker ? 0x80 : 0) | payload_type);
  webrtc::StoreBigEndian16(record.bytes + 2, sequence);
  webrtc::StoreBigEndian32(record.bytes + 4, timestamp);
  webrtc::StoreBigEndian32(record.bytes + 8, 0x1080);
}

void Report(benchmark::State &state, double ours, size_t bytes_per_iteration, int64_t packets) {
  state.counters["vs_memcpy"] = MemcpySeconds(bytes_per_iteration, state.iterations()) / ours;
  state.counters["packets_per_second"] = packets / ours;
}

void BM_H264FrameStream(benchmark::State &state) {
  const std::vector<uint8_t> frame = LargeAccessUnit();
  webrtc::RtpWriterVideo writer;
  Receive receive(false);
  receive.receiver.AddReceivePayload("H264", 122, 90000, 1, 0);
  webrtc::EncodedFrameInfo info;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  int64_t packets = 0;
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      webrtc::RtpPacketList list;
      writer.Write(122, frame.data(), frame.size(), nullptr, info, 1200, &list);
      timestamp += 3000;
      for (auto &record : list) {
        Complete(*record, 122, sequence++, timestamp);
        benchmark::DoNotOptimize(
            receive.Packet(record->bytes, static_cast<size_t>(record->length)));
      }
      packets += static_cast<int64_t>(list.size());
    }
  });
  Report(state, ours, frame.size(), packets);
}
BENCHMARK(BM_H264FrameStream);

void BM_AudioStream(benchmark::State &state) {
  const std::vector<uint8_t> frame(160, 0xD5);
  webrtc::RtpWriterAudio writer;
  Receive receive(true);
  receive.receiver.AddReceivePayload("PCMU", 0, 8000, 1, 64000);
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      webrtc::RtpPacketList list;
      uint8_t payload_type = 0;
      timestamp += 160;
      writer.Write(1, &payload_type, timestamp, frame.data(), frame.size(), frame.size(), nullptr,
                   1500, &list);
      Complete(*list[0], 0, sequence++, timestamp);
      benchmark::DoNotOptimize(
          receive.Packet(list[0]->bytes, static_cast<size_t>(list[0]->length)));
    }
  });
  Report(state, ours, frame.size(), state.iterations());
}
BENCHMARK(BM_AudioStream);

// Keeps the last compound the RTCP sender gives it.
class LastCompound : public webrtc::Transport {
public:
  int SendPacket(int, const void *, int) override { return -1; }
  int SendRTCPPacket(int, const void *data, int length) override {
    std::memcpy(bytes, data, static_cast<size_t>(length));
    this->length = static_cast<size_t>(length);
    return length;
  }
  uint8_t bytes[1500];
  size_t length = 0;
};

void BM_RtcpCompound(benchmark::State &state) {
  webrtc::RealTimeClock clock;
  webrtc::RTPReceiver rtp_receiver(false, &clock);
  webrtc::RTCPSender sender(1, false, &clock, nullptr, &rtp_receiver);
  webrtc::RTCPReceiver receiver(&clock, nullptr);
  LastCompound transport;
  sender.RegisterTransport(&transport);
  sender.SetSSRC(1);
  sender.SetRemoteSSRC(2);
  sender.SetSending(true);
  receiver.SetSSRC(2);
  receiver.SetRemoteSSRC(1);
  const uint16_t nacks[] = {10, 11, 15, 40, 41, 42, 90};
  uint32_t now = 0;
  const double ours = SecondsOf([&] {
    for (auto _ : state) {
      sender.SendRTCP(webrtc::kRtcpReport | webrtc::kRtcpNack | webrtc::kRtcpPli, 7, nacks);
      webrtc::RtcpPacketInformation information;
      receiver.IncomingRTCPPacket(transport.bytes, transport.length, &information, now += 10);
      benchmark::DoNotOptimize(information.flags);
    }
  });
  Report(state, ours, transport.length, state.iterations());
}
BENCHMARK(BM_RtcpCompound);

} // namespace

BENCHMARK_MAIN();
