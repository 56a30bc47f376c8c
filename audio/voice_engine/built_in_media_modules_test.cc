/*
 * Takes modules from the process-wide factory and puts them to work: encoding, decoding, an RTP
 * exchange between two managers, level measurement and a full engine start. The RTP test is the
 * most involved. Its modules send into in-memory queues, the test thread carries the packets
 * across to the other side, and locks guard what the modules' callbacks share with the test. Tests
 * that use a network thread start it before anything is built on it.
 */
#include "audio/voice_engine/built_in_media_modules.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "audio/codecs/g711.h"
#include "audio/coding/audio_codec_table.h"
#include "audio/coding/audio_decoding_module.h"
#include "audio/processing/audio_processing.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voice_engine.h"
#include "base/thread.h"
#include "media/audio_frame.h"
#include "rtp_rtcp/rtp_rtcp_test_support.h"
#include "rtp_rtcp/rtp_utility.h"
#include "testing/wait_until.h"

namespace webrtc {
namespace voe {
namespace {

// The shipped factory's resampler and coding module are the real ones.
TEST(BuiltInMediaModulesTest, ResamplerAndCodingModuleWork) {
  BuiltInMediaModules &modules = BuiltInMediaModules::Process();
  std::unique_ptr<Resampler> resampler = modules.CreateResampler();
  ASSERT_TRUE(resampler);
  EXPECT_EQ(0, resampler->Reset(16000, 48000, kResamplerSynchronous));

  std::unique_ptr<AudioCodingModule> coding = modules.CreateAudioCodingModule();
  ASSERT_TRUE(coding);
  ASSERT_EQ(0, coding->SetSendCodec(CodecRow(7)->codec));
  AudioFrame frame;
  frame.sample_rate_hz_ = 48000;
  frame.num_channels_ = 1;
  frame.samples_per_channel_ = 480;
  EncodedAudioFrame encoded;
  // A 10 ms block is 480 samples at 48 kHz, but the PCMU packet spans 20 ms, so the first block is
  // only held. The second completes it: 20 ms at 8 kHz and one byte per sample make 160 bytes.
  EXPECT_EQ(0, coding->EncodeAudioBlock(frame, 0, encoded));
  EXPECT_EQ(160, coding->EncodeAudioBlock(frame, 480, encoded));
  EXPECT_EQ(0, encoded.payload_type);
  EXPECT_EQ(160u, encoded.payload_length);
}

// The shipped factory's decoding module is the real one: PCMU packets come out as their tone.
TEST(BuiltInMediaModulesTest, DecodingModulePlaysReceivedPackets) {
  std::unique_ptr<AudioDecodingModule> decoding =
      BuiltInMediaModules::Process().CreateAudioDecodingModule(1);
  ASSERT_TRUE(decoding);
  int loudest = 0;
  AudioFrame frame;
  for (int i = 0; i < 30; ++i) {
    // The sign flips every 4 samples, so a cycle takes 8 samples, which at 8 kHz is 1000 Hz.
    int16_t tone[160];
    for (int n = 0; n < 160; ++n)
      tone[n] = static_cast<int16_t>((n / 4) % 2 == 0 ? 8000 : -8000); // 1000 Hz square
    uint8_t payload[160];
    ASSERT_EQ(160, G711_EncodeU(tone, 160, payload));
    WebRtcRTPHeader header;
    header.payload_type = 0;
    header.sequence_number = static_cast<uint16_t>(i);
    header.timestamp = static_cast<uint32_t>(i * 160);
    header.ssrc = 0x1234;
    // Each packet holds 20 ms, so the scripted clock moves 20 ms per packet and two 10 ms pulls of
    // 80 samples follow it. Input and output thus stay in balance and the test needs no real
    // waiting.
    const auto now = static_cast<uint32_t>(i * 20);
    ASSERT_EQ(0, decoding->IncomingPacket(payload, 160, header, now));
    for (uint32_t t = now; t < now + 20; t += 10) {
      int delay = 0;
      ASSERT_EQ(0, decoding->PullAudio10Ms(8000, frame, t, 0, &delay));
      ASSERT_EQ(80, frame.samples_per_channel_);
      for (int n = 0; n < 80; ++n)
        loudest = std::max(loudest, std::abs(static_cast<int>(frame.data_[n])));
    }
  }
  // Silence or heavily attenuated output fails here, while the gap below 8000 leaves room for the
  // loss of mu-law coding.
  EXPECT_GT(loudest, 7000);
}

// Keeps what a module sends, for the test thread to hand to the peer's module.
class QueueTransport : public Transport {
public:
  // Returning the full length tells the module that the packet was sent.
  int SendPacket(int, const void *data, int length) override { return Keep(rtp, data, length); }
  int SendRTCPPacket(int, const void *data, int length) override {
    return Keep(rtcp, data, length);
  }
  // Swaps the queue out under the lock, so the caller can parse the packets without blocking a
  // sender. The argument must be this object's own rtp or rtcp, since only those are guarded by
  // this lock.
  std::vector<std::vector<uint8_t>> Take(std::vector<std::vector<uint8_t>> &queue) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::vector<uint8_t>> taken;
    taken.swap(queue);
    return taken;
  }
  std::mutex lock;
  std::vector<std::vector<uint8_t>> rtp;
  std::vector<std::vector<uint8_t>> rtcp;

private:
  // Copies the bytes, because the packet is read later, after the sending call has returned.
  int Keep(std::vector<std::vector<uint8_t>> &queue, const void *data, int length) {
    std::lock_guard<std::mutex> guard(lock);
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    queue.emplace_back(bytes, bytes + length);
    return length;
  }
};

// Remembers the latest report for the test thread, which must take the lock before reading. The -1
// starting values differ from the zeros expected later, so a missing callback cannot pass for a
// clean report.
class RecordingAudioFeedback : public RtpAudioFeedback {
public:
  void OnReceivedFeedback(int32_t fraction_lost, int32_t, int mode, int64_t) override {
    std::lock_guard<std::mutex> guard(lock);
    ++reports;
    last_fraction_lost = fraction_lost;
    last_mode = mode;
  }
  std::mutex lock;
  int reports = 0;
  int32_t last_fraction_lost = -1;
  int last_mode = -1;
};

// The shipped factory's RTP manager, on its own network thread: two managers' modules exchange
// audio, a telephone event and RTCP reports, each side's reports reaching the other's encoder
// feedback.
TEST(BuiltInMediaModulesTest, RtpManagerCarriesAudioEventsAndReports) {
  talk_base::Thread network;
  ASSERT_TRUE(network.Start());
  BuiltInMediaModules &modules = BuiltInMediaModules::Process();
  EXPECT_EQ(modules.CreateRtpRtcpMgr(nullptr), nullptr);
  std::unique_ptr<RtpRtcpMgr> manager_a = modules.CreateRtpRtcpMgr(&network);
  std::unique_ptr<RtpRtcpMgr> manager_b = modules.CreateRtpRtcpMgr(&network);
  ASSERT_TRUE(manager_a && manager_b);
  RecordingAudioFeedback feedback_a;
  manager_a->RegisterAudioFeedback(&feedback_a);
  RtpRtcp *a = manager_a->CreateRtpRtcp(1);
  RtpRtcp *b = manager_b->CreateRtpRtcp(1);
  ASSERT_TRUE(a && b);
  QueueTransport to_b;
  QueueTransport to_a;
  a->RegisterTransport(&to_b);
  b->RegisterTransport(&to_a);

  EncodedAudioFrame frame;
  frame.frame_type = kAudioFrameSpeech;
  frame.payload_type = 0; // PCMU
  frame.payload.assign(160, 0xD5);
  frame.payload_length = 160;
  // Must produce no packet: the count of exactly 12 at B further down would be off if this frame
  // went out.
  manager_a->SendOutgoingData(frame, 0); // nobody sends yet
  a->SetSendingStatus(true);
  b->SetSendingStatus(true);

  struct Received {
    std::vector<uint16_t> sequence_numbers;
    std::vector<uint8_t> payload_types;
    int decodable = 0;
  } at_b;
  // Hands each queued packet to the receiving module and records what it parsed. An ASSERT in here
  // leaves only the lambda, so the count checks after the loop also catch a delivery that was cut
  // short.
  auto deliver_rtp = [&](RtpRtcp *to, QueueTransport &queue, Received &received) {
    for (const std::vector<uint8_t> &packet : queue.Take(queue.rtp)) {
      const IncomingPacketResult in = DeliverPacket(to, packet.data(), packet.size(), 0);
      ASSERT_EQ(in.result, 0);
      received.sequence_numbers.push_back(in.header.sequence_number);
      received.payload_types.push_back(in.header.payload_type);
      // Counts whole 160-byte payloads that lie inside the delivered packet, which tells audio
      // from the shorter event packets.
      if (in.payload_length == 160 && in.payload >= packet.data() &&
          in.payload + in.payload_length <= packet.data() + packet.size())
        ++received.decodable;
    }
  };
  // Queued before any audio is sent, so the event takes the place of the first frames in the loop
  // below.
  ASSERT_EQ(a->SendTelephoneEvent(5, 40, 10), 0);
  for (int i = 0; i < 12; ++i) {
    // 160 units are 20 ms at 8 kHz. These timestamps, not real time, decide when the 40 ms event
    // ends.
    frame.timestamp = 160u * i;
    manager_a->SendOutgoingData(frame, 0);
    deliver_rtp(b, to_b, at_b);
  }
  ASSERT_EQ(at_b.sequence_numbers.size(), 12u);
  // One number after the other from the stream's random start.
  for (size_t i = 0; i < 12; ++i)
    EXPECT_EQ(at_b.sequence_numbers[i], static_cast<uint16_t>(at_b.sequence_numbers[0] + i)) << i;
  // 40 ms at 8 kHz: event packets at 0, 160 and 320 (the end), two repeats of the end, then
  // audio again.
  EXPECT_EQ(std::count(at_b.payload_types.begin(), at_b.payload_types.end(), 97), 5);
  // The 12 packets less the 5 event packets leave 7 of audio.
  EXPECT_EQ(at_b.decodable, 7);

  // B's periodic report (with a block on A's stream) reaches A within a few seconds; A's
  // sender report reaches B.
  bool b_heard_sender_report = false;
  // Plays the network for RTCP: each poll empties both queues into the opposite module, and the
  // wait ends once A's feedback and B's view of A's sender report have both been seen. The 4000 ms
  // limit bounds the wait, and the checks after it show which half was missing.
  talk_base::WaitUntil(
      [&] {
        for (const std::vector<uint8_t> &packet : to_a.Take(to_a.rtcp)) {
          RtcpTimingBlock timing;
          RtcpReceiveReport report;
          bool has_timing = false, invalid = false, has_report = false;
          EXPECT_EQ(a->IncomingRtcpPacket(packet.data(), static_cast<int>(packet.size()), 0,
                                          &timing, &has_timing, &invalid, &report, &has_report),
                    0);
        }
        for (const std::vector<uint8_t> &packet : to_b.Take(to_b.rtcp)) {
          RtcpTimingBlock timing;
          RtcpReceiveReport report;
          bool has_timing = false, invalid = false, has_report = false;
          EXPECT_EQ(b->IncomingRtcpPacket(packet.data(), static_cast<int>(packet.size()), 0,
                                          &timing, &has_timing, &invalid, &report, &has_report),
                    0);
          // Accumulated with |= because a later packet without a sender report must not erase an
          // earlier success.
          b_heard_sender_report |= has_timing && has_report && report.ntp_seconds != 0;
        }
        // Taken only after the packets are delivered: IncomingRtcpPacket may call the feedback,
        // which locks the same non-recursive mutex.
        std::lock_guard<std::mutex> guard(feedback_a.lock);
        return feedback_a.reports != 0 && b_heard_sender_report;
      },
      4000);
  EXPECT_TRUE(b_heard_sender_report);
  {
    std::lock_guard<std::mutex> guard(feedback_a.lock);
    EXPECT_GE(feedback_a.reports, 1);
    // Every RTP packet was handed over, so B has no loss to report.
    EXPECT_EQ(feedback_a.last_fraction_lost, 0);
    EXPECT_EQ(feedback_a.last_mode, 0);
  }
  // The transports and the feedback object are declared after the managers and would be destroyed
  // before them. Resetting the managers here ends their use of those objects first, and the
  // network thread stops only when nothing is left on it.
  manager_a->DestroyRtpRtcp(1);
  manager_a.reset();
  manager_b.reset();
  network.Stop();
}

TEST(BuiltInMediaModulesTest, LevelEstimatorMeasuresFrames) {
  std::unique_ptr<RmsLevelEstimator> rms = BuiltInMediaModules::Process().CreateRmsLevelEstimator();
  ASSERT_NE(nullptr, rms);
  AudioFrame frame;
  frame.samples_per_channel_ = 80;
  frame.sample_rate_hz_ = 8000;
  // Samples alternate between the two extremes, so each square is 32767 squared and the root of
  // their mean is exactly 32767.
  for (int i = 0; i < 80; ++i)
    frame.data_[i] = i % 2 ? -32767 : 32767;
  rms->Process(frame);
  // The amplitude is read first because reading it keeps the measurement, whereas RMS() starts a
  // new one. Full scale gives 0, and the second RMS() call, with no frame since, gives 127.
  EXPECT_EQ(32767, rms->RMSAmplitude());
  EXPECT_EQ(0, rms->RMS());
  EXPECT_EQ(127, rms->RMS()) << "restarted";
}

// The shipped factory's processing module has every component, so an engine on it starts and
// switches echo control, noise suppression and gain control.
TEST(BuiltInMediaModulesTest, VoiceEngineStartsOnTheBuiltInProcessingModule) {
  std::unique_ptr<AudioProcessing> module = BuiltInMediaModules::Process().CreateAudioProcessing(1);
  ASSERT_NE(nullptr, module);
  EXPECT_NE(nullptr, module->echo_cancellation());
  EXPECT_NE(nullptr, module->echo_control_mobile());
  EXPECT_NE(nullptr, module->gain_control());
  EXPECT_NE(nullptr, module->noise_suppression());
  EXPECT_NE(nullptr, module->voice_detection());

  talk_base::Thread network;
  ASSERT_TRUE(network.Start());
  // The default must be in place before Create, as the engine is given no factory of its own here.
  VoiceEngine::SetDefaultMediaModules(&BuiltInMediaModules::Process());
  VoiceEngine *engine = VoiceEngine::Create(&network, nullptr);
  ASSERT_NE(nullptr, engine);
  VoEBase *base = VoEBase::GetInterface(engine);
  VoEHardware *hardware = VoEHardware::GetInterface(engine);
  VoEAudioProcessing *processing = VoEAudioProcessing::GetInterface(engine);
  ASSERT_EQ(0, hardware->SetAudioDeviceLayer(6));
  EXPECT_EQ(0, base->Init(false));
  EXPECT_EQ(0, processing->SetEcStatus(true, 1));
  bool enabled = false;
  int mode = 0;
  // Reads the state back through the engine, so the check does not rest on the setter's return
  // value alone.
  EXPECT_EQ(0, processing->GetEcStatus(enabled, mode));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(0, processing->SetNsStatus(true, 3));
  EXPECT_EQ(0, processing->GetAgcStatus(enabled, mode));
  EXPECT_TRUE(enabled) << "gain control is switched on at start";
  // Each GetInterface is paired with a Release before the engine is deleted.
  processing->Release();
  hardware->Release();
  base->Release();
  EXPECT_TRUE(VoiceEngine::Delete(engine, false));
  // The default is shared by the whole process, so it is cleared to keep this test's choice from
  // reaching later ones.
  VoiceEngine::SetDefaultMediaModules(nullptr);
}

} // namespace
} // namespace voe
} // namespace webrtc
