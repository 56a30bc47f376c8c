/*
 * Drives the codec manager against mocked engine wrappers and checks what reaches them. The
 * fixture's default actions serve a voice table and two video codecs, and record the last codec
 * sent together with the number of calls. Peer announcements are built as JSON text and pass
 * through the manager's own parsing, so the tests cover the path from signalling to send codec. A
 * fake clock stands in for idle time, and one test uses a real voice engine to check the offered
 * list.
 */
#include "libvoip/voip2/codec_mgr_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "audio/voice_engine/voice_engine.h"
#include "libvoip/voip2/engine_components.h"
#include "libvoip/voip2/mock_call_stat.h"
#include "libvoip/voip2/mock_vie_wrap.h"
#include "libvoip/voip2/mock_voe_wrap.h"
#include "libvoip/voip2/voe_wrap_impl.h"
#include "testing/fake_clock.h"
#include "testing/fake_media_modules.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// A row's position in the table is its engine index, and the fixture derives the payload type from
// it: "opus-uwb" at index 16 gets 116.
struct VoiceRow {
  const char *name;
  int rate;
  int channels;
};

// The voice engine's codec table.
const VoiceRow kVoiceTable[] = {
    {"ISAC", 16000, 1},
    {"L16", 8000, 1},
    {"L16", 16000, 1},
    {"L16", 32000, 1},
    {"L16", 8000, 2},
    {"L16", 16000, 2},
    {"L16", 32000, 2},
    {"PCMU", 8000, 1},
    {"PCMA", 8000, 1},
    {"PCMU", 8000, 2},
    {"PCMA", 8000, 2},
    {"ILBC", 8000, 1},
    {"G722", 16000, 1},
    {"G722", 16000, 2},
    {"G729", 8000, 1},
    {"opus", 16000, 1},
    {"opus-uwb", 32000, 1},
    {"speex", 8000, 1},
    {"speex", 16000, 1},
    {"CN", 8000, 1},
    {"CN", 16000, 1},
    {"CN", 32000, 1},
    {"telephone-event", 8000, 1},
    {"red", 8000, 1},
};

class MockCodecObserver : public CodecMgrObserver {
public:
  MOCK_METHOD(void, OnMinimalBandwidthModeChanged, (bool), (override));
};

// Leaves the Atom flag off, the forced codecs empty and the statistics callback unset, so only
// processor power shapes the defaults.
CodecMgrEnv EnvWithPower(uint32_t mhz, uint32_t processors = 1) {
  CodecMgrEnv env;
  env.cpu_mhz = mhz;
  env.processors = processors;
  return env;
}

// Does no escaping, so names must be free of quotes and backslashes. An empty list gives "[]".
std::string Quoted(const std::vector<std::string> &names) {
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i)
    out += (i ? ",\"" : "\"") + names[i] + "\"";
  return out + "]";
}

// The zero defaults are values that UpdatePeerCodecs passes over, so a call with just the two
// lists leaves the peer's format alone.
std::string Announce(const std::vector<std::string> &audio, const std::vector<std::string> &video,
                     uint32_t width = 0, uint32_t height = 0, uint32_t fps = 0, int cmpl = 0) {
  return "{\"audio\":{\"codecs\":" + Quoted(audio) + "},\"video\":{\"codecs\":" + Quoted(video) +
         ",\"cap\":{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
         ",\"fps\":" + std::to_string(fps) + ",\"cmpl\":" + std::to_string(cmpl) + "}}}";
}

