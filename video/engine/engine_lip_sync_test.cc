// Lip sync against the voice engine's own VoEVideoSync: beside the video engine pair, a voice
// engine per side carries a clicking microphone over its own link. The sender marks when each
// click is captured; the receiver notes when it reaches the mixed playout, and the rendered
// pictures carry their capture-to-render times. With the receiving video channel connected to
// its voice channel, the video path's extra link delay is matched: audio and pictures come out
// close together; unconnected, audio runs ahead by about that delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/coding/audio_codec_table.h"
#include "audio/device/audio_device_module.h"
#include "audio/voice_engine/built_in_media_modules.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voe_media_process.h"
#include "audio/voice_engine/voe_rtp_rtcp.h"
#include "audio/voice_engine/voice_channel_observer.h"
#include "audio/voice_engine/voice_engine.h"
#include "base/thread.h"
#include "base/tick_time.h"
#include "testing/simulated_link.h"
#include "testing/virtual_device_fixture.h"
#include "testing/wait_until.h"
#include "video/engine/engine_pair_harness.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kClickPeriodMs = 500;
constexpr int kClickMs = 30;
constexpr int kVideoLinkDelayMs = 400;

int64_t NowMs() { return TickTime::MillisecondTimestamp(); }

// Times noted on a media thread and read on the test thread.
class NotedTimes {
public:
  void Note(int64_t ms) {
    std::lock_guard<std::mutex> guard(lock_);
    times_ms_.push_back(ms);
  }
  std::vector<int64_t> Copy() {
    std::lock_guard<std::mutex> guard(lock_);
    return times_ms_;
  }

private:
  std::mutex lock_;
  std::vector<int64_t> times_ms_;
};

// On the sender's capture path: silence with a 1 kHz click every kClickPeriodMs, each click's
// capture time noted.
class ClickMaker : public VoEMediaProcess {
public:
  void Process(int, int, int16_t *samples, int length, int rate, bool stereo) override {
    const int channels = stereo ? 2 : 1;
    const int64_t block_start = NowMs() - static_cast<int64_t>(length) * 1000 / rate;
    const int64_t period = static_cast<int64_t>(rate) * kClickPeriodMs / 1000;
    const int64_t click = static_cast<int64_t>(rate) * kClickMs / 1000;
    for (int i = 0; i < length; ++i, ++sample_) {
      const int64_t phase = sample_ % period;
      if (phase == 0)
        made_ms_.Note(block_start + static_cast<int64_t>(i) * 1000 / rate);
      const double value = phase < click ? 12000 * std::sin(2 * kPi * 1000 * phase / rate) : 0;
      for (int ch = 0; ch < channels; ++ch)
        samples[i * channels + ch] = static_cast<int16_t>(value);
    }
  }
  std::vector<int64_t> made_ms() { return made_ms_.Copy(); }

private:
  int64_t sample_ = 0;
  NotedTimes made_ms_;
};

// On the receiver's mixed playout: the time each click starts, after a quiet stretch.
class ClickHearer : public VoEMediaProcess {
public:
  void Process(int, int, int16_t *samples, int length, int rate, bool stereo) override {
    const int channels = stereo ? 2 : 1;
    const int64_t now = NowMs();
    for (int i = 0; i < length; ++i) {
      if (std::abs(samples[i * channels]) < 3000) {
        ++quiet_;
        continue;
      }
      if (quiet_ > rate * (kClickPeriodMs / 2) / 1000)
        heard_ms_.Note(now + static_cast<int64_t>(i) * 1000 / rate);
      quiet_ = 0;
    }
  }
  std::vector<int64_t> heard_ms() { return heard_ms_.Copy(); }

private:
  int64_t quiet_ = 0;
  NotedTimes heard_ms_;
};

// A voice channel's datagrams onto a link; RTCP is told apart by its packet type.
class VoiceLinkSink : public VoiceChannelObserver {
public:
  explicit VoiceLinkSink(test::SimulatedLink *link) : link_(link) {}
  void OnVoiceEvent(unsigned char, int, const char *, unsigned) override {}
  int SendRtpPacket(int, const void *data, int length) override { return Send(data, length); }
  int SendRtcpPacket(int, const void *data, int length) override { return Send(data, length); }

private:
  int Send(const void *data, int length) {
    link_->Send(static_cast<const uint8_t *>(data), static_cast<size_t>(length));
    return length;
  }
  test::SimulatedLink *const link_;
};

