// SRTP protection and unprotection of audio-sized packets (12-byte header, 160-byte payload,
// 80-bit tag). Each reports "rate_vs_libsrtp": its packet rate over the rate of libsrtp2 doing
// the same work in the same run.
#include <benchmark/benchmark.h>
#include <srtp2/srtp.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "transport/srtp_crypto_context.h"

namespace {

using Clock = std::chrono::steady_clock;
// Must match the last four header bytes in FillRtp, since the contexts under test are created for
// this SSRC.
constexpr uint32_t kSsrc = 0x11223344;
constexpr size_t kPayload = 160;

// Both libraries get this same key and salt, 16 and 14 bytes, so that they do the same work.
voip::SrtpMasterKey BenchKey() {
  voip::SrtpMasterKey master;
  master.key.assign(16, 0x2B);
  master.salt.assign(14, 0x7E);
  return master;
}

// `packet` must already hold at least 172 bytes. Only the sequence number varies, high byte first:
// 0x1234 is stored as 0x12, 0x34.
void FillRtp(std::vector<uint8_t> *packet, uint16_t sequence) {
  const uint8_t header[12] = {0x80,
                              0,
                              static_cast<uint8_t>(sequence >> 8),
                              static_cast<uint8_t>(sequence),
                              0,
                              0,
                              0,
                              0,
                              0x11,
                              0x22,
                              0x33,
                              0x44};
  std::memcpy(packet->data(), header, sizeof(header));
  // Protection encrypts in place, so the payload is reset to plain bytes before each round.
  std::memset(packet->data() + 12, 0x55, kPayload);
}

// Fills `key` with the master key followed by the salt, 30 bytes in one run as libsrtp expects
// them. The caller owns the session and must release it with srtp_dealloc.
srtp_t LibSrtpSession(srtp_ssrc_type_t direction, std::vector<uint8_t> *key) {
  const voip::SrtpMasterKey master = BenchKey();
  key->assign(master.key.begin(), master.key.end());
  key->insert(key->end(), master.salt.begin(), master.salt.end());
  srtp_policy_t policy;
  // Zeroing also leaves the policy's `next` pointer null, which ends the list that srtp_create
  // walks.
  std::memset(&policy, 0, sizeof(policy));
  srtp_crypto_policy_set_rtp_default(&policy.rtp);
  srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
  policy.ssrc.type = direction;
  policy.key = key->data();
  policy.window_size = 128;
  srtp_t session = nullptr;
  srtp_create(&session, &policy);
  return session;
}

// Seconds per packet for libsrtp2 protecting and, when `unprotect`, also unprotecting.
double LibSrtpSeconds(bool unprotect) {
  // Below 65536, so the 16-bit sequence number does not wrap here.
  constexpr int kRounds = 50000;
  std::vector<uint8_t> out_key, in_key;
  srtp_t out = LibSrtpSession(ssrc_any_outbound, &out_key);
  srtp_t in = LibSrtpSession(ssrc_any_inbound, &in_key);
  std::vector<uint8_t> packet(12 + kPayload + SRTP_MAX_TRAILER_LEN);
  const auto start = Clock::now();
  for (int i = 0; i < kRounds; ++i) {
    FillRtp(&packet, static_cast<uint16_t>(i));
    // Set again in each round because the calls change it: 172 goes in, 182 comes out with the
    // 10-byte tag, and unprotecting brings it back to 172.
    int length = 12 + kPayload;
    srtp_protect(out, packet.data(), &length);
    if (unprotect)
      srtp_unprotect(in, packet.data(), &length);
    benchmark::DoNotOptimize(packet.data());
  }
  // The time includes FillRtp, as the measured loop below does, so both sides carry that cost.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
  srtp_dealloc(out);
  srtp_dealloc(in);
  return seconds;
}

void BM_SrtpProtectUnprotect(benchmark::State &state) {
  // The library must be initialised before LibSrtpSeconds creates its sessions.
  srtp_init();
  const bool unprotect = state.range(0) != 0;
  const double reference = LibSrtpSeconds(unprotect);
  voip::SrtpCryptoContext sender(BenchKey(), kSsrc), receiver(BenchKey(), kSsrc);
  std::vector<uint8_t> packet(12 + kPayload + 20);
  // Starts at 0 together with the new contexts of each run, and wraps from 65535 to 0 in runs
  // longer than 65536 packets.
  uint16_t sequence = 0;
  for (auto _ : state) {
    FillRtp(&packet, sequence++);
    size_t length = 12 + kPayload;
    sender.Protect(packet.data(), &length, packet.size());
    if (unprotect)
      receiver.Unprotect(packet.data(), &length);
    benchmark::DoNotOptimize(packet.data());
  }
  state.SetItemsProcessed(state.iterations());
  // kIsRate divides the value by the run's time. With a reference of 1 microsecond per packet,
  // 1,000,000 packets in 2 s give 1 / 2 = 0.5, half the rate of libsrtp2.
  state.counters["rate_vs_libsrtp"] = benchmark::Counter(
      reference * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// 0 measures protection alone, 1 protection followed by unprotection.
BENCHMARK(BM_SrtpProtectUnprotect)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