class CodecMgrTest : public ::testing::Test {
protected:
  CodecMgrTest() {
    // Must equal the number of rows in kVoiceTable, as must the bound in GetCodec below.
    ON_CALL(voe_, NumOfCodecs()).WillByDefault(Return(24));
    ON_CALL(voe_, GetCodec(_, _)).WillByDefault([](int index, webrtc::VoiceCodec *codec) {
      if (index < 0 || index >= 24)
        return -1;
      *codec = webrtc::VoiceCodec();
      // Copies one byte less than the field holds, so the terminator from the reset above
      // survives.
      std::strncpy(codec->plname, kVoiceTable[index].name, sizeof(codec->plname) - 1);
      codec->plfreq = kVoiceTable[index].rate;
      codec->channels = kVoiceTable[index].channels;
      codec->pltype = 100 + index;
      return 0;
    });
    ON_CALL(vie_, NumberOfCodecs()).WillByDefault(Return(2));
    // VP8 comes first here, the reverse of the manager's preference, so an H264 result shows that
    // the engine's order does not decide.
    ON_CALL(vie_, GetCodec(_, _)).WillByDefault([](int index, webrtc::VideoCodec *codec) {
      if (index < 0 || index > 1)
        return -1;
      *codec = webrtc::VideoCodec();
      std::strcpy(codec->plName, index == 0 ? "VP8" : "H264");
      codec->codecType = index == 0 ? 1 : 0;
      codec->plType = index == 0 ? 120 : 122;
      return 0;
    });
    // A test that sets its own action for this call bypasses the recording, and sent_voice_ and
    // voice_sets_ then stay unchanged.
    ON_CALL(voe_, SetSendCodec(_, _)).WillByDefault([this](const webrtc::VoiceCodec &c, bool) {
      sent_voice_ = c;
      ++voice_sets_;
      return 0;
    });
    ON_CALL(vie_, SetSendCodec(_, _))
        .WillByDefault([this](const webrtc::VideoCodec &c, uint32_t fps) {
          sent_video_ = c;
          sent_fps_ = fps;
          ++video_sets_;
          return 0;
        });
  }

  // The manager keeps pointers to the fixture's mocks, and each call overwrites out_ with the
  // settings of the newest manager.
  std::unique_ptr<CodecMgrImpl> Make(CodecMgrEnv env) {
    return std::make_unique<CodecMgrImpl>(&observer_, &voe_, &vie_, &out_, std::move(env));
  }

  talk_base::ScopedFakeClock clock_;
  NiceMock<MockVoEWrap> voe_;
  NiceMock<MockViEWrap> vie_;
  NiceMock<MockCodecObserver> observer_;
  CodecSettings out_;
  webrtc::VoiceCodec sent_voice_;
  webrtc::VideoCodec sent_video_;
  uint32_t sent_fps_ = 0;
  int voice_sets_ = 0;
  int video_sets_ = 0;
};

TEST(CodecMgrFormats, DefaultVideoFormatFollowsProcessorPower) {
  // Rows sit on both sides of a bound, such as 849 and 850. The rows with two processors show that
  // the count multiplies: 600 by 2 is 1200, past the 320x240 row at 15 fps. The last row has a
  // power of 24000 and still gets the Atom format.
  const struct {
    uint32_t mhz, processors;
    bool atom;
    uint32_t width, height, fps;
    int32_t cmpl;
  } cases[] = {
      {849, 1, false, 192, 144, 15, -11}, {850, 1, false, 320, 240, 15, -6},
      {600, 2, false, 320, 240, 20, -6},  {1000, 2, false, 352, 288, 20, -6},
      {2499, 1, false, 352, 288, 20, -6}, {2500, 1, false, 1280, 720, 24, -6},
      {3000, 8, true, 176, 144, 20, -11},
  };
  for (const auto &c : cases) {
    CodecMgrEnv env = EnvWithPower(c.mhz, c.processors);
    env.first_generation_atom = c.atom;
    uint32_t width = 0, height = 0, fps = 0;
    EXPECT_EQ(c.cmpl, GetDefaultVideoFormat(env, &width, &height, &fps)) << c.mhz;
    EXPECT_EQ(c.width, width) << c.mhz;
    EXPECT_EQ(c.height, height) << c.mhz;
    EXPECT_EQ(c.fps, fps) << c.mhz;
  }
  EXPECT_EQ(921600u, GetHdPixelCount());
  EXPECT_EQ(1920u, GetFullHdCaptureFormat().width);
  EXPECT_EQ(30u, GetHdCaptureFormat().fps);
}