bool IsRtcp(const uint8_t *data, size_t length) {
  return length >= 2 && data[1] >= 200 && data[1] <= 204;
}

struct VoiceSide {
  explicit VoiceSide(test::SimulatedLink *outgoing) : sink(outgoing) {}
  ~VoiceSide() {
    if (engine == nullptr)
      return;
    if (channel >= 0)
      base->DeleteChannel(channel);
    media->Release();
    rtp->Release();
    codec->Release();
    hardware->Release();
    base->Release();
    VoiceEngine::Delete(engine, false);
  }
  bool Create() {
    network.Start();
    engine = VoiceEngine::Create(&network, nullptr);
    if (engine == nullptr)
      return false;
    base = VoEBase::GetInterface(engine);
    hardware = VoEHardware::GetInterface(engine);
    codec = VoECodec::GetInterface(engine);
    rtp = VoERTP_RTCP::GetInterface(engine);
    media = VoEExternalMedia::GetInterface(engine);
    if (hardware->SetAudioDeviceLayer(AudioDeviceModule::kWindowsCoreAudio) != 0 ||
        base->Init(false) != 0)
      return false;
    channel = base->CreateChannel(&sink);
    return channel >= 0;
  }
  void Receive(const uint8_t *data, size_t length) {
    const auto size = static_cast<unsigned int>(length);
    if (IsRtcp(data, length))
      rtp->ReceivedRTCPPacket(channel, data, size);
    else
      rtp->ReceivedRTPPacket(channel, data, size);
  }

  talk_base::Thread network;
  VoiceLinkSink sink;
  VoiceEngine *engine = nullptr;
  VoEBase *base = nullptr;
  VoEHardware *hardware = nullptr;
  VoECodec *codec = nullptr;
  VoERTP_RTCP *rtp = nullptr;
  VoEExternalMedia *media = nullptr;
  int channel = -1;
};

