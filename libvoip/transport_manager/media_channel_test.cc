/*
 * Checks MediaChannel against fakes that write each interesting call as a line of text, so that a
 * test compares whole logs and thereby the order of calls as well as their arguments. The fixture
 * wires the fakes into a channel with call id 7 and peer name "peer", and the ids, 3 for voice and
 * 5 for video by default, show up in the expected lines. Frames are pushed through the callback
 * that the video fake kept, as an engine would do. The histogram's log belongs to the fixture, so
 * it can be read after the channel is gone.
 */
#include "libvoip/transport_manager/media_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "testing/recording_media_channel_observer.h"

namespace voip {
namespace {

// Test doubles of the engine holders: they log what the media channel asks of them.
class FakeVoice : public VoEWrapChannels {
public:
  // The id to return is set by the test; -1 plays an engine that refuses the channel.
  int CreateVoiceChannel(webrtc::VoiceChannelObserver *, bool audio_only) override {
    log.push_back(audio_only ? "voice create audio-only" : "voice create");
    return next_id;
  }
  void StartSend(int channel) override { log.push_back("voice send " + std::to_string(channel)); }
  void StopSend(int channel) override { log.push_back("voice stop " + std::to_string(channel)); }
  void DeleteVoiceChannel(int channel) override {
    log.push_back("voice delete " + std::to_string(channel));
  }
  void SetVoiceRemoteValue(int, uint32_t value) override {
    log.push_back("voice remote " + std::to_string(value));
  }
  void ReceivedVoicePacket(int, const unsigned char *, unsigned size) override {
    log.push_back("voice packet " + std::to_string(size));
  }
  void GetDecodingStatistics(int channel, webrtc::DecodingStatistics &current,
                             webrtc::DecodingStatistics &timing) override {
    // Derived from the id, so the report proves that the channel was still known when it was
    // asked: id 3 gives 30, while a cleared id of -1 could not.
    current.packet_loss_rate = static_cast<uint16_t>(channel * 10);
    timing.expand_rate = 11;
  }
  void GetJitterBufferStatistics(int, webrtc::JitterBufferStatistics &statistics) override {
    statistics.target_ms = 14;
  }
  void GetEchoStatistics(webrtc::EchoStatistics &echo) override { echo.erle.average = 12; }
  void GetLevelStatistics(webrtc::LevelStatistics &levels) override { levels.playout_rms = 13; }
  int next_id = 3;
  std::vector<std::string> log;
};

class FakeVideo : public ViEWrapChannels {
public:
  int CreateVideoChannel(VideoChannelObserver *, webrtc::ViEFrameCallback *callback) override {
    // Kept so that Deliver can hand in frames the way the engine would.
    frames = callback;
    log.push_back("video create");
    return next_id;
  }
  bool ConnectAudioChannel(int video, int voice) override {
    log.push_back("video link " + std::to_string(video) + "-" + std::to_string(voice));
    return link_ok;
  }
  void DisconnectAudioChannel(int) override { log.push_back("video unlink"); }
  void SetVideoSend(int, bool on) override { log.push_back(on ? "video send" : "video stop"); }
  void DeleteVideoChannel(int) override { log.push_back("video delete"); }
  void SetVideoRemoteValue(int, uint32_t value) override {
    log.push_back("video remote " + std::to_string(value));
  }
  void ReceivedVideoPacket(int, const unsigned char *, unsigned size) override {
    log.push_back("video packet " + std::to_string(size));
  }
  void GetVideoReceiveStats(int channel, VideoReceiveStats &stats) override {
    // Depends on the id as in the voice fake, so id 5 gives 50.
    stats.cumulative_lost = static_cast<uint32_t>(channel * 10);
  }
  void GetVideoBitrates(int, VideoBitrates &bitrates) override { bitrates.sent_kbps = 21; }
  int next_id = 5;
  bool link_ok = true;
  webrtc::ViEFrameCallback *frames = nullptr;
  std::vector<std::string> log;
};

class QualityStats : public call_stat::MediaCallStat {
public:
  void ReportVoiceQuality(int call_id, unsigned value) override {
    values.push_back(std::to_string(call_id) + ":" + std::to_string(value));
  }
  // Reported while the channels still exist, so the getters saw their ids.
  void ReportAudioChannelStats(int call_id, const AudioChannelStats &stats) override {
    // The five figures come from four getters, with distinct values so that a mixed-up field
    // shows. For voice id 3 the line reads "7 audio 30,11,12,13,14": loss, expand rate, echo,
    // playout level, jitter target.
    final.push_back(std::to_string(call_id) + " audio " +
                    std::to_string(stats.decoding_current.packet_loss_rate) + "," +
                    std::to_string(stats.decoding_timing.expand_rate) + "," +
                    std::to_string(stats.echo.erle.average) + "," +
                    std::to_string(stats.levels.playout_rms) + "," +
                    std::to_string(stats.jitter_buffer.target_ms));
  }
  void ReportVideoChannelStats(int call_id, const VideoChannelStats &stats) override {
    final.push_back(std::to_string(call_id) + " video " +
                    std::to_string(stats.receive.cumulative_lost) + "," +
                    std::to_string(stats.bitrates.sent_kbps));
  }
  std::vector<std::string> values;
  std::vector<std::string> final;
};

class Frames : public RemoteFrameSink {
public:
  void OnRemoteFrame(const std::string &peer, const webrtc::VideoFrame &frame) override {
    log.push_back(peer + " " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
  }
  std::vector<std::string> log;
};

// Counts frames only while started, as the real one does; the log outlives the channel.
class FakeHistogram : public FrameHistogram {
public:
  // The log is borrowed and must outlive this object, since even the destructor writes to it.
  explicit FakeHistogram(std::vector<std::string> *log) : log_(log) {}
  ~FakeHistogram() override { log_->push_back("deleted"); }
  void Start() override { running_ = true; }
  void Stop() override { running_ = false; }
  void Add(unsigned width, unsigned height) override {
    if (running_)
      log_->push_back("count " + std::to_string(width) + "x" + std::to_string(height));
  }
  void Report(bool reset) override { log_->push_back(reset ? "report reset" : "report"); }

private:
  std::vector<std::string> *log_;
  bool running_ = false;
};

class MediaChannelTest : public ::testing::Test {
protected:
  // MediaChannel cannot be copied, so this relies on the returned object being built directly in
  // the caller's variable. Its address therefore stays the one that Start later gives to the
  // engines.
  MediaChannel Make(bool audio_only) {
    return MediaChannel(&voice_, &video_, 7, audio_only, "peer", &observer_, &frames_, &stats_,
                        [this](const std::string &peer, int interval, int call_id,
                               const char *delta, const char *size) {
                          // Runs inside the channel's constructor, so the "made" line is in the
                          // log before Start is called.
                          histogram_.push_back("made " + peer + " " + std::to_string(interval) +
                                               " " + std::to_string(call_id) + " " + delta + " " +
                                               size);
                          return std::make_unique<FakeHistogram>(&histogram_);
                        });
  }
  // Needs a started channel with video, because the callback is null until the video fake has been
  // asked for a channel.
  void Deliver(uint32_t width, uint32_t height) {
    webrtc::VideoFrame frame;
    frame.width = width;
    frame.height = height;
    video_.frames->DeliverFrame(frame);
  }
  FakeVoice voice_;
  FakeVideo video_;
  RecordingMediaChannelObserver observer_;
  Frames frames_;
  QualityStats stats_;
  std::vector<std::string> histogram_;
};

// Each case gives the ids the fakes return and the exact calls expected over a remote value, a
// start and a stop. The failing cases show that Stop removes just what had been made: a refused
// voice channel leaves nothing to delete, while a refused link still has both channels taken down.
TEST_F(MediaChannelTest, StartMakesTheChannelsAndStopRemovesThem) {
  struct Case {
    const char *what;
    bool audio_only;
    int voice_id;
    int video_id;
    bool link_ok;
    bool started;
    std::vector<std::string> voice_log;
    std::vector<std::string> video_log;
  } cases[] = {
      {"audio and video",
       false,
       3,
       5,
       true,
       true,
       {"voice create", "voice remote 9", "voice stop 3", "voice delete 3"},
       {"video create", "video link 5-3", "video remote 9", "video unlink", "video stop",
        "video delete"}},
      {"audio only",
       true,
       3,
       5,
       true,
       true,
       {"voice create audio-only", "voice remote 9", "voice stop 3", "voice delete 3"},
       {}},
      {"voice channel refused", false, -1, 5, true, false, {"voice create"}, {}},
      {"video channel refused: the voice channel still goes at stop",
       false,
       3,
       -1,
       true,
       false,
       {"voice create", "voice stop 3", "voice delete 3"},
       {"video create"}},
      {"link refused",
       false,
       3,
       5,
       false,
       false,
       {"voice create", "voice stop 3", "voice delete 3"},
       {"video create", "video link 5-3", "video unlink", "video stop", "video delete"}},
  };
  for (const Case &c : cases) {
    // Fresh fakes clear the logs and settings of the previous case; the new channel is then given
    // pointers to the same two members.
    voice_ = FakeVoice();
    video_ = FakeVideo();
    voice_.next_id = c.voice_id;
    video_.next_id = c.video_id;
    video_.link_ok = c.link_ok;
    MediaChannel channel = Make(c.audio_only);
    // Given before Start, so a "remote 9" line can only come from Start replaying the stored
    // value. It is missing in the failing cases because Start returns before that step.
    channel.SetRemoteSsrc(9);
    EXPECT_EQ(channel.Start(), c.started) << c.what;
    // Called after failed starts too, since cleaning up a partial start is left to Stop.
    channel.Stop();
    EXPECT_EQ(voice_.log, c.voice_log) << c.what;
    EXPECT_EQ(video_.log, c.video_log) << c.what;
  }
}

// The refused second Start must leave the first one's channels alone, which the unchanged number
// of voice calls shows. Stop clears the ids, and so a later Start succeeds.
TEST_F(MediaChannelTest, SecondStartChangesNothing) {
  MediaChannel channel = Make(false);
  ASSERT_TRUE(channel.Start());
  const size_t voice_calls = voice_.log.size();
  EXPECT_FALSE(channel.Start());
  EXPECT_EQ(voice_.log.size(), voice_calls);
  channel.Stop();
  EXPECT_TRUE(channel.Start()) << "again after a stop";
  channel.Stop();
}

TEST_F(MediaChannelTest, SendingNeedsBothTheRequestAndTheEnable) {
  MediaChannel channel = Make(false);
  channel.SetAudioSend(true);
  channel.SetVideoSend(true);
  EXPECT_TRUE(voice_.log.empty()) << "before start only the flags are kept";
  ASSERT_TRUE(channel.Start());
  // Drops the lines from creating and linking, so that the comparison below covers the setters
  // alone.
  voice_.log.clear();
  video_.log.clear();
  // The enable is still off, so this request logs a stop. The enable then logs a send, and
  // withdrawing the request logs a stop again: three setter calls, three lines.
  channel.SetAudioSend(true);
  channel.SetAudioEnabled(true);
  channel.SetAudioSend(false);
  channel.SetVideoSend(true);
  channel.SetVideoEnabled(true);
  // Video receiving shares the video enable, so turning it off also stops sending. The request is
  // still stored, and turning it back on is enough to send again.
  channel.SetVideoReceive(false);
  channel.SetVideoReceive(true);
  EXPECT_EQ(voice_.log, (std::vector<std::string>{"voice stop 3", "voice send 3", "voice stop 3"}));
  EXPECT_EQ(video_.log,
            (std::vector<std::string>{"video stop", "video send", "video stop", "video send"}));
  channel.Stop();
}

// In an audio-only call the video id stays -1, so the video setters and a received video packet
// end at that check and the video log stays empty. The audio packet still arrives with its 12
// bytes.
TEST_F(MediaChannelTest, AudioOnlyVideoSettersReachNoChannel) {
  MediaChannel channel = Make(true);
  ASSERT_TRUE(channel.Start());
  channel.SetVideoSend(true);
  channel.SetVideoEnabled(true);
  const unsigned char packet[12] = {0x80};
  channel.ReceivedVideoPacket(packet, sizeof(packet));
  channel.ReceivedAudioPacket(packet, sizeof(packet));
  EXPECT_TRUE(video_.log.empty());
  EXPECT_EQ(voice_.log.back(), "voice packet 12");
  channel.Stop();
}

TEST_F(MediaChannelTest, QualityBandsReachTheObserverOnChange) {
  MediaChannel channel = Make(true);
  // No Start is needed, as quality handling uses no channel. 0 reports good, 84 changes nothing,
  // 85 reports medium, 169 changes nothing, 170 reports poor, 255 changes nothing and 100 reports
  // medium again: four reports from seven values.
  for (unsigned char value : {0, 84, 85, 169, 170, 255, 100})
    channel.OnQuality(value);
  EXPECT_EQ(observer_.bands, (std::vector<int>{0, 1, 2, 1}));
  EXPECT_EQ(stats_.values,
            (std::vector<std::string>{"7:0", "7:84", "7:85", "7:169", "7:170", "7:255", "7:100"}))
      << "every value reaches the statistics";
  struct Case {
    unsigned value;
    ConnectionQuality band;
  } cases[] = {{84, kConnectionQualityGood},
               {85, kConnectionQualityMedium},
               {169, kConnectionQualityMedium},
               {170, kConnectionQualityPoor}};
  for (const Case &c : cases)
    EXPECT_EQ(MediaChannel::QualityBand(c.value), c.band) << c.value;
}

// Works without Start, since forwarding looks at no channel id and ignores the one passed in. The
// last packet has size 0 and must be dropped, which leaves four lines for five calls.
TEST_F(MediaChannelTest, OutgoingPacketsCarryTheirKind) {
  MediaChannel channel = Make(false);
  const unsigned char packet[20] = {0x80};
  channel.SendRtpPacket(3, packet, 20);
  channel.SendRtcpPacket(3, packet, 8);
  channel.SendVideoRtp(packet, 12);
  channel.SendVideoRtcp(packet, 16);
  channel.SendVideoRtp(packet, 0);
  EXPECT_EQ(observer_.sent, (std::vector<std::string>{"peer audio rtp 20", "peer audio rtcp 8",
                                                      "peer video rtp 12", "peer video rtcp 16"}));
}

// Both reports are expected from Stop in all three cases. Figures for a channel that was never
// made stay zero, which also shows that the getters were not called for it, as the fakes would
// have filled in other values.
TEST_F(MediaChannelTest, StopReportsBothChannelsFinalStatistics) {
  struct Case {
    const char *what;
    bool audio_only;
    bool start;
    std::vector<std::string> reports;
  } cases[] = {
      {"audio and video", false, true, {"7 audio 30,11,12,13,14", "7 video 50,21"}},
      {"audio only: video all zero", true, true, {"7 audio 30,11,12,13,14", "7 video 0,0"}},
      {"never started: both all zero", false, false, {"7 audio 0,0,0,0,0", "7 video 0,0"}},
  };
  for (const Case &c : cases) {
    stats_.final.clear();
    MediaChannel channel = Make(c.audio_only);
    if (c.start) {
      ASSERT_TRUE(channel.Start()) << c.what;
    }
    channel.Stop();
    EXPECT_EQ(stats_.final, c.reports) << c.what;
  }
}

// Counting needs video both enabled and visible. 320x240 comes with neither and 640x360 with the
// enable only; 640x480 has both and counts. 800x600 comes after receiving was switched off,
// 1280x720 counts because visibility was kept meanwhile, and 160x120 arrives hidden.
TEST_F(MediaChannelTest, DecodedFramesReachTheSinkAndCountWhileEnabledAndVisible) {
  {
    MediaChannel channel = Make(false);
    ASSERT_TRUE(channel.Start());
    ASSERT_NE(video_.frames, nullptr) << "the video channel got the frame callback";
    Deliver(320, 240);
    channel.SetVideoEnabled(true);
    Deliver(640, 360);
    channel.SetVideoVisible(true);
    Deliver(640, 480);
    channel.SetVideoReceive(false);
    Deliver(800, 600);
    channel.SetVideoEnabled(true);
    Deliver(1280, 720);
    channel.SetVideoVisible(false);
    Deliver(160, 120);
    channel.Stop();
    EXPECT_EQ(frames_.log,
              (std::vector<std::string>{"peer 320x240", "peer 640x360", "peer 640x480",
                                        "peer 800x600", "peer 1280x720", "peer 160x120"}))
        << "every frame reaches the sink";
  }
  // Checked outside the block, once the channel has been destroyed, so that the log ends with the
  // histogram's deletion. The reset report before it comes from Stop, after the video channel was
  // removed.
  EXPECT_EQ(histogram_, (std::vector<std::string>{"made peer 0 7 v.Rx.FrameDelta v.Rx.FrameSize",
                                                  "count 640x480", "count 1280x720", "report reset",
                                                  "deleted"}));
}

// Stop reports the histogram only where it removes a video channel. The histogram is still made
// and deleted in an audio-only call, but no report may appear between the two.
TEST_F(MediaChannelTest, AudioOnlyStopReportsNoHistogram) {
  {
    MediaChannel channel = Make(true);
    ASSERT_TRUE(channel.Start());
    channel.Stop();
  }
  EXPECT_EQ(histogram_.back(), "deleted");
  EXPECT_EQ(std::count(histogram_.begin(), histogram_.end(), "report reset"), 0);
}

// The telephone gateway's answers, as the engine reads their names.
TEST_F(MediaChannelTest, RtcpAppPacketsReachTheObserverByName) {
  MediaChannel channel = Make(true);
  // The name travels with its first character in the lowest byte: 0x20455942 unpacks to 0x42,
  // 0x59, 0x45, 0x20, which is "BYE" and a space. The subtype and the text are passed on beside
  // it.
  channel.OnVoiceEvent(0, 0x20455942, "BUSY", 4);
  channel.OnVoiceEvent(1, 0x4B4C4154, "", 0);
  // A null pointer with size 0 has to give an empty text, just as the empty string above does.
  channel.OnVoiceEvent(2, 0x20455942, nullptr, 0);
  EXPECT_EQ(observer_.apps,
            (std::vector<std::string>{"peer 0 [BYE ] BUSY", "peer 1 [TALK] ", "peer 2 [BYE ] "}));
}

} // namespace
} // namespace voip