// Over the real voice engine: the row whose codec this build lacks (iSAC) is never offered, so
// the preference lists never name it; iLBC closes the list.
TEST_F(CodecMgrTest, RealEngineNeverOffersTheCodecsThisBuildLacks) {
  // Declared ahead of the engine, so it is still alive when the engine is deleted.
  webrtc::test::RegisteredMediaModules modules;
  webrtc::VoiceEngine *engine = webrtc::VoiceEngine::Create(nullptr, nullptr);
  ASSERT_NE(nullptr, engine);
  {
    // The inner block destroys the manager and then the wrapper before Delete receives the engine
    // they use.
    std::unique_ptr<voip::VoEWrap> voe = voip::VoEWrapImpl::Create(engine);
    ASSERT_TRUE(voe);
    CodecMgrImpl mgr(&observer_, voe.get(), &vie_, &out_, EnvWithPower(2000));
    EXPECT_EQ((std::vector<std::string>{"opus-uwb", "opus", "speex-wb", "speex", "g729", "pcma",
                                        "pcmu", "g722", "ilbc"}),
              out_.audio);
  }
  EXPECT_TRUE(webrtc::VoiceEngine::Delete(engine, false));
}

TEST_F(CodecMgrTest, PreferenceListsHoldOnlyWhatTheEnginesOffer) {
  // The only ISAC row runs at 16000, so "isac-uwb", which needs 32000, is missing from the
  // expected list.
  auto mgr = Make(EnvWithPower(2000));
  EXPECT_EQ((std::vector<std::string>{"opus-uwb", "opus", "isac", "speex-wb", "speex", "g729",
                                      "pcma", "pcmu", "g722", "ilbc"}),
            out_.audio);
  EXPECT_EQ((std::vector<std::string>{"h264", "vp8"}), out_.video);
  // A power of exactly 2000 is no longer below the 2000 bound and so gives 352x288.
  EXPECT_EQ(352u, out_.width);
  // Read from full(), because the constructor clears the follow flags in out_.
  EXPECT_TRUE(mgr->full().follow_peer_audio);

  CodecMgrEnv forced = EnvWithPower(2000);
  forced.force_audio_codec = "g722";
  forced.force_video_codec = "vp8";
  auto forced_mgr = Make(forced);
  EXPECT_EQ("g722", out_.audio.front());
  EXPECT_EQ("vp8", out_.video.front());
  EXPECT_FALSE(forced_mgr->full().follow_peer_audio);
  EXPECT_FALSE(forced_mgr->full().follow_peer_video);

  CodecMgrEnv unknown = EnvWithPower(2000);
  // This name has no entry in the manager's table, so forcing it changes neither the order nor the
  // following.
  unknown.force_audio_codec = "amr";
  EXPECT_TRUE(Make(unknown)->full().follow_peer_audio);
}