int64_t Median(std::vector<int64_t> values) {
  if (values.empty())
    return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The click's capture-to-playout time, from the last clicks heard.
int64_t AudioLatencyMs(const std::vector<int64_t> &made, const std::vector<int64_t> &heard) {
  std::vector<int64_t> latencies;
  for (size_t i = heard.size() > 6 ? heard.size() - 6 : 0; i < heard.size(); ++i) {
    auto after = std::upper_bound(made.begin(), made.end(), heard[i]);
    if (after != made.begin())
      latencies.push_back(heard[i] - *(after - 1));
  }
  return Median(latencies);
}

// The pictures' capture-to-render time, from the last two seconds' pictures.
int64_t VideoLatencyMs(const std::vector<test::RenderedPicture> &pictures) {
  std::vector<int64_t> latencies;
  for (size_t i = pictures.size() > 30 ? pictures.size() - 30 : 0; i < pictures.size(); ++i)
    if (pictures[i].capture_to_render_ms > 0)
      latencies.push_back(pictures[i].capture_to_render_ms);
  return Median(latencies);
}

class EngineLipSyncTest : public test::VirtualDeviceTest {
protected:
  // The capture-to-output times of pictures and clicks once their offset (video minus audio)
  // keeps within the bounds, or at the call's end.
  void RunCall(bool connected, int64_t min_offset_ms, int64_t max_offset_ms, int64_t *video_ms,
               int64_t *audio_ms) {
    VoiceEngine::SetDefaultMediaModules(&voe::BuiltInMediaModules::Process());
    talk_base::Thread link_thread;
    link_thread.Start();
    test::SimulatedLink forward(&link_thread, 3), backward(&link_thread, 4);
    {
      VoiceSide sender(&forward), receiver(&backward);
      ASSERT_TRUE(sender.Create());
      ASSERT_TRUE(receiver.Create());
      forward.SetReceiver(
          [&](const uint8_t *data, size_t length, uint32_t) { receiver.Receive(data, length); });
      backward.SetReceiver(
          [&](const uint8_t *data, size_t length, uint32_t) { sender.Receive(data, length); });
      // Before the sides go, on every way out.
      struct Unhook {
        test::SimulatedLink &forward, &backward;
        ~Unhook() {
          forward.SetReceiver(nullptr);
          backward.SetReceiver(nullptr);
        }
      } unhook{forward, backward};

      test::EnginePair pair;
      test::EnginePair::Options options;
      options.width = 176;
      options.height = 144;
      std::string error;
      ASSERT_TRUE(pair.Start(options, &error)) << error;
      test::LinkConditions slower;
      slower.delay_ms = kVideoLinkDelayMs;
      pair.forward_link().SetConditions(slower);
      if (connected) {
        ASSERT_EQ(0, pair.receiver().base->SetVoiceEngine(receiver.engine));
        ASSERT_EQ(0, pair.receiver().base->ConnectAudioChannel(pair.receiver().channel,
                                                               receiver.channel));
      }

      ClickMaker maker;
      ClickHearer hearer;
      ASSERT_EQ(0,
                sender.media->RegisterExternalMediaProcessing(-1, kRecordingPreprocessing, maker));
      ASSERT_EQ(0, receiver.media->RegisterExternalMediaProcessing(-1, kPlaybackAllChannelsMixed,
                                                                   hearer));
      ASSERT_EQ(0, sender.codec->SetSendCodec(CodecRow(7)->codec, false)); // PCMU
      ASSERT_EQ(0, receiver.hardware->StartPlayout());
      ASSERT_EQ(0, receiver.base->EnableChannelPlayout(receiver.channel, true));
      ASSERT_EQ(0, sender.base->StartSend(sender.channel));
      // The voice channel's delay grows a little at a time: after 3 s of the call, wait until
      // the offset has stayed within the bounds for a second, or the call's time is up.
      using Clock = std::chrono::steady_clock;
      const Clock::time_point started = Clock::now();
      Clock::time_point within_since = Clock::time_point::max();
      talk_base::WaitUntil(
          [&] {
            *video_ms = VideoLatencyMs(pair.rendered().pictures());
            *audio_ms = AudioLatencyMs(maker.made_ms(), hearer.heard_ms());
            const int64_t offset = *video_ms - *audio_ms;
            const Clock::time_point now = Clock::now();
            if (now - started < std::chrono::seconds(3) || *video_ms <= 0 || *audio_ms <= 0 ||
                offset < min_offset_ms || offset > max_offset_ms) {
              within_since = Clock::time_point::max();
              return false;
            }
            within_since = std::min(within_since, now);
            return now - within_since >= std::chrono::seconds(1);
          },
          15000);

      sender.base->StopSend(sender.channel);
      receiver.hardware->stopPlayout();
      pair.Stop();
      if (connected)
        pair.receiver().base->SetVoiceEngine(nullptr);
      sender.media->DeRegisterExternalMediaProcessing(-1, kRecordingPreprocessing);
      receiver.media->DeRegisterExternalMediaProcessing(-1, kPlaybackAllChannelsMixed);
    }
    link_thread.Stop();
    VoiceEngine::SetDefaultMediaModules(nullptr);
  }
};

TEST_F(EngineLipSyncTest, ConnectedChannelsPlayAudioAndPicturesTogether) {
  AddEndpoint("capture,id=sync-mic,tone=1000,amplitude=1,rate=16000,channels=1");
  AddEndpoint("render,id=sync-spk,file=" + Path("speaker.wav") + ",rate=16000,channels=1");
  struct Case {
    bool connected;
    int64_t min_offset_ms, max_offset_ms; // video minus audio latency
  } cases[] = {
      // ITU-R BT.1359 finds sound up to 125 ms late or 45 ms early undetectable; a loaded
      // machine's device blocks add some slack.
      {true, -125, 90},
      {false, kVideoLinkDelayMs / 2, 10 * kVideoLinkDelayMs},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.connected ? "connected" : "not connected");
    int64_t video = 0, audio = 0;
    RunCall(c.connected, c.min_offset_ms, c.max_offset_ms, &video, &audio);
    std::cout << (c.connected ? "connected" : "not connected") << ": video " << video
              << " ms, audio " << audio << " ms" << std::endl;
    ASSERT_GT(video, 0) << "pictures rendered";
    ASSERT_GT(audio, 0) << "clicks heard";
    EXPECT_GE(video - audio, c.min_offset_ms) << "video " << video << " ms, audio " << audio;
    EXPECT_LE(video - audio, c.max_offset_ms) << "video " << video << " ms, audio " << audio;
  }
}

} // namespace
} // namespace webrtc