TEST_F(CodecMgrTest, SendCodecsFromEnginePreferencesAndPeerAnnouncements) {
  struct Peer {
    std::string id;
    bool pstn;
    std::string announce; // empty: announces nothing
  };
  // Each case sets the mode, adds and announces its peers, then activates them and compares the
  // last codecs sent.
  const struct Case {
    const char *name;
    uint32_t mhz;
    // Forcing "opus" turns following off: the same two peers yield PCMU without it and opus with
    // it.
    std::string force_audio;
    bool mbm;
    std::vector<Peer> peers;
    // When false, the columns after it are not compared.
    bool applies;
    std::string voice; // the payload name sent
    // With one peer on "vp8" alone and another on "vp8", "h264", neither leads; the own order
    // "h264", "vp8" is cut down to "vp8".
    std::string video;
    // The smallest area wins: a 320x240 peer beats the default 352x288, while a 640x480 peer is
    // first capped to it. An announced rate of 3 is raised to 5.
    uint32_t width, height, fps;
    // The minimum of settings and peers: -3 against the default -6 stays -6, and in the mbm case
    // the reduced -5 falls to the peer's -6.
    int32_t cmpl;
  } cases[] = {
      {"a peer with a larger camera",
       2000,
       "",
       false,
       {{"a", false, Announce({"opus-uwb", "pcmu"}, {"h264", "vp8"}, 640, 480, 30, -6)}},
       true,
       "opus-uwb",
       "H264",
       352,
       288,
       20,
       -6},
      {"a smaller peer, slow frames, low complexity",
       2000,
       "",
       false,
       {{"a", false, Announce({"opus"}, {"vp8", "h264"}, 320, 240, 3, -3)}},
       true,
       "opus",
       "H264",
       320,
       240,
       5,
       -6},
      {"narrowband first is followed",
       2000,
       "",
       false,
       {{"a", false, Announce({"pcmu", "opus"}, {"h264"})},
        {"b", false, Announce({"opus", "pcmu"}, {"h264"})}},
       true,
       "PCMU",
       "H264",
       352,
       288,
       20,
       -6},
      {"own order when not following",
       2000,
       "opus",
       false,
       {{"a", false, Announce({"pcmu", "opus"}, {"h264"})},
        {"b", false, Announce({"opus", "pcmu"}, {"h264"})}},
       true,
       "opus",
       "H264",
       352,
       288,
       20,
       -6},
      {"peers with only vp8 in common",
       2000,
       "",
       false,
       {{"a", false, Announce({"opus"}, {"vp8"})},
        {"b", false, Announce({"opus"}, {"vp8", "h264"})}},
       true,
       "opus",
       "VP8",
       352,
       288,
       20,
       -6},
      {"no common video codec",
       2000,
       "",
       false,
       {{"a", false, Announce({"opus"}, {"vp8"})}, {"b", false, Announce({"opus"}, {"h264"})}},
       false,
       "",
       "",
       0,
       0,
       0,
       0},
      {"a telephone peer announcing nothing",
       2000,
       "",
       false,
       {{"tel@pstn", true, ""}},
       true,
       "PCMU",
       "H264",
       352,
       288,
       20,
       -6},
      {"unknown codecs keep the peer's list",
       2000,
       "",
       false,
       {{"a", false, Announce({"amr", "silk"}, {"h265"})}},
       true,
       "opus-uwb",
       "H264",
       352,
       288,
       20,
       -6},
      {"mbm on a fast machine",
       2500,
       "",
       true,
       {{"a", false, Announce({"opus-uwb"}, {"h264"}, 1280, 720, 24, -6)}},
       true,
       "opus-uwb",
       "H264",
       160,
       120,
       15,
       -6},
      {"mbm off on a fast machine",
       2500,
       "",
       false,
       {{"a", false, Announce({"opus-uwb"}, {"h264"}, 1920, 1080, 30, -6)}},
       true,
       "opus-uwb",
       "H264",
       1280,
       720,
       24,
       -6},
  };
  for (const Case &c : cases) {
    CodecMgrEnv env = EnvWithPower(c.mhz);
    env.force_audio_codec = c.force_audio;
    // Cleared so that a case cannot pass on what the one before it sent.
    sent_voice_ = webrtc::VoiceCodec();
    sent_video_ = webrtc::VideoCodec();
    auto mgr = Make(env);
    if (c.mbm)
      mgr->SetMbm(true);
    bool applied = true;
    for (const Peer &peer : c.peers) {
      mgr->AddPeer(peer.id, peer.pstn);
      if (!peer.announce.empty()) {
        // Holds even in the case without a common codec, since the peers are still inactive and
        // the lists are only stored.
        EXPECT_TRUE(mgr->UpdatePeerCodecs(peer.id, peer.announce)) << c.name;
      }
    }
    // Runs after all announcements, so no choice is made from assumed codecs of a peer that has
    // yet to announce. The call stands left of `applied`, so the remaining peers are activated
    // even after a failure.
    for (const Peer &peer : c.peers)
      applied = mgr->ActivatePeer(peer.id) && applied;
    EXPECT_EQ(c.applies, applied) << c.name;
    if (!c.applies)
      continue;
    EXPECT_STREQ(c.voice.c_str(), sent_voice_.plname) << c.name;
    EXPECT_STREQ(c.video.c_str(), sent_video_.plName) << c.name;
    EXPECT_EQ(c.width, sent_video_.width) << c.name;
    EXPECT_EQ(c.height, sent_video_.height) << c.name;
    EXPECT_EQ(c.fps, sent_fps_) << c.name;
    EXPECT_EQ(c.cmpl, sent_video_.complexity) << c.name;
    EXPECT_EQ(1, sent_video_.flags) << c.name;
  }
}

// The shipped creator reports the send codecs to the sink of the engine that makes it.
TEST_F(CodecMgrTest, ShippedManagerReportsSendCodecsToTheEnginesSink) {
  NiceMock<MockCallStat> stat;
  // Leaves the codecs open and pins only the mode, which is off without a call to SetMbm.
  EXPECT_CALL(stat, OnSendVoiceCodec(_, false)).Times(::testing::AtLeast(1));
  EXPECT_CALL(stat, OnSendVideoCodec(_, _, false)).Times(::testing::AtLeast(1));
  auto mgr = ProcessEngineComponents().create_codec_mgr(&observer_, &voe_, &vie_, &out_, [&stat] {
    return static_cast<voip::call_stat::CallStatInt *>(&stat);
  });
  mgr->AddPeer("a", false);
  EXPECT_TRUE(mgr->ActivatePeer("a"));
}

TEST_F(CodecMgrTest, FixedSendRecords) {
  auto mgr = Make(EnvWithPower(2000));
  mgr->AddPeer("a", false);
  ASSERT_TRUE(mgr->ActivatePeer("a"));
  // The fixture's engine row would carry 116, so 69 shows that the fixed record replaced it.
  EXPECT_EQ(69, sent_voice_.pltype);
  EXPECT_EQ(640, sent_voice_.pacsize);
  EXPECT_EQ(32000, sent_voice_.plfreq);
  EXPECT_STREQ("opus-uwb", sent_voice_.plname);
}

TEST_F(CodecMgrTest, EnginesAreCalledOnlyOnChangeUntilAnIdlePause) {
  auto mgr = Make(EnvWithPower(2000));
  mgr->AddPeer("a", false); // the first peer after start-up forces the video apply
  mgr->ActivatePeer("a");
  EXPECT_EQ(1, video_sets_);
  EXPECT_EQ(1, voice_sets_);
  // Announces just what AddPeer had assumed, so the choice equals the applied one and neither
  // engine is called.
  EXPECT_TRUE(mgr->UpdatePeerCodecs("a", Announce({"opus-uwb"}, {"h264"})));
  EXPECT_EQ(1, video_sets_);
  EXPECT_EQ(1, voice_sets_);

  mgr->RemovePeer("a");
  // Stays below the default idle limit of 30000 ms, so the same choice is not sent again.
  clock_.AdvanceTimeMillis(10000);
  mgr->AddPeer("b", false);
  mgr->ActivatePeer("b");
  EXPECT_EQ(1, video_sets_) << "a short pause keeps the applied codec";
  mgr->RemovePeer("b");
  // Counted from the removal of "b" and equal to the limit, which is enough. Only video is sent
  // again; the voice count stays at 1.
  clock_.AdvanceTimeMillis(30000);
  mgr->AddPeer("c", false);
  mgr->ActivatePeer("c");
  EXPECT_EQ(2, video_sets_) << "after 30 s without peers the video engine is told again";
  EXPECT_EQ(1, voice_sets_);
}

TEST_F(CodecMgrTest, RejectedCodecIsTriedAgain) {
  auto mgr = Make(EnvWithPower(2000));
  // The first voice codec is refused and later ones are accepted; video keeps the fixture's action
  // and succeeds.
  EXPECT_CALL(voe_, SetSendCodec(_, _)).WillOnce(Return(-1)).WillRepeatedly(Return(0));
  mgr->AddPeer("a", false);
  EXPECT_FALSE(mgr->ActivatePeer("a"));
  // The peer stayed active after the failure, so the update applies at once. Video matches the
  // applied choice, while voice was never recorded as applied and goes to the engine again.
  EXPECT_TRUE(mgr->UpdatePeerCodecs("a", Announce({"opus-uwb"}, {"h264"})));
}

TEST_F(CodecMgrTest, MbmWithoutPeersSendsTheReducedFormat) {
  auto mgr = Make(EnvWithPower(2500));
  // Needs no peer: the reduced settings go out as they are.
  ASSERT_TRUE(mgr->SetMbm(true));
  EXPECT_EQ(160, sent_video_.width);
  EXPECT_EQ(120, sent_video_.height);
  EXPECT_EQ(15u, sent_fps_);
  // No peer lowers the value here, so the -5 of the reduced settings is sent.
  EXPECT_EQ(-5, sent_video_.complexity);
}

TEST_F(CodecMgrTest, MbmFollowsTheEngineThePeerAndTheLastRemoval) {
  auto mgr = Make(EnvWithPower(2000));
  // Expectations are added just before the step that should meet them. gmock tries the newest
  // match first and each allows one call, so a repeated notification would fail the test.
  EXPECT_CALL(observer_, OnMinimalBandwidthModeChanged(true));
  EXPECT_TRUE(mgr->SetMbm(true));
  EXPECT_FALSE(mgr->SetMbm(true));
  mgr->AddPeer("a", false);
  EXPECT_CALL(observer_, OnMinimalBandwidthModeChanged(false));
  mgr->UpdatePeerMbm("a", "{\"mbm\":0}");
  EXPECT_FALSE(mgr->mbm());
  // The mode is off at this point, so a value wrongly read as true would switch it on and show up
  // in the check below.
  mgr->UpdatePeerMbm("a", "{\"mbm\":\"yes\"}");
  mgr->UpdatePeerMbm("a", "not json");
  EXPECT_FALSE(mgr->mbm());
  EXPECT_CALL(observer_, OnMinimalBandwidthModeChanged(true));
  mgr->UpdatePeerMbm("a", "{\"mbm\":1}");
  EXPECT_CALL(observer_, OnMinimalBandwidthModeChanged(false));
  // Removing the last peer ends the mode and notifies the observer without a call to SetMbm.
  mgr->RemovePeer("a");
  EXPECT_FALSE(mgr->mbm());
}

TEST_F(CodecMgrTest, UnreadableAnnouncementsChangeNothing) {
  auto mgr = Make(EnvWithPower(2000));
  // An unknown id is no failure, because false would ask the caller to end the session.
  EXPECT_TRUE(mgr->UpdatePeerCodecs("nobody", Announce({"pcmu"}, {"vp8"})));
  EXPECT_TRUE(mgr->ActivatePeer("nobody"));
  mgr->AddPeer("a", false);
  // None of these texts reads as a full announcement. The third names "pcmu" but has no video
  // part.
  for (const char *text : {"", "[]", "{\"audio\":{\"codecs\":[\"pcmu\"]}}", "{\"video\":7}"})
    EXPECT_TRUE(mgr->UpdatePeerCodecs("a", text)) << text;
  ASSERT_TRUE(mgr->ActivatePeer("a"));
  // Shows that "pcmu" was not taken over: the assumed "opus-uwb" is still the codec sent.
  EXPECT_EQ(69, sent_voice_.pltype);
}

} // namespace
} // namespace voip2
