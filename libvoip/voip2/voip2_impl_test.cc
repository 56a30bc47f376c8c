/*
 * Runs the engine with GMock doubles behind its component creators, and a few times with shipped
 * components, to check what reaches the managers and the host. Operations enter on the test's
 * thread, run on the worker and come back as callbacks on the service thread, where the host
 * double writes them down as text. A getter such as GetDeviceCount serves as a barrier: it returns
 * after everything the same thread posted before it. The layout double exists once the engine is
 * constructed, the others once Init has made them. Callbacks flow after StartServiceThread and
 * begin with two device list reports, which tests that count callbacks wait for first.
 */
#include "libvoip/voip2/voip2_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/event.h"
#include "libvoip/voip2/engine_components.h"
#include "libvoip/voip2/fake_mp4_writer.h"
#include "libvoip/voip2/mock_call_stat.h"
#include "libvoip/voip2/mock_device_monitoring.h"
#include "libvoip/voip2/mock_engines.h"
#include "libvoip/voip2/mock_layout_manager.h"
#include "libvoip/voip2/mock_managers.h"
#include "libvoip/voip2/mock_transport_mgr.h"
#include "libvoip/voip2/mock_vie_wrap.h"
#include "libvoip/voip2/mock_voe_wrap.h"
#include "libvoip/voip2/voip2_proxy.h"
#include "platform/gdi/wingdi.h"
#include "platform/video_source/video_device_list.h"
#include "testing/fake_clock.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

constexpr int kWaitMs = 5000;

// The host: records every callback with the thread it came on.
class HostDouble : public VoipObserver, public VoipConnection {
public:
  // One callback flattened to text, so that a whole run can be compared as a list of strings, with
  // the thread it arrived on.
  struct Call {
    std::string what;
    talk_base::Thread *thread;
  };

  // Null stands for no bytes; an empty block must come as null.
  static std::string Bytes(const unsigned char *data, unsigned length) {
    // A null pointer with a length other than 0 gets a text of its own, so the mismatch fails the
    // comparison. A non-null block of length 0 gives an empty text, which differs from "null" too.
    if (!data)
      return length == 0 ? "null" : "null-with-length";
    return std::string(reinterpret_cast<const char *>(data), length);
  }

  // Device types are written as numbers: the tests below expect 0 for recording, 1 for playback
  // and 2 for video capture.
  void DeviceListChanged(DeviceType type) override { Record("list" + std::to_string(type)); }
  void DeviceStatusChanged(DeviceType type, const char *id, DeviceStatus status) override {
    Record("status" + std::to_string(type) + ":" + id + ":" + std::to_string(status));
  }
  void AudioDeviceVolumeChanged(DeviceType type, float volume) override {
    // Written as a whole percentage, cut off rather than rounded, to keep float formatting out of
    // the comparison: 1.0 becomes 100.
    Record("volume" + std::to_string(type) + ":" + std::to_string(static_cast<int>(volume * 100)));
  }
  void AudioDeviceMuteChanged(DeviceType type, bool muted) override {
    Record("mute" + std::to_string(type) + (muted ? ":1" : ":0"));
  }
  void AudioDeviceSpeakerphoneChanged(bool on) override {
    Record(std::string("speaker") + (on ? "1" : "0"));
  }
  void RenderMouseTap(const char *peer, void *window, MouseTap tap, ViewArea area) override {
    // The window is reduced to null or not null, because its address differs from run to run.
    Record(std::string("tap:") + peer + ":" + std::to_string(window != nullptr) + ":" +
           std::to_string(tap) + ":" + std::to_string(area));
  }
  void ButtonPressed(const char *peer, void *, voip::ButtonType button) override {
    Record(std::string("button:") + peer + ":" + std::to_string(button));
  }
  void MissedCall(const char *, const char *, const char *, unsigned) override { Record("missed"); }
  void SessionEvent(const char *, const char *, const char *, voip2::SessionEvent) override {
    Record("session");
  }
  void FrameSizeChanged(void *, float proportion) override {
    Record("frame:" + std::to_string(static_cast<int>(proportion * 100)));
  }
  void VideoStreamChanged(const char *peer, void *, bool shown) override {
    Record(std::string("stream:") + peer + (shown ? ":1" : ":0"));
  }
  void InterruptByGsmCall(bool on) override {
    Record(std::string("gsm") + (on ? "1" : "0"));
    // Runs on the thread the callback came on, after it has been recorded, so a test can raise
    // another event from inside a host callback.
    if (on_gsm)
      on_gsm();
  }
  void MinimalBandwidthMode_StateChanged(bool) override { Record("mbm"); }
  void CameraPicture(const unsigned char *data, unsigned length, unsigned width,
                     unsigned height) override {
    Record("camera:" + Bytes(data, length) + ":" + std::to_string(width) + "x" +
           std::to_string(height));
  }
  void SnapRecordingStatusChanged(const char *peer, SnapRecordingStatus status, unsigned a,
                                  unsigned b, const unsigned char *data, unsigned length) override {
    // The text is id, status, both values and the bytes: a snap s1 that finished with the values 3
    // and 4 reads "snap:s1:2:3:4:null".
    Record(std::string("snap:") + peer + ":" + std::to_string(status) + ":" + std::to_string(a) +
           ":" + std::to_string(b) + ":" + Bytes(data, length));
  }
  void SnapPicture(const unsigned char *data, unsigned length, unsigned width,
                   unsigned height) override {
    Record("snappic:" + Bytes(data, length) + ":" + std::to_string(width) + "x" +
           std::to_string(height));
  }
  void VideoDeviceCapabilityChanged(const char *id, VideoDeviceCapability capability) override {
    Record(std::string("capability:") + id + ":" + std::to_string(capability.flash_modes) + ":" +
           std::to_string(capability.location));
  }
  void MaskStateChanged(bool on, const char *text) override {
    Record(std::string("maskstate:") + (on ? "1:" : "0:") + text);
  }
  void MaskFlagChanged(bool on) override { Record(std::string("maskflag:") + (on ? "1" : "0")); }
  void MaskLoadStatus(const char *path, mask::UrhoMaskLoadStatus status) override {
    Record(std::string("maskload:") + path + ":" + std::to_string(status));
  }
  void MaskValue(unsigned value) override { Record("maskvalue:" + std::to_string(value)); }
  void SendVoipMsg(const char *account, VoipOutgoingMsg kind, const char *data, unsigned length,
                   unsigned index) override {
    // The bytes are taken with their length, since the message need not end in a zero. The index
    // comes last, and it is the number a test hands back to SetMessageResult.
    Record(std::string("msg:") + account + ":" + std::to_string(kind) + ":" +
           std::string(data, length) + ":" + std::to_string(index));
  }

  // Returns a copy, so a test can go through the list while the service thread is still adding to
  // it.
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
  }
  std::vector<std::string> names() {
    std::vector<std::string> result;
    for (const Call &call : calls())
      result.push_back(call.what);
    return result;
  }
  std::vector<std::string> Snaps() {
    std::vector<std::string> snaps;
    // The colon is part of the prefix, so the "snappic:" reports of SnapPicture are left out.
    for (const std::string &name : names())
      if (name.rfind("snap:", 0) == 0)
        snaps.push_back(name);
    return snaps;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.clear();
  }
  // Counts snap reports alone, for tests in which other callbacks arrive in between. The count is
  // checked again on every pass of up to 1 ms, so a missed wake-up costs one pass, and the wait
  // gives up after 5000 passes.
  bool WaitForSnaps(size_t count) {
    for (int waited = 0; waited < kWaitMs; ++waited) {
      if (Snaps().size() >= count)
        return true;
      arrived_.Wait(1);
    }
    return false;
  }
  // Returns as soon as at least this many callbacks are there. More may have come or still be on
  // their way, so tests compare names() afterwards.
  bool WaitForCount(size_t count) {
    for (int waited = 0; waited < kWaitMs; ++waited) {
      if (calls().size() >= count)
        return true;
      arrived_.Wait(1);
    }
    return false;
  }

  // Must be set before the event that triggers it is raised, since the mutex does not cover it.
  std::function<void()> on_gsm;

private:
  void Record(const std::string &what) {
    {
      // The lock ends before the event is set, so a waiter that wakes up does not run straight
      // into a held mutex.
      std::lock_guard<std::mutex> hold(mutex_);
      calls_.push_back({what, talk_base::Thread::Current()});
    }
    arrived_.Set();
  }

  std::mutex mutex_;
  std::vector<Call> calls_;
  talk_base::Event arrived_{false, false};
};

// Components made of GMock doubles; every creation and deletion lands in `log` in order.
class EngineFixture : public ::testing::Test {
protected:
  void Log(const std::string &what) {
    std::lock_guard<std::mutex> hold(log_mutex_);
    log_.push_back(what);
  }
  void ClearLog() {
    std::lock_guard<std::mutex> hold(log_mutex_);
    log_.clear();
  }
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> hold(log_mutex_);
    return log_;
  }

  // Makes a double and stores a borrowed pointer to it in *out. The "new" entry is written before
  // the check for missing_, so a component that fails to appear is still the last entry in the
  // log. In that case *out keeps its old value and must not be used.
  template <class T> std::unique_ptr<T> Made(const std::string &name, T **out) {
    Log("new " + name);
    if (name == missing_)
      return nullptr;
    auto made = std::make_unique<NiceMock<T>>();
    // The "delete" entry comes from the double's Die() call, which is how the log shows the order
    // of destruction.
    ON_CALL(*made, Die()).WillByDefault(Invoke([this, name] { Log("delete " + name); }));
    *out = made.get();
    return made;
  }

  EngineComponents Components() {
    EngineComponents c;
    c.create_voice_engine = [this](talk_base::Thread *, talk_base::Thread *) {
      return std::unique_ptr<webrtc::VoiceEngine>(Made("voice", &voice_));
    };
    c.create_voe_wrap = [this](webrtc::VoiceEngine *) {
      auto wrap = Made("voe", &voe_);
      // Null when this component is the missing one, so there is nothing to give answers to.
      if (wrap) {
        // GMock's default answer for a bool is false, which would read as a failed initialisation.
        // The same goes for the video holder below.
        ON_CALL(*wrap, Init(_, _)).WillByDefault(Return(true));
        ON_CALL(*wrap, RegisterExternalMediaProcessing(_, _, _)).WillByDefault(Return(true));
        // Reads audio_devices_ on each call, so a test may change the number at any time.
        ON_CALL(*wrap, GetDeviceCount(_, _))
            .WillByDefault(Invoke([this](voip::AudioDeviceType, unsigned *count) {
              *count = audio_devices_;
              return true;
            }));
      }
      return std::unique_ptr<voip::VoEWrap>(std::move(wrap));
    };
    c.create_video_engine = [this](webrtc::VideoEngineObserver *, talk_base::Thread *) {
      return std::unique_ptr<webrtc::VideoEngine>(Made("video", &video_));
    };
    c.create_vie_wrap = [this](webrtc::VideoEngine *) {
      auto wrap = Made("vie", &vie_);
      if (wrap) {
        ON_CALL(*wrap, Init(_)).WillByDefault(Return(true));
        ON_CALL(*wrap, ConnectAudioChannel(_, _)).WillByDefault(Return(true));
      }
      return std::unique_ptr<voip::ViEWrap>(std::move(wrap));
    };
    c.create_sound_mgr = [this](SoundMgrObserver *, voip::VoEWrap *, talk_base::Thread *) {
      return std::unique_ptr<SoundMgr>(Made("sound", &sound_));
    };
    c.create_os_monitor = [this](OsMonitorObserver *) {
      return std::unique_ptr<OsMonitor>(Made("os", &os_));
    };
    c.create_camera_mgr = [this](webrtc::VideoEngine *, CameraMgrObserver *) {
      return std::unique_ptr<CameraMgr>(Made("camera", &camera_));
    };
    c.create_codec_mgr = [this](CodecMgrObserver *, voip::VoEWrap *, voip::ViEWrap *,
                                CodecSettings *, const CallStatGetter &) {
      return std::unique_ptr<CodecMgr>(Made("codec", &codec_));
    };
    c.create_transport_mgr = [this](voip::TransportMgrObserver *, talk_base::Thread *,
                                    CodecSettings *, const CallStatGetter &) {
      return std::unique_ptr<voip::TransportMgr>(Made("transport", &transport_));
    };
    c.create_device_monitoring = [this] {
      return std::unique_ptr<webrtc::DeviceMonitoring>(Made("devices", &devices_));
    };
    c.create_layout_manager = [this](layout::LayoutMgrObserver *, void *, bool) {
      return std::unique_ptr<layout::TLayoutManager>(Made("layout", &layout_));
    };
    // The sink belongs to the fixture, not to the engine, so it does not appear in the log and can
    // take expectations before Init.
    c.call_stat = [this] { return &stat_; };
    // Not a component but a step of the shutdown, logged so that its place in the order can be
    // checked.
    c.destroy_zid_cache = [this] { Log("zid cache"); };
    return c;
  }

  std::unique_ptr<Voip2Impl> MasksEngine(bool with_writer);
  // One object plays both host roles, so observer callbacks and outgoing messages end up in a
  // single ordered list.
  std::unique_ptr<Voip2Impl> MakeEngine() {
    return std::make_unique<Voip2Impl>(&host_, &host_, nullptr, Components());
  }

  // Runs `work` on "voip.w" after everything posted before, and waits for it.
  void OnWorker(Voip2Impl *engine, const std::function<void()> &work) {
    // The barrier has to come first: a bare Send to a thread can run ahead of the messages posted
    // to it.
    engine->GetDeviceCount(AudioRecording);
    // Lives on this stack frame, which is enough because Send returns only after the handler has
    // run.
    struct Runner : talk_base::MessageHandler {
      std::function<void()> work;
      void OnMessage(talk_base::Message *) override { work(); }
    } runner;
    runner.work = work;
    engine->worker_thread()->Send(&runner);
  }

  // A fixture member, so it outlives the engines, which are locals of the tests and may still call
  // it while shutting down.
  HostDouble host_;
  NiceMock<MockCallStat> stat_;
  // The component whose creator answers null, by the name it has in the log.
  std::string missing_;
  // Devices of each audio kind the voice holder lists.
  unsigned audio_devices_ = 1;
  // This and the pointers below are borrowed. The engine owns the doubles, so each pointer is good
  // from the creator's call until the engine is destroyed.
  MockVoiceEngine *voice_ = nullptr;
  MockVoEWrap *voe_ = nullptr;
  MockVideoEngine *video_ = nullptr;
  MockViEWrap *vie_ = nullptr;
  MockSoundMgr *sound_ = nullptr;
  MockOsMonitor *os_ = nullptr;
  MockCameraMgr *camera_ = nullptr;
  MockCodecMgr *codec_ = nullptr;
  MockTransportMgr *transport_ = nullptr;
  MockDeviceMonitoring *devices_ = nullptr;
  MockLayoutManager *layout_ = nullptr;

private:
  // Needed because components are created and deleted on the engine's threads while the test reads
  // the log.
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

TEST_F(EngineFixture, StartUpAndShutdownTouchTheComponentsInOrder) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  // The engine must be gone before the log is compared, or the deletions would be missing from it.
  engine.reset();
  // The shutdown is not the start-up in reverse. Device monitoring and the OS monitor, which raise
  // events, go first, and the two engines go last, after the holders that wrap them. The cache
  // step falls between the transport manager and the voice holder.
  const std::vector<std::string> expected = {
      "new layout",   "new voice",      "new voe",          "new video",    "new vie",
      "new sound",    "new os",         "new camera",       "new codec",    "new transport",
      "new devices",  "delete devices", "delete os",        "delete sound", "delete camera",
      "delete codec", "delete layout",  "delete transport", "zid cache",    "delete voe",
      "delete vie",   "delete video",   "delete voice"};
  EXPECT_EQ(log(), expected);
}

TEST_F(EngineFixture, StartUpHandsTheLocalMediaFlagsOn) {
  // The doubles exist only once Init made them: the expectations go on the creators' results.
  EngineComponents components = Components();
  auto create_transport = components.create_transport_mgr;
  components.create_transport_mgr = [&](voip::TransportMgrObserver *o, talk_base::Thread *t,
                                        CodecSettings *l, const CallStatGetter &stat) {
    // The original creator runs first because it is what sets transport_. The expectation is then
    // in place before Init gets the double and uses it.
    auto made = create_transport(o, t, l, stat);
    // At the start audio is sent and video is not.
    EXPECT_CALL(*transport_, SetNetworkFlags(true, false));
    return made;
  };
  auto engine = std::make_unique<Voip2Impl>(&host_, &host_, nullptr, components);
  // Possible before Init because the constructor already makes the layout, as the first log entry
  // of the start-up test shows.
  EXPECT_CALL(*layout_, SetPreviewFlag(false));
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  // The refresh at the end of start-up reports both audio device lists, playback first.
  ASSERT_TRUE(host_.WaitForCount(2));
  EXPECT_EQ(host_.names(), (std::vector<std::string>{"list1", "list0"}));
}

// The codec manager fills the record the transport manager gets, so the signalling data
// announces the codecs the engine chose.
TEST_F(EngineFixture, TransportManagerGetsTheCodecManagersSettings) {
  EngineComponents components = Components();
  auto create_codec = components.create_codec_mgr;
  components.create_codec_mgr = [&](CodecMgrObserver *o, voip::VoEWrap *voe, voip::ViEWrap *vie,
                                    CodecSettings *out, const CallStatGetter &stat) {
    // Written by the codec creator and read in the transport creator below, which works only
    // because the codec manager is made first and both are given the same record.
    out->audio = {"opus", "pcma"};
    out->width = 640;
    return create_codec(o, voe, vie, out, stat);
  };
  std::vector<std::string> transport_audio;
  uint32_t transport_width = 0;
  auto create_transport = components.create_transport_mgr;
  components.create_transport_mgr = [&](voip::TransportMgrObserver *o, talk_base::Thread *t,
                                        CodecSettings *settings, const CallStatGetter &stat) {
    // Copied here, inside the creator, to show what the record held at the moment the transport
    // manager was made.
    transport_audio = settings->audio;
    transport_width = settings->width;
    return create_transport(o, t, settings, stat);
  };
  auto engine = std::make_unique<Voip2Impl>(&host_, &host_, nullptr, components);
  ASSERT_TRUE(engine->Init(false, nullptr));
  EXPECT_EQ(transport_audio, (std::vector<std::string>{"opus", "pcma"}));
  EXPECT_EQ(transport_width, 640u);
}

// A component that cannot be made stops the start-up; nothing after it is made, shutdown
// deletes only what exists, and later operations do nothing and answer their failure value.
TEST_F(EngineFixture, FailedStartUpStopsAtTheMissingComponent) {
  // In the order Init makes them. The layout is not among them, since the constructor makes it,
  // and neither is the device monitoring.
  const std::vector<std::string> components = {"voice", "voe",    "video", "vie",      "sound",
                                               "os",    "camera", "codec", "transport"};
  for (const std::string &name : components) {
    SCOPED_TRACE(name);
    missing_ = name;
    // When a component after the voice holder is missing, the holder still exists and answers
    // getters. With no devices it gives 0 as well, so the check on GetDeviceCount below holds in
    // every round.
    audio_devices_ = 0;
    ClearLog();
    auto engine = MakeEngine();
    EXPECT_FALSE(engine->Init(false, nullptr));
    // Taken before the engine is destroyed. The missing component must be the last entry, because
    // its creator logs the attempt and nothing may be made after it.
    const std::vector<std::string> made = log();
    EXPECT_EQ(made.back(), "new " + name);
    // These operations meet managers that do not exist and must pass over them without a crash.
    engine->EnableMessageAcks();
    engine->SetMessageResult(1, true);
    engine->EnableOutgoingVideo(true);
    engine->ShowButton(voip::ButtonType(), true);
    EXPECT_EQ(engine->GetDeviceCount(AudioPlayback), 0u);
    EXPECT_EQ(engine->GetSAS("peer"), "");
    engine.reset();
    for (const std::string &entry : log()) {
      if (entry.rfind("delete ", 0) == 0) {
        // Cuts off the seven characters of "delete ", so "delete voe" becomes "voe", and "new voe"
        // must be among the entries from the start-up.
        const std::string component = entry.substr(7);
        EXPECT_NE(std::find(made.begin(), made.end(), "new " + component), made.end()) << entry;
      }
    }
  }
}

// Checks three things: the operations run on the worker, those of one thread keep their order, and
// a getter sees all that its own thread posted before it. Between threads no order is expected.
TEST_F(EngineFixture, OperationsFromManyThreadsArriveInOrderOnTheWorker) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::mutex mutex;
  std::vector<int> seen;
  std::atomic<bool> all_on_worker{true};
  // Exactly 800 calls, so a lost or doubled operation fails the test even when the order is right.
  EXPECT_CALL(*layout_, ShowButton(_, true))
      .Times(kThreads * kEach)
      .WillRepeatedly(Invoke([&](voip::ButtonType button, bool) {
        if (talk_base::Thread::Current() != engine->worker_thread())
          all_on_worker = false;
        // The list is filled on the worker while the posting threads count in it.
        std::lock_guard<std::mutex> hold(mutex);
        seen.push_back(static_cast<int>(button));
      }));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The button value carries the thread and the position: 20004 is the fifth operation of
      // thread 2. With 200 operations each, the positions stay below 10000 and cannot spill into
      // the thread's part.
      for (int i = 0; i < kEach; ++i)
        engine->ShowButton(static_cast<voip::ButtonType>(t * 10000 + i), true);
      // A getter sees every operation this thread posted before it.
      engine->GetDeviceCount(AudioRecording);
      std::lock_guard<std::mutex> hold(mutex);
      // Counts this thread's own entries. All 200 must be there after the getter, while those of
      // other threads may still be missing.
      int mine = 0;
      for (int value : seen)
        mine += value / 10000 == t;
      EXPECT_EQ(mine, kEach) << "thread " << t;
    });
  }
  for (auto &thread : threads)
    thread.join();
  EXPECT_TRUE(all_on_worker);
  // The last position seen from each thread. It starts at -1 so that position 0 counts as an
  // advance.
  std::vector<int> last(kThreads, -1);
  for (int value : seen) {
    EXPECT_GT(value % 10000, last[value / 10000]) << "out of order: " << value;
    last[value / 10000] = value % 10000;
  }
}

// The getter is called from inside an operation that is already running on the worker. Had it
// queued its work and waited, the worker would wait for itself for ever.
TEST_F(EngineFixture, OperationWithAResultOnTheWorkerRunsAtOnce) {
  audio_devices_ = 0;
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  // Starts at a number the getter cannot return here, so the final 0 shows that the inner call
  // came back with a result.
  unsigned count = 99;
  EXPECT_CALL(*layout_, ShowButton(_, _)).WillOnce(Invoke([&](voip::ButtonType, bool) {
    count = engine->GetDeviceCount(AudioRecording);
  }));
  engine->ShowButton(voip::ButtonType(), true);
  // Waits until the posted ShowButton, and with it the inner getter, is through.
  engine->GetDeviceCount(AudioPlayback);
  EXPECT_EQ(count, 0u);
}

TEST_F(EngineFixture, HostCallbacksComeOnTheServiceThreadInOrder) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  OsMonitorObserver *os_events = engine.get();
  SoundMgrObserver *sound_events = engine.get();
  // Raised before "voip.s" runs: they wait in its queue.
  std::vector<std::string> expected = {"list1", "list0"};
  // Each round adds four callbacks: round 0 gives "mute0:1", "mute1:1", "gsm1" and "speaker1",
  // round 1 gives "mute0:0", "mute1:0", "gsm0" and "speaker0". The mutes come before the call
  // report that caused them. The user has muted nothing, so each end of a call gives both devices
  // back.
  for (int i = 0; i < 50; ++i) {
    os_events->OnGsmCall(i % 2 == 0);
    sound_events->OnSpeakerphoneChanged(i % 3 == 0);
    // A system call takes both audio devices while it lasts.
    const std::string muted = i % 2 == 0 ? ":1" : ":0";
    expected.insert(expected.end(), {"mute0" + muted, "mute1" + muted});
    expected.push_back(std::string("gsm") + (i % 2 == 0 ? "1" : "0"));
    expected.push_back(std::string("speaker") + (i % 3 == 0 ? "1" : "0"));
  }
  // By now the worker has handled every event. The host has still heard nothing, because its
  // callbacks wait for the service thread.
  engine->GetDeviceCount(AudioRecording);
  EXPECT_TRUE(host_.calls().empty());
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(expected.size()));
  EXPECT_EQ(host_.names(), expected);
  // The thread is checked as well as the text: a callback made directly from the worker would have
  // the right name and still be wrong.
  for (const auto &call : host_.calls())
    EXPECT_EQ(call.thread, engine->service_thread()) << call.what;
}

// Each component report, raised on a thread of its own, reaches the host as its callback with
// its arguments intact (texts copied, empty byte blocks as null).
TEST_F(EngineFixture, ComponentReportsBecomeHostCallbacks) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(2));
  Voip2Impl *e = engine.get();
  // Only its address is used, as a window handle that is not null.
  int window = 0;
  // Each case must cause exactly one callback, since the loop below waits for a count that grows
  // by one per case.
  struct Case {
    const char *expected;
    std::function<void()> raise;
  } cases[] = {
      {"tap:p:1:2:3",
       [&] {
         static_cast<layout::LayoutMgrObserver *>(e)->OnMouseTap(&window, "p", MouseTap(2),
                                                                 ViewArea(3));
       }},
      {"button:p:5",
       [&] {
         static_cast<layout::LayoutMgrObserver *>(e)->OnButtonPressed(&window, "p",
                                                                      voip::ButtonType(5));
       }},
      {"frame:75",
       [&] { static_cast<layout::LayoutMgrObserver *>(e)->OnFrameProportion(&window, 0.75f); }},
      {"stream:p:1",
       [&] {
         static_cast<layout::LayoutMgrObserver *>(e)->OnPeerVideoInWindow(&window, "p", true);
       }},
      {"volume1:100",
       [&] {
         // Level 255 is the top of the scale and must reach the host as 1.0, which the double
         // writes as 100.
         static_cast<voip::IVoEDeviceObserver *>(e)->OnVolumeChanged(voip::kAudioDevicePlayback,
                                                                     255);
       }},
      {"mute0:1",
       [&] {
         static_cast<voip::IVoEDeviceObserver *>(e)->OnMuteChanged(voip::kAudioDeviceRecording,
                                                                   true);
       }},
      {"camera:pix:2x1",
       [&] {
         static_cast<CameraMgrObserver *>(e)->OnCameraPicture({'p', 'i', 'x'}, 2, 1);
       }},
      {"camera:null:0x0", [&] { static_cast<CameraMgrObserver *>(e)->OnCameraPicture({}, 0, 0); }},
      {"capability:cam:3:-2",
       [&] { static_cast<CameraMgrObserver *>(e)->OnCameraCapability("cam", 3, -2); }},
      {"list2", [&] { static_cast<CameraMgrObserver *>(e)->OnCameraListChanged(); }},
      {"snappic:ab:4x4",
       [&] {
         static_cast<LumoChannelObserver *>(e)->OnSnapPicture({'a', 'b'}, 4, 4);
       }},
      {"snap:p:1:7:8:null",
       [&] {
         static_cast<LumoChannelObserver *>(e)->OnSnapStatus("p", SnapRecordingStatus(1), 7, 8, {});
       }},
      {"maskstate:1:smile",
       [&] { static_cast<webrtc::ViEMaskObserver *>(e)->OnMaskState(true, "smile"); }},
      {"maskflag:0", [&] { static_cast<webrtc::ViEMaskObserver *>(e)->OnMaskFlag(false); }},
      {"maskload:/m/a:2",
       [&] { static_cast<webrtc::ViEMaskObserver *>(e)->OnMaskLoadStatus("/m/a", 2); }},
      {"maskvalue:9", [&] { static_cast<webrtc::ViEMaskObserver *>(e)->OnMaskValue(9); }},
      {"gsm1",
       [&] {
         // Devices the user muted are not muted, and reported, again.
         e->SetDeviceMute(AudioRecording, true);
         e->SetDeviceMute(AudioPlayback, true);
         // With both devices already muted by the user, the system call itself is the one thing
         // left to report.
         static_cast<OsMonitorObserver *>(e)->OnGsmCall(true);
       }},
      {"speaker0", [&] { static_cast<SoundMgrObserver *>(e)->OnSpeakerphoneChanged(false); }},
      {"mbm", [&] { static_cast<CodecMgrObserver *>(e)->OnMinimalBandwidthModeChanged(true); }},
  };
  // The mask reports go to the statistics as well as to the host; OnMaskValue has no expectation
  // here.
  EXPECT_CALL(stat_, OnMaskState(true));
  EXPECT_CALL(stat_, OnMaskFlag(false));
  EXPECT_CALL(stat_, OnMaskLoadStatus("/m/a", 2));
  // The two device lists of the start-up have already been counted.
  size_t expected_count = 2;
  for (const Case &c : cases) {
    // Joined before the wait, so the case has been raised in full, yet the callback still has to
    // find its way through the engine's own threads.
    std::thread(c.raise).join();
    ASSERT_TRUE(host_.WaitForCount(++expected_count)) << c.expected;
    EXPECT_EQ(host_.names().back(), c.expected);
  }
}

TEST_F(EngineFixture, CallbackRaisedOnTheServiceThreadIsDeliveredAtOnce) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  CodecMgrObserver *codec_events = engine.get();
  // Runs inside the host's callback, on the service thread. Delivery at once means that "mbm" is
  // recorded before the engine's method returns; had it been queued, the last entry would still be
  // "gsm1".
  host_.on_gsm = [&] {
    codec_events->OnMinimalBandwidthModeChanged(true);
    EXPECT_EQ(host_.names().back(), "mbm");
  };
  static_cast<OsMonitorObserver *>(engine.get())->OnGsmCall(true);
  ASSERT_TRUE(host_.WaitForCount(4));
}

// With confirmation on, the second message is held back until the result of the first one comes
// in.
TEST_F(EngineFixture, ConfirmedMessagesGoOutOneAtATimeThroughTheHost) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(2));
  engine->EnableMessageAcks();
  const std::string session(16, 's');
  // Both messages are queued in a single task on the worker, so no result can slip in between
  // them.
  OnWorker(engine.get(), [&] {
    engine->PostVoipMsg("me", "peer", session, kOutgoingNative,
                        reinterpret_cast<const uint8_t *>("one"), 3, false);
    engine->PostVoipMsg("me", "peer", session, kOutgoingNative,
                        reinterpret_cast<const uint8_t *>("two"), 3, false);
  });
  ASSERT_TRUE(host_.WaitForCount(3));
  // The 1 is the index that came with the first message. Confirming it is what lets "two" out.
  engine->SetMessageResult(1, true);
  ASSERT_TRUE(host_.WaitForCount(4));
  const auto names = host_.names();
  // Entries 0 and 1 are the device lists of the start-up.
  EXPECT_EQ(names[2], "msg:me:30:one:1");
  EXPECT_EQ(names[3], "msg:me:30:two:2");
}

TEST_F(EngineFixture, UnconfirmedMessageIsDeliveredAgainAfterFourSeconds) {
  // Created before the engine, so that the engine's times and timers follow the fake clock from
  // the start.
  talk_base::ScopedFakeClock clock;
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(2));
  engine->EnableMessageAcks();
  OnWorker(engine.get(), [&] {
    engine->PostVoipMsg("me", "peer", std::string(16, 's'), kOutgoingNative,
                        reinterpret_cast<const uint8_t *>("one"), 3, false);
  });
  ASSERT_TRUE(host_.WaitForCount(3));
  // One millisecond short of the repeat delay nothing may be sent. The getter then gives the
  // worker a chance to run a timer that is due too early, so the count of 3 means something.
  clock.AdvanceTimeMillis(ImMsgQueue::kRepeatDelayMs - 1);
  engine->GetDeviceCount(AudioRecording);
  EXPECT_EQ(host_.calls().size(), 3u);
  clock.AdvanceTimeMillis(1);
  ASSERT_TRUE(host_.WaitForCount(4));
  // The repeat carries the same index as the first delivery, so a late result still matches it.
  EXPECT_EQ(host_.names()[3], "msg:me:30:one:1");
}

TEST_F(EngineFixture, ShutdownRunsEverythingPostedBeforeIt) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  // Atomic because the worker counts while the test thread owns the variable.
  std::atomic<int> ran{0};
  ON_CALL(*layout_, ShowButton(_, _)).WillByDefault(Invoke([&](voip::ButtonType, bool) { ++ran; }));
  constexpr int kPosted = 500;
  for (int i = 0; i < kPosted; ++i)
    engine->ShowButton(voip::ButtonType(), true);
  // Destroyed straight after the posting loop, with no barrier in between, so the shutdown itself
  // has to run what is still queued.
  engine.reset();
  EXPECT_EQ(ran.load(), kPosted);
}

TEST_F(EngineFixture, SendDuringShutdownFailsAtOnce) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  // Neither 99 nor the one device the voice double lists is the failure value, so the final 0
  // shows that the send was refused.
  unsigned count = 99;
  // reset() clears the unique_ptr before it deletes the engine, so the action below cannot reach
  // the engine through it.
  Voip2Impl *raw = engine.get();
  // The OS monitor dies on "voip.w" during shutdown; a getter from another thread must not wait
  // for the busy worker.
  ON_CALL(*os_, Die()).WillByDefault(Invoke([&] {
    // The join blocks the worker until the getter returns. If the getter waited for the worker,
    // neither would ever finish.
    std::thread([&] { count = raw->GetDeviceCount(AudioRecording); }).join();
  }));
  engine.reset();
  EXPECT_EQ(count, 0u);
}

// The limit is checked when an event of the video engine arrives, so each part of the test moves
// the clock and then raises one.
TEST_F(EngineFixture, CameraStopsItselfAfterTwoHoursOfVideo) {
  talk_base::ScopedFakeClock clock;
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(2));
  // The status report carries the selected device's id, which comes from this answer.
  ON_CALL(*camera_, CurrentDeviceId()).WillByDefault(Return("cam"));
  engine->EnableOutgoingVideo(true);
  engine->GetDeviceCount(AudioRecording); // video is on before the clock moves
  webrtc::VideoEngineObserver *video_events = engine.get();

  EXPECT_CALL(*camera_, StopCamera()).Times(0);
  // One millisecond before the limit the event must leave the camera running.
  clock.AdvanceTimeMillis(Voip2Impl::kCameraAutoStopMs - 1);
  video_events->OnVideoEngineEvent();
  engine->GetDeviceCount(AudioRecording);
  ::testing::Mock::VerifyAndClearExpectations(camera_);

  EXPECT_CALL(*camera_, StopCamera());
  EXPECT_CALL(stat_, OnCameraStopped());
  // Stopping the camera also turns the sending of video off, while audio goes on.
  EXPECT_CALL(*transport_, SetNetworkFlags(true, false));
  clock.AdvanceTimeMillis(1);
  video_events->OnVideoEngineEvent();
  ASSERT_TRUE(host_.WaitForCount(3));
  // The third callback, after the two device lists: type 2 is video capture, and 4 is the status
  // for a camera that was stopped in this way.
  EXPECT_EQ(host_.names().back(), "status2:cam:4");
}

// Capture states of the selected camera while video is on: what the page is told and whether
// video is still sent. "list2" is a marker sent after them, so a missing or extra report shows.
TEST_F(EngineFixture, CaptureStatesOfTheSelectedCameraSetVideoAndReachThePage) {
  struct Case {
    const char *name;
    std::string device_id;
    std::vector<int> states;
    std::vector<std::string> reports;
    bool video_sent;
  };
  // States 1, 3 and 5 stop the sending of video, and state 2 brings it back. State 4 sends an
  // empty picture instead of a status and leaves the sending alone. States outside this range, and
  // those of a camera that is not the selected one, change nothing. Status numbers differ from
  // state numbers: state 1 is reported as 2, and state 2 as 1.
  const Case cases[] = {
      {"started", "cam", {0}, {"status2:cam:0"}, true},
      {"failed", "cam", {1}, {"status2:cam:2"}, false},
      {"failed then working", "cam", {1, 2}, {"status2:cam:2", "status2:cam:1"}, true},
      {"taken away", "cam", {3}, {"status2:cam:5"}, false},
      {"closed", "cam", {5}, {"status2:cam:5"}, false},
      {"no frames", "cam", {4}, {"camera:null:0x0"}, true},
      {"unknown states", "cam", {-1, 6}, {}, true},
      {"another camera", "other", {1, 3}, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The host is shared by all rounds, so the callbacks of the previous engine are removed before
    // this one starts.
    host_.Clear();
    auto engine = MakeEngine();
    ASSERT_TRUE(engine->Init(false, nullptr));
    engine->StartServiceThread();
    // The start-up's two device lists reach the page first; counting starts after them.
    ASSERT_TRUE(host_.WaitForCount(2));
    ON_CALL(*camera_, CurrentDeviceId()).WillByDefault(Return("cam"));
    bool video_sent = false;
    ON_CALL(*transport_, SetNetworkFlags(_, _)).WillByDefault(Invoke([&](bool, bool video) {
      video_sent = video;
    }));
    engine->EnableOutgoingVideo(true);
    engine->GetDeviceCount(AudioRecording);
    // Video has to be on before the states arrive; otherwise a case that expects false would pass
    // without proving anything.
    ASSERT_TRUE(video_sent);
    // The number of callbacks so far, so that the comparison starts at the first report of this
    // case.
    const size_t before = host_.names().size();

    CameraMgrObserver *camera_events = engine.get();
    for (int state : c.states)
      camera_events->OnCameraState(c.device_id, state, 0);
    engine->GetDeviceCount(AudioRecording); // the reports are on their way to the page
    camera_events->OnCameraListChanged();
    // Waits for the expected reports and the marker. An extra report would come before the marker
    // and shift it in the comparison.
    ASSERT_TRUE(host_.WaitForCount(before + c.reports.size() + 1));

    const auto names = host_.names();
    std::vector<std::string> reports(names.begin() + before, names.end());
    std::vector<std::string> expected = c.reports;
    expected.push_back("list2");
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(video_sent, c.video_sent);
    // Destroyed here, while video_sent still exists. It is declared after the engine and would go
    // first at the end of the round, yet the transport double writes to it.
    engine.reset();
  }
}

TEST_F(EngineFixture, CameraAutoStopCanBeTurnedOff) {
  talk_base::ScopedFakeClock clock;
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  ON_CALL(*camera_, CurrentDeviceId()).WillByDefault(Return("cam"));
  engine->DisableCameraAutoStop();
  engine->EnableOutgoingVideo(true);
  engine->GetDeviceCount(AudioRecording);
  // The clock goes to the full limit, at which the test above sees the camera stop, so the switch
  // alone makes the difference.
  EXPECT_CALL(*camera_, StopCamera()).Times(0);
  clock.AdvanceTimeMillis(Voip2Impl::kCameraAutoStopMs);
  static_cast<webrtc::VideoEngineObserver *>(engine.get())->OnVideoEngineEvent();
  engine->GetDeviceCount(AudioRecording);
}

TEST_F(EngineFixture, PlaybackDeviceErrorsReachStatisticsAndHost) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(2));
  voip::IVoEDeviceObserver *device_events = engine.get();
  // Statistics hear of all three errors, the host of two: error 1 becomes status 3, error 0
  // becomes status 0, and error 7 is not passed on. The device id in the host's reports is empty,
  // hence the two colons in a row.
  EXPECT_CALL(stat_, OnAudioDeviceStatus(_)).Times(3);
  device_events->OnDeviceError(1);
  device_events->OnDeviceError(0);
  device_events->OnDeviceError(7);
  ASSERT_TRUE(host_.WaitForCount(4));
  engine->GetDeviceCount(AudioRecording);
  const auto names = host_.names();
  EXPECT_EQ(names, (std::vector<std::string>{"list1", "list0", "status1::3", "status1::0"}));
}

TEST_F(EngineFixture, DeviceOperationsReachTheHoldersAndTheCameraManager) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  ON_CALL(*voe_, GetDeviceVolume(voip::kAudioDeviceRecording, _))
      .WillByDefault(Invoke([](voip::AudioDeviceType, unsigned *level) {
        *level = 127;
        return true;
      }));
  // 0.5 times 255 is 127.5, cut off to 127. The value read back is therefore 127/255 and not 0.5.
  EXPECT_CALL(*voe_, SetDeviceVolume(voip::kAudioDeviceRecording, 127u));
  engine->SetDeviceVolume(AudioRecording, 0.5f);
  EXPECT_FLOAT_EQ(engine->GetDeviceVolume(AudioRecording), 127 / 255.0f);

  // The second of the two equal mutes must not reach the voice engine, since the engine remembers
  // the state.
  EXPECT_CALL(*voe_, SetDeviceMute(voip::kAudioDevicePlayback, true)).Times(1);
  engine->SetDeviceMute(AudioPlayback, true);
  engine->SetDeviceMute(AudioPlayback, true);
  EXPECT_TRUE(engine->GetDeviceMute(AudioPlayback));
  EXPECT_FALSE(engine->GetDeviceMute(AudioRecording));

  EXPECT_CALL(*voe_, SetDevice(voip::kAudioDeviceRecording, "@name=Mic"));
  // Expected along with the selection, because SetDevice applies the defaults after each choice of
  // an audio device.
  EXPECT_CALL(*voe_, ApplyAudioProcessingDefaults());
  engine->SetDevice(AudioRecording, "@name=Mic");
  EXPECT_CALL(*camera_, SelectDevice("cam-1"));
  engine->SetDevice(VideoCapturing, "cam-1");
  ON_CALL(*camera_, GetDeviceCount()).WillByDefault(Return(3u));
  EXPECT_EQ(engine->GetDeviceCount(VideoCapturing), 3u);

  // Unknown kinds are ignored.
  for (int type : {3, -1}) {
    std::string name, id;
    EXPECT_EQ(engine->GetDeviceCount(DeviceType(type)), 0u) << type;
    EXPECT_FALSE(engine->GetDevice(DeviceType(type), 0, &name, &id)) << type;
    // A refused query must leave the caller's strings as they were.
    EXPECT_TRUE(name.empty() && id.empty()) << type;
    EXPECT_EQ(engine->GetDeviceVolume(DeviceType(type)), 0.0f) << type;
    EXPECT_FALSE(engine->GetDeviceMute(DeviceType(type))) << type;
    // Nothing is expected for these two calls, and that is a check in itself: with expectations
    // already set on the same methods, GMock reports a call with other arguments as a failure.
    engine->SetDeviceVolume(DeviceType(type), 1.0f);
    engine->SetDevice(DeviceType(type), "x");
  }
  engine->GetDeviceCount(AudioRecording);
}

TEST_F(EngineFixture, SoundOperationsReachTheSoundManager) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  const std::vector<unsigned> pattern = {400, 600};
  EXPECT_CALL(*sound_, SetSoundFile(SoundEvent(3), "/sounds/ring.wav", pattern));
  // The data pointer is left open because the bytes sit in a temporary vector; the length of 4 is
  // what can be checked.
  EXPECT_CALL(*sound_, SetSoundData(SoundEvent(2), _, 4u, pattern, 8000u)).WillOnce(Return(true));
  EXPECT_CALL(*sound_, SetRingMutedForPeer("peer", true));
  EXPECT_CALL(*sound_, SetRingMutedForAll(true));
  EXPECT_CALL(*sound_, SetSoundMode(false));
  EXPECT_CALL(*sound_, EnableSpeakerPolicy());
  EXPECT_CALL(*codec_, SetRefreshIdleSeconds(45u));
  // The double answers GMock's default false, so the engine takes the mode as unchanged and has
  // nothing to announce to the calls.
  EXPECT_CALL(*codec_, SetMbm(true));
  engine->SetSound(SoundEvent(3), "/sounds/ring.wav", pattern);
  engine->SetSoundFromMemory(SoundEvent(2), {1, 2, 3, 4}, pattern, 8000);
  engine->SetUserSoundOption("peer", true);
  engine->EnableSounds(true);
  engine->SetSoundMode(false);
  engine->SetSoundMgrFlag();
  engine->SetCodecMgrSeconds(45);
  engine->SetMinimalBandwidthMode(true);
  // The operations above are posted, apart from the sound data, so the test waits here for the
  // last of them.
  engine->GetDeviceCount(AudioRecording);
}

// Mutes the microphone by hand first, so that the system call finds one device on and one off. At
// its end just the speaker may come back.
TEST_F(EngineFixture, ASystemCallMutesTheDevicesAndGivesBackOnlyWhatTheUserHadOn) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(2));
  OsMonitorObserver *os = engine.get();
  engine->SetDeviceMute(AudioRecording, true); // the user's own mute
  engine->GetDeviceCount(AudioRecording);

  // Matches the speaker alone. A call for the microphone, which is muted already, would count as
  // unexpected.
  EXPECT_CALL(*voe_, SetDeviceMute(voip::kAudioDevicePlayback, true));
  // No audio is sent while the system call lasts.
  EXPECT_CALL(*transport_, SetNetworkFlags(false, false));
  os->OnGsmCall(true);
  ASSERT_TRUE(host_.WaitForCount(4));
  ::testing::Mock::VerifyAndClearExpectations(voe_);
  ::testing::Mock::VerifyAndClearExpectations(transport_);

  EXPECT_CALL(*voe_, SetDeviceMute(voip::kAudioDevicePlayback, false));
  EXPECT_CALL(*voe_, SetDeviceMute(voip::kAudioDeviceRecording, _)).Times(0);
  // Audio is sent again although the microphone is muted: the mute of the device and the sending
  // flag are kept apart.
  EXPECT_CALL(*transport_, SetNetworkFlags(true, false));
  os->OnGsmCall(false);
  ASSERT_TRUE(host_.WaitForCount(6));
  const std::vector<std::string> names = host_.names();
  // Leaves out the two start-up lists. Each change of a mute is reported before the call event
  // that caused it.
  EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
            (std::vector<std::string>{"mute1:1", "gsm1", "mute1:0", "gsm0"}));
  EXPECT_TRUE(engine->GetDeviceMute(AudioRecording)) << "the microphone stays muted";
}

TEST_F(EngineFixture, VideoIsSentOnlyWhileNoSystemBlockHoldsIt) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  OsMonitorObserver *os = engine.get();
  // Video is turned on first and this call used up, so that the steps below start with video being
  // sent.
  EXPECT_CALL(*transport_, SetNetworkFlags(true, true));
  engine->EnableOutgoingVideo(true);
  engine->GetDeviceCount(AudioRecording);
  ::testing::Mock::VerifyAndClearExpectations(transport_);
  // Two blocks can hold video at the same time. It stops with the first one and returns when the
  // last one is gone, so the steps in between must cause no call at all.
  struct Step {
    const char *name;
    std::function<void()> event;
    int video_sent; // -1: unchanged
  } steps[] = {
      {"block A", [&] { os->OnVideoPauseA(true); }, 0},
      {"block A again", [&] { os->OnVideoPauseA(true); }, -1},
      {"block B as well", [&] { os->OnVideoPauseB(true); }, -1},
      {"block A gone, B stays", [&] { os->OnVideoPauseA(false); }, -1},
      {"block B gone", [&] { os->OnVideoPauseB(false); }, 1},
  };
  for (const Step &step : steps) {
    if (step.video_sent >= 0) {
      // The transport and the layout are told together, and once each, when the outcome changes.
      EXPECT_CALL(*transport_, SetNetworkFlags(true, step.video_sent == 1)).Times(1);
      EXPECT_CALL(*layout_, SetPreviewFlag(step.video_sent == 1)).Times(1);
    } else {
      EXPECT_CALL(*transport_, SetNetworkFlags(_, _)).Times(0);
      EXPECT_CALL(*layout_, SetPreviewFlag(_)).Times(0);
    }
    step.event();
    engine->GetDeviceCount(AudioRecording);
    // Verified and cleared after each step, so a failure names its step and the next one starts
    // without old expectations.
    EXPECT_TRUE(::testing::Mock::VerifyAndClearExpectations(transport_)) << step.name;
    EXPECT_TRUE(::testing::Mock::VerifyAndClearExpectations(layout_)) << step.name;
  }
}

TEST_F(EngineFixture, WindowOperationsReachTheLayoutManager) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  // Any address will do, since the doubles compare the handle and never look behind it.
  void *const window = &host_;
  const auto theme = voip::WindowThemeType(2);
  ::testing::InSequence in_order;
  EXPECT_CALL(*layout_, AddWindow(window, _))
      .WillOnce(Invoke([](void *, const layout::WindowSettings &settings) {
        EXPECT_EQ(settings.record.option, 18) << "a record without an option";
        EXPECT_TRUE(settings.extra.rgba.empty()) << "a null bitmap";
      }));
  EXPECT_CALL(*layout_, SetWindowText(window, "caption"));
  // The names on the two sides differ: the caption set through WindowSetPeerCaption arrives as
  // SetPeerWindowFlag, and the text set through WindowSetPeerText as SetPeerWindowFlag2.
  EXPECT_CALL(*layout_, SetPeerWindowFlag(window, "peer caption", true));
  EXPECT_CALL(*layout_, SetPeerWindowFlag2(window, "peer text", false));
  EXPECT_CALL(*layout_, SetWindowTheme(window, theme, true));
  EXPECT_CALL(*layout_, SetWindowRegion(window, true, 1u, 2u, 3u, 4u, false, true));
  EXPECT_CALL(*layout_, SetWindowImage(window, _))
      .WillOnce(Invoke([](void *, const webrtc::VideoFrame &frame) {
        EXPECT_EQ(frame.width, 2u);
        EXPECT_EQ(frame.height, 1u);
        EXPECT_EQ(frame.length, 8u);
      }));
  // A null picture still reaches the layout, as an empty frame.
  EXPECT_CALL(*layout_, SetAvatar("peer", _, AvatarType(1), theme))
      .WillOnce(Invoke([](const std::string &, const webrtc::VideoFrame &frame, AvatarType,
                          voip::WindowThemeType) { EXPECT_TRUE(frame.empty()); }));
  EXPECT_CALL(*layout_, RemoveWindow(window));

  engine->WindowAdd(window, WindowSettings());
  engine->WindowSetCaption(window, "caption");
  engine->WindowSetPeerCaption(window, "peer caption", true);
  engine->WindowSetPeerText(window, "peer text", false);
  engine->WindowSetTheme(window, theme, true);
  engine->WindowSetLayoutParams(window, true, 1, 2, 3, 4, false, true);
  auto picture = std::make_shared<Picture>();
  picture->width = 2;
  picture->height = 1;
  // Two pixels in one row at four bytes each make the 8 bytes the frame is checked for.
  picture->rgba.assign(8, 0x80);
  engine->WindowSetPicture(window, picture);
  engine->WindowSetAvatar("peer", nullptr, AvatarType(1), theme);
  // Sent rather than posted, so it returns after all the operations before it and no getter is
  // needed here.
  engine->WindowRemove(window);
}

// The shipped picture helper rounds an avatar's corners before the page's layout gets it.
TEST_F(EngineFixture, AvatarWithARadiusReachesTheLayoutWithRoundedAlpha) {
  EngineComponents components = Components();
  // The one shipped function among the doubles, so the rounding is the real one while the rest of
  // the engine stays under the test's control.
  components.apply_round_mask = ProcessEngineComponents().apply_round_mask;
  ASSERT_TRUE(components.apply_round_mask);
  Voip2Proxy engine(&host_, &host_, nullptr, components);
  ASSERT_TRUE(engine.Init(false, nullptr));
  const voip::WindowThemeType theme = voip::WindowThemeType(0);
  webrtc::VideoFrame avatar;
  EXPECT_CALL(*layout_, SetAvatar("peer", _, AvatarType(1), theme))
      .WillOnce(Invoke([&](const std::string &, const webrtc::VideoFrame &frame, AvatarType,
                           voip::WindowThemeType) { avatar.CopyFrame(frame); }));
  const int side = 16;
  // Fully opaque, so each alpha value below 255 must come from the rounding.
  const std::vector<uint8_t> opaque(side * side * 4, 255);
  engine.WindowSetAvatarRgba("peer", opaque.data(), side, side, AvatarType(1), theme, 5, 1, 0);
  // An empty task is enough to wait until the posted avatar has reached the layout.
  OnWorker(&engine, [] {});
  ASSERT_EQ(avatar.width, static_cast<uint32_t>(side));
  ASSERT_EQ(avatar.length, opaque.size());
  // Alpha is the last of a pixel's four bytes. For (15, 15) the index is 255 * 4 + 3 = 1023, the
  // last byte of the picture.
  auto alpha = [&](int x, int y) { return avatar.buffer[(y * side + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0) << "corner";
  EXPECT_EQ(alpha(side - 1, side - 1), 0) << "corner";
  EXPECT_EQ(alpha(side / 2, side / 2), 255) << "centre";
  // The first colour byte of a fully transparent corner stays 255: the rounding changes alpha and
  // does not multiply it into the colour.
  EXPECT_EQ(avatar.buffer[0], 255) << "colour untouched";
}

// A one-row DIB section of the platform layer whose pixel x is (x, 2x, 3x[, 7]).
HBITMAP OneRowBitmap(int width, int bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<uint16_t>(bits);
  void *data = nullptr;
  // The pixel memory belongs to the bitmap and goes away with DeleteObject, so it is not freed
  // separately.
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &data, nullptr, 0);
  // On failure the loop is skipped and null is returned, which the callers check before they go
  // on.
  for (int x = 0; bitmap != nullptr && x < width; ++x) {
    // Pixels take 3 or 4 bytes, so pixel 1 starts at byte 3 in a 24-bit bitmap and at byte 4 in a
    // 32-bit one.
    uint8_t *pixel = static_cast<uint8_t *>(data) + x * (bits / 8);
    pixel[0] = static_cast<uint8_t>(x);
    pixel[1] = static_cast<uint8_t>(2 * x);
    pixel[2] = static_cast<uint8_t>(3 * x);
    if (bits == 32)
      pixel[3] = 7;
  }
  return bitmap;
}

// The shipped picture helper reads the application's bitmap handles, for a window's settings
// and for its still picture.
TEST_F(EngineFixture, BitmapHandlesReachTheLayoutAsTheirPixels) {
  EngineComponents components = Components();
  components.load_frame_from_bitmap = ProcessEngineComponents().load_frame_from_bitmap;
  ASSERT_TRUE(components.load_frame_from_bitmap);
  Voip2Proxy engine(&host_, &host_, nullptr, components);
  ASSERT_TRUE(engine.Init(false, nullptr));
  void *const window = &host_;
  // The two depths cover both ways of getting alpha: a 24-bit bitmap has none, and a 32-bit one
  // brings its own.
  HBITMAP settings_bitmap = OneRowBitmap(3, 24);
  HBITMAP still_bitmap = OneRowBitmap(2, 32);
  ASSERT_NE(settings_bitmap, nullptr);
  ASSERT_NE(still_bitmap, nullptr);
  std::vector<uint8_t> extra;
  webrtc::VideoFrame still;
  EXPECT_CALL(*layout_, AddWindow(window, _))
      .WillOnce(Invoke([&](void *, const layout::WindowSettings &settings) {
        EXPECT_EQ(settings.extra.width, 3);
        EXPECT_EQ(settings.extra.height, 1);
        extra = settings.extra.rgba;
        EXPECT_TRUE(settings.group_a[0].rgba.empty()) << "a null bitmap";
      }));
  // Expected once although two pictures are set below: the null handle must not arrive as a second
  // picture.
  EXPECT_CALL(*layout_, SetWindowImage(window, _))
      .WillOnce(Invoke([&](void *, const webrtc::VideoFrame &frame) { still.CopyFrame(frame); }));
  EXPECT_CALL(*layout_, RemoveWindow(window));
  // Apart from the one bitmap set here the settings keep their defaults, which is why group_a[0]
  // has to arrive empty.
  WindowSettings settings;
  settings.extra_bitmap = settings_bitmap;
  engine.WindowAdd(window, &settings);
  engine.WindowSetPicture(window, still_bitmap);
  engine.WindowSetPicture(window, nullptr);
  engine.WindowRemove(window);
  // Makes sure the posted picture has arrived before the test reads the copies and deletes the
  // bitmaps.
  OnWorker(&engine, [] {});
  // The three bytes of each pixel keep their order, and alpha is filled in as 255. Pixel 2 is
  // (4/2, 4, 6), that is (2, 4, 6).
  EXPECT_EQ(extra, (std::vector<uint8_t>{0, 0, 0, 255, 1, 2, 3, 255, 2, 4, 6, 255}));
  ASSERT_EQ(still.width, 2u);
  ASSERT_EQ(still.length, 8u);
  // From a 32-bit bitmap the stored alpha of 7 is kept and not replaced by 255.
  EXPECT_EQ(std::vector<uint8_t>(still.buffer, still.buffer + 8),
            (std::vector<uint8_t>{0, 0, 0, 7, 1, 2, 3, 7}));
  DeleteObject(settings_bitmap);
  DeleteObject(still_bitmap);
}

// The shipped engine (every built-in module, the voice engine on the built-in audio
// processing), with only the page's layout and the statistics sink doubled: a bitmap handle and
// an RGBA avatar with a radius reach the layout as their pixels, the avatar with rounded alpha.
TEST_F(EngineFixture, ShippedEngineGivesTheLayoutBitmapPixelsAndRoundedAvatars) {
  EngineComponents components = ProcessEngineComponents();
  const EngineComponents doubles = Components();
  // The layout has to be a double so that its frames can be seen. Its creator also sets layout_,
  // which the expectations below use.
  components.create_layout_manager = doubles.create_layout_manager;
  components.call_stat = doubles.call_stat;
  Voip2Proxy engine(&host_, &host_, nullptr, components);
  ASSERT_TRUE(engine.Init(false, nullptr));
  void *const window = &host_;
  const voip::WindowThemeType theme = voip::WindowThemeType(0);
  HBITMAP bitmap = OneRowBitmap(2, 24);
  ASSERT_NE(bitmap, nullptr);
  webrtc::VideoFrame still, avatar;
  EXPECT_CALL(*layout_, SetWindowImage(window, _))
      .WillOnce(Invoke([&](void *, const webrtc::VideoFrame &frame) { still.CopyFrame(frame); }));
  EXPECT_CALL(*layout_, SetAvatar("peer", _, AvatarType(1), theme))
      .WillOnce(Invoke([&](const std::string &, const webrtc::VideoFrame &frame, AvatarType,
                           voip::WindowThemeType) { avatar.CopyFrame(frame); }));
  engine.WindowSetPicture(window, bitmap);
  const int side = 8;
  const std::vector<uint8_t> opaque(side * side * 4, 255);
  // Passes -1 where the avatar test above passes 5; the result is a corner radius of half the
  // side.
  engine.WindowSetAvatarRgba("peer", opaque.data(), side, side, AvatarType(1), theme, -1, 1, 0);
  OnWorker(&engine, [] {});
  // A 24-bit bitmap again, so both pixels come out with alpha 255.
  EXPECT_EQ(std::vector<uint8_t>(still.buffer, still.buffer + still.length),
            (std::vector<uint8_t>{0, 0, 0, 255, 1, 2, 3, 255}));
  ASSERT_EQ(avatar.length, opaque.size());
  // Byte 3 is the alpha of the top left pixel. The centre below is pixel (4, 4), whose alpha is at
  // 36 * 4 + 3 = 147.
  EXPECT_EQ(avatar.buffer[3], 0) << "a corner of the half-side radius";
  EXPECT_EQ(avatar.buffer[(side / 2 * side + side / 2) * 4 + 3], 255) << "centre";
  DeleteObject(bitmap);
}

TEST_F(EngineFixture, LayoutOptionIsToldOnlyWhenItChanges) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  ::testing::InSequence in_order;
  // Each value is expected once and in this order, so telling the layout of a repeated value would
  // fail the test.
  EXPECT_CALL(*layout_, SetLayoutFlag(true));
  EXPECT_CALL(*layout_, SetLayoutFlag(false));
  engine->SetLayoutOption(true);
  engine->SetLayoutOption(true);
  engine->SetLayoutOption(false);
  engine->SetLayoutOption(false);
  engine->GetDeviceCount(AudioRecording);
}

// The camera decision after the last relay of each case: "start0"/"start1" start it outside or
// in mask mode, "stop" stops it.
TEST_F(EngineFixture, CameraRunsForThePreviewOrForUnblockedVideoInACall) {
  // One situation and the camera call it must end with. The masks session and the telephone call
  // are recognised by the form of the peer's id.
  struct Case {
    const char *name;
    const char *peer; // empty: no call
    bool video_on;
    bool preview;
    bool block_a;
    bool block_b;
    const char *camera;
  };
  // The preview starts the camera whatever the blocks say. Without it the camera needs video on, a
  // call that is not a telephone call, and neither block. Mask mode is used for video in the masks
  // session, not for a preview alone.
  const Case cases[] = {
      {"nothing asks for it", "", false, false, false, false, "stop"},
      {"video without a call", "", true, false, false, false, "stop"},
      {"video in a call", "1002", true, false, false, false, "start0"},
      {"call without video", "1002", false, false, false, false, "stop"},
      {"video in a telephone call", "15551234@pstn", true, false, false, false, "stop"},
      {"video blocked by A", "1002", true, false, true, false, "stop"},
      {"video blocked by B", "1002", true, false, false, true, "stop"},
      {"preview alone", "", false, true, false, false, "start0"},
      {"preview despite both blocks", "1002", true, true, true, true, "start0"},
      {"video in the masks session", "@Lumo", true, false, false, false, "start1"},
      {"preview in the masks session", "@Lumo", false, true, false, false, "start0"},
      {"masks session blocked", "@Lumo", true, false, false, true, "stop"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    talk_base::ScopedFakeClock clock;
    auto engine = MakeEngine();
    ASSERT_TRUE(engine->Init(false, nullptr));
    // Every decision is kept, since the steps below may start and stop the camera several times on
    // the way to the final state.
    std::vector<std::string> camera_calls;
    ON_CALL(*camera_, StartCamera(_)).WillByDefault(Invoke([&](bool mask_mode) {
      camera_calls.push_back(mask_mode ? "start1" : "start0");
      return true;
    }));
    ON_CALL(*camera_, StopCamera()).WillByDefault(Invoke([&] { camera_calls.push_back("stop"); }));
    engine->SetAccount("me@example", kAccountNative);
    if (*c.peer)
      engine->CallStart(c.peer);
    engine->EnableOutgoingVideo(c.video_on);
    engine->SetLayoutOption(c.preview);
    OsMonitorObserver *os = engine.get();
    // Raised in every case, also with false, so that all cases go through the same steps.
    os->OnVideoPauseA(c.block_a);
    os->OnVideoPauseB(c.block_b);
    engine->GetDeviceCount(AudioRecording);
    ASSERT_FALSE(camera_calls.empty());
    // Only the last entry counts; what came before belongs to half-finished set-ups.
    EXPECT_EQ(camera_calls.back(), c.camera);
    // Ends the engine while camera_calls still exists, because a stop during shutdown would be
    // written to it.
    engine.reset();
  }
}

// The shipped voice and video components: the engine starts past them, lists a virtual camera
// among its capture devices and, with the preview on, hands the camera's pictures to the page's
// layout.
TEST_F(EngineFixture, ShippedMediaComponentsStartAndPreviewAVirtualCamera) {
  // Set before Init, so that the device list already contains the camera when the shipped camera
  // manager starts.
  setenv(video_source::kVideoDevicesVariable, "pattern,id=shipped-cam,name=Shipped Camera", 1);
  EngineComponents components = Components();
  const EngineComponents &shipped = ProcessEngineComponents();
  components.create_voice_engine = shipped.create_voice_engine;
  components.create_voe_wrap = shipped.create_voe_wrap;
  components.create_video_engine = shipped.create_video_engine;
  components.create_vie_wrap = shipped.create_vie_wrap;
  components.create_camera_mgr = shipped.create_camera_mgr;
  auto engine = std::make_unique<Voip2Impl>(&host_, &host_, nullptr, components);
  ASSERT_TRUE(engine->Init(false, nullptr));

  std::string camera;
  // Other devices may be listed too, so the camera is looked up by its name and its id is taken
  // from the list.
  for (unsigned index = 0; index < engine->GetDeviceCount(VideoCapturing); ++index) {
    std::string name, id;
    if (engine->GetDevice(VideoCapturing, index, &name, &id) && name == "Shipped Camera")
      camera = id;
  }
  ASSERT_FALSE(camera.empty()) << "the virtual camera is not listed";

  // The pictures arrive on a thread of the engine while the test thread waits, so the counter is
  // kept under this lock.
  std::mutex lock;
  std::condition_variable arrived;
  int previews = 0;
  ON_CALL(*layout_, OnFrame("@preview", _))
      .WillByDefault(Invoke([&](const std::string &, const webrtc::VideoFrame &frame) {
        std::lock_guard<std::mutex> guard(lock);
        // Adds 1 for a picture that has a width and 0 for an empty one.
        previews += frame.width > 0;
        arrived.notify_all();
      }));
  engine->SetDevice(VideoCapturing, camera);
  engine->SetLayoutOption(true);
  {
    std::unique_lock<std::mutex> guard(lock);
    EXPECT_TRUE(arrived.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] {
      // Three pictures show that the preview keeps running, where a single one could be a
      // leftover.
      return previews >= 3;
    })) << "no preview pictures reached the layout";
  }
  engine->SetLayoutOption(false);
  // The engine goes before the lock, the condition and the counter, all of which the layout's
  // action still refers to.
  engine.reset();
  // Removed again so that later tests in the process do not find this camera.
  unsetenv(video_source::kVideoDevicesVariable);
}

TEST_F(EngineFixture, CameraOperationsReachTheCameraManagerAndTheLayout) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  // Answers for this one id. Any other id gets GMock's default false, which the check for "gone"
  // relies on.
  ON_CALL(*camera_, GetDeviceType("screen-1", _))
      .WillByDefault(Invoke([](const std::string &, voip::VideoCaptureType *type) {
        *type = voip::kVideoCaptureDesktop;
        return true;
      }));
  voip::VideoCaptureType type = voip::kVideoCaptureCamera;
  EXPECT_TRUE(engine->GetVideoDeviceType("screen-1", &type));
  EXPECT_EQ(type, voip::kVideoCaptureDesktop);
  EXPECT_FALSE(engine->GetVideoDeviceType("gone", &type));

  ::testing::InSequence in_order;
  EXPECT_CALL(*camera_, SetCaptureSize(1280u, 720u));
  EXPECT_CALL(*camera_, SetSendSize(640u, 480u));
  EXPECT_CALL(*camera_, EnableMaskOption(true));
  EXPECT_CALL(*camera_, SetMask("/masks/cat"));
  EXPECT_CALL(*camera_, SetMaskText("hello"));
  // The layout turns its peers before the camera turns its picture.
  EXPECT_CALL(*layout_, UpdateAllPeers(voip::OrientationMode(1)));
  EXPECT_CALL(*camera_, SetOrientation(voip::OrientationMode(1)));
  // The third value is the layout's window option; the camera gets the others.
  EXPECT_CALL(*camera_, SetDeviceFlags(1, 7, 1));
  EXPECT_CALL(*layout_, SetAllWindowsOptionB(0));
  engine->SetVideoCaptureSize(1280, 720);
  engine->SetVideoSendSize(640, 480);
  engine->EnableVideoOption(true);
  engine->SetCameraOption1("/masks/cat");
  engine->SetCameraOption2("hello");
  engine->SetOrientation(voip::OrientationMode(1));
  engine->SetVideoDeviceFlags(VideoDeviceFlashFlags(1), VideoDeviceTorchFlags(7), false, true);
  engine->GetDeviceCount(AudioRecording);
}

TEST_F(EngineFixture, ProxyGoesToStatisticsAndTheTransport) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  // Statistics get the address as one text, while the transport gets it converted, with the port
  // as a number of its own.
  EXPECT_CALL(stat_, SetProxySettings(3, "10.0.0.9:1080", "alice", "pw"));
  EXPECT_CALL(*transport_, SetProxyInfo(_)).WillOnce(Invoke([](const talk_base::ProxyInfo &info) {
    // Type 3 of the engine's interface must come out as Socks5 on the transport side.
    EXPECT_EQ(info.type, talk_base::ProxyKind::Socks5);
    EXPECT_EQ(info.address.port(), 1080);
    EXPECT_EQ(info.username, "alice");
    EXPECT_TRUE(info.autodetect);
  }));
  engine->SetProxy(voip::ProxyType(3), "10.0.0.9:1080", "alice", "pw");
  engine->GetDeviceCount(AudioRecording);
}

// No masks session runs here, so the voice engine alone gets the effect. It is passed through as
// it is, without a check of its range.
TEST_F(EngineFixture, VoiceEffectsReachTheVoiceEngineWhateverTheirValue) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  EXPECT_CALL(*voe_, SetAudioEffect(1, voip::e_AudioEffect(16)));
  // Compared with a tolerance because 0.01f widened to a double is not exactly 0.01.
  EXPECT_CALL(*voe_, SetAudioEffectLevel(::testing::DoubleNear(0.01, 1e-6)));
  engine->SetAudioEffect(1, voip::e_AudioEffect(16));
  engine->SetAudioEffectLevel(0.01f);
  engine->GetDeviceCount(AudioRecording);
}

TEST_F(EngineFixture, CameraEventsReachStatisticsAndTheLayout) {
  EngineComponents components = Components();
  CameraMgrObserver *camera_observer = nullptr;
  auto create_camera = components.create_camera_mgr;
  components.create_camera_mgr = [&](webrtc::VideoEngine *engine, CameraMgrObserver *observer) {
    // Keeps the observer the engine hands to its camera manager, so the events below take the same
    // way as those of a real one.
    camera_observer = observer;
    return create_camera(engine, observer);
  };
  auto engine = std::make_unique<Voip2Impl>(&host_, &host_, nullptr, components);
  ASSERT_TRUE(engine->Init(false, nullptr));
  ASSERT_NE(camera_observer, nullptr);
  // Type, location and status code are handed over in this order; the desktop kind given below
  // arrives as type 2.
  EXPECT_CALL(stat_,
              OnCaptureDeviceStatus(voip::call_stat::CallStatInt::VideoCaptureDeviceType(2),
                                    voip::call_stat::CallStatInt::VideoCaptureDeviceLocation(1),
                                    voip::call_stat::CallStatInt::DeviceStatusCode(3)));
  EXPECT_CALL(stat_, OnCaptureDeviceValue(9));
  // The camera's own picture reaches the layout under the name "@preview", in the place where a
  // peer's id would stand.
  EXPECT_CALL(*layout_, OnFrame("@preview", _))
      .WillOnce(Invoke([](const std::string &, const webrtc::VideoFrame &frame) {
        EXPECT_EQ(frame.width, 4u);
      }));
  EXPECT_CALL(*layout_, ShowFocusPoint(true, 0.75f, 0.5f));
  // From a thread of the video engine, as they come.
  std::thread video_thread([&] {
    camera_observer->OnCameraStatus("cam", voip::kVideoCaptureDesktop, 1, 3, 0);
    camera_observer->OnCameraDeviceValue("cam", 9);
    webrtc::VideoFrame frame;
    frame.width = 4;
    camera_observer->OnPreviewFrame(frame);
    camera_observer->OnCaptureValue(true, 0.75f, 0.5f);
  });
  video_thread.join();
  // The thread has been joined, but work it left for the worker may still be queued, so the test
  // waits for that too.
  engine->GetDeviceCount(AudioRecording);
}

TEST_F(EngineFixture, PacketCaptureRunsUnderTheAccountOfTheRunningSession) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  std::vector<std::string> capture_calls;
  ON_CALL(*transport_, StartPacketCapture(_)).WillByDefault(Invoke([&](const std::string &name) {
    capture_calls.push_back("start " + name);
    return true;
  }));
  ON_CALL(*transport_, StopPacketCapture()).WillByDefault(Invoke([&] {
    capture_calls.push_back("stop");
  }));
  // Set before the capture is switched on, because the file name the transport is given comes from
  // the account.
  engine->SetAccount("me@example", kAccountNative);
  engine->EnableRtpDump(true);
  engine->EnableRtpDump(true);
  // The masks session runs from its start.
  engine->CallStart("@Lumo");
  engine->CallStopAll();
  engine->EnableRtpDump(false);
  engine->CallStart("@Lumo");
  engine->CallStopAll();
  engine->GetDeviceCount(AudioRecording);
  // Switching the capture on without a session brings no start, only stops. The start comes with
  // the session and carries the account. The second session runs with the capture off and adds
  // nothing.
  const std::vector<std::string> expected = {"stop", "stop", "start me@example", "stop", "stop"};
  EXPECT_EQ(capture_calls, expected);
}

TEST_F(EngineFixture, DeviceListRefreshFollowsUnpluggedAndMutedDevices) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(2)) << "the start-up refresh";
  webrtc::DeviceMonitoringCallback *devices = engine.get();

  // A second microphone arrives muted: counts were not 0, so it stays muted and is reported.
  unsigned microphones = 2;
  ON_CALL(*voe_, GetDeviceCount(voip::kAudioDeviceRecording, _))
      .WillByDefault(Invoke([&](voip::AudioDeviceType, unsigned *count) {
        *count = microphones;
        return true;
      }));
  ON_CALL(*voe_, GetDeviceMute(voip::kAudioDeviceRecording, _))
      .WillByDefault(Invoke([](voip::AudioDeviceType, bool *muted) {
        *muted = true;
        return true;
      }));
  EXPECT_CALL(*voe_, SetDeviceMute(voip::kAudioDeviceRecording, false)).Times(0);
  // Stands for the system's notice of a changed device list. The second microphone leads to two
  // reports, its mute and the new list.
  devices->OnDeviceListChanged();
  ASSERT_TRUE(host_.WaitForCount(4));
  // The engine has taken over the mute it found on the device, although nobody muted it through
  // the engine.
  EXPECT_TRUE(engine->GetDeviceMute(AudioRecording));

  // The selected microphone goes away: it cannot be selected again, so the first one is.
  microphones = 1;
  ON_CALL(*voe_, GetSelectedDevice(voip::kAudioDeviceRecording, _))
      .WillByDefault(Invoke([](voip::AudioDeviceType, std::string *id) {
        *id = "usb-mic";
        return 1;
      }));
  {
    ::testing::InSequence in_order;
    // The lost device is tried first. Its refusal is what leads to the second selection, and the
    // processing defaults follow once, after the selection that worked.
    EXPECT_CALL(*voe_, SetDevice(voip::kAudioDeviceRecording, "usb-mic")).WillOnce(Return(false));
    EXPECT_CALL(*voe_, SetDevice(voip::kAudioDeviceRecording, "")).WillOnce(Return(true));
    EXPECT_CALL(*voe_, ApplyAudioProcessingDefaults());
  }
  devices->OnDeviceListChanged();
  ASSERT_TRUE(host_.WaitForCount(5));
  engine->GetDeviceCount(AudioRecording);
  // The number of playback devices stays at 1 throughout, so "list1" appears for the start-up and
  // not again.
  const std::vector<std::string> expected = {"list1", "list0", "mute0:1", "list0", "list0"};
  EXPECT_EQ(host_.names(), expected);
}

// The counterpart of the test above: at start-up a microphone found muted is turned on, while one
// that arrives later stays muted.
TEST_F(EngineFixture, FirstRefreshUnmutesAMutedMicrophone) {
  EngineComponents components = Components();
  auto create_voe = components.create_voe_wrap;
  components.create_voe_wrap = [&](webrtc::VoiceEngine *voice) {
    auto made = create_voe(voice);
    // The cast holds because the wrapped creator always makes this kind of double.
    auto *voe = static_cast<MockVoEWrap *>(made.get());
    ON_CALL(*voe, GetDeviceMute(voip::kAudioDeviceRecording, _))
        .WillByDefault(Invoke([](voip::AudioDeviceType, bool *muted) {
          *muted = true;
          return true;
        }));
    // Set inside the creator, because the first refresh belongs to the start-up and would be over
    // before the test could add an expectation after Init.
    EXPECT_CALL(*voe, SetDeviceMute(voip::kAudioDeviceRecording, false)).WillOnce(Return(true));
    return made;
  };
  auto engine = std::make_unique<Voip2Impl>(&host_, &host_, nullptr, components);
  ASSERT_TRUE(engine->Init(false, nullptr));
  engine->StartServiceThread();
  ASSERT_TRUE(host_.WaitForCount(2));
  EXPECT_FALSE(engine->GetDeviceMute(AudioRecording));
  // Two list reports and no mute report: the host is not told about a mute that was undone at
  // once.
  EXPECT_EQ(host_.names(), (std::vector<std::string>{"list1", "list0"}));
}

// An engine ready for snaps: started, its start-up reports gone, an account set.
std::unique_ptr<Voip2Impl> EngineFixture::MasksEngine(bool with_writer) {
  host_.Clear();
  EngineComponents components = Components();
  // Without a writer the creator stays empty, which is how a test gets a snap that cannot start.
  if (with_writer)
    components.create_mp4_writer = [](Mp4AsyncWriterObserver *) {
      return std::make_unique<FakeMp4Writer>();
    };
  auto engine = std::make_unique<Voip2Impl>(&host_, &host_, nullptr, components);
  if (!engine->Init(false, nullptr))
    return nullptr;
  // These go on the double after Init, which creates it. They must answer true, or no recording
  // could begin.
  ON_CALL(*voe_, SetAudioModeControl(_)).WillByDefault(Return(true));
  ON_CALL(*voe_, StartRecording()).WillByDefault(Return(true));
  ON_CALL(*voe_, RegisterExternalMediaProcessing(_, _, _)).WillByDefault(Return(true));
  engine->StartServiceThread();
  // Once both start-up lists are in they are cleared, so the snap tests begin with an empty
  // record. A null result tells the caller that the engine did not get this far.
  if (!host_.WaitForCount(2))
    return nullptr;
  host_.Clear();
  engine->SetAccount("me", kAccountNative);
  return engine;
}

TEST_F(EngineFixture, SnapsRecordOnlyInTheMasksSession) {
  for (bool with_writer : {true, false}) {
    SCOPED_TRACE(with_writer ? "with a writer" : "without a writer");
    auto engine = MasksEngine(with_writer);
    ASSERT_TRUE(engine);
    // Asked for before the masks session exists, so it must be answered with status 4.
    engine->SnapStart("s1", false, voip::VoipSnapMode(1), 0);
    engine->CallStart("@Lumo");
    if (!with_writer) {
      engine->SnapStart("s1", false, voip::VoipSnapMode(1), 0);
      engine->GetDeviceCount(AudioRecording);
      ASSERT_TRUE(host_.WaitForSnaps(2));
      // Status 4 comes from the request before the session, status 6 from the one inside it that
      // had no writer to record with.
      EXPECT_EQ(host_.Snaps(),
                (std::vector<std::string>{"snap:s1:4:0:0:null", "snap:s1:6:0:0:null"}));
      continue;
    }
    // Three of the five requests below get as far as the capture mode: the first s1, s2 and s3.
    // The repeated s1 is dropped before that point, and s4 finds no session.
    EXPECT_CALL(*camera_, SetCaptureMode(2)).Times(3);
    engine->SnapStart("s1", false, voip::VoipSnapMode(1), 0);
    engine->SnapStart("s1", false, voip::VoipSnapMode(1), 0);
    // Not the running snap's id, so s1 goes on recording.
    engine->SnapStop("other", false);
    engine->SnapStop("", false);
    // Nothing runs any more, so this second stop must leave no report.
    engine->SnapStop("", false);
    engine->SnapStart("s2", false, voip::VoipSnapMode(0), 0);
    engine->SnapStop("s2", true);
    engine->SnapStart("s3", false, voip::VoipSnapMode(2), 0);
    engine->CallStopAll();
    engine->SnapStart("s4", false, voip::VoipSnapMode(2), 0);
    engine->GetDeviceCount(AudioRecording);
    // s1 is refused, then started and written with the values 3 and 4. s2 is started and cancelled
    // with status 3. s3 is cut off by the end of the session with status 5, and s4 comes too late
    // and gets status 4 again.
    const std::vector<std::string> expected = {
        "snap:s1:4:0:0:null", "snap:s1:0:0:0:null", "snap:s1:2:3:4:null", "snap:s2:0:0:0:null",
        "snap:s2:3:0:0:null", "snap:s3:0:0:0:null", "snap:s3:5:0:0:null", "snap:s4:4:0:0:null"};
    ASSERT_TRUE(host_.WaitForSnaps(expected.size()));
    EXPECT_EQ(host_.Snaps(), expected);
  }
}

// A snap still running when the masks session ends is stopped with it: the voice engine leaves
// its recording mode, and the page hears status 5 only.
TEST_F(EngineFixture, EndingTheMasksSessionStopsItsRunningSnap) {
  auto engine = MasksEngine(true);
  ASSERT_TRUE(engine);
  // Lets the other mode changes of the recording pass. GMock tries the newest expectation first,
  // so mode 1 goes to the line below, which allows it exactly once.
  EXPECT_CALL(*voe_, SetAudioModeControl(_)).Times(AnyNumber()).WillRepeatedly(Return(true));
  EXPECT_CALL(*voe_, SetAudioModeControl(1)).WillOnce(Return(true));
  engine->CallStart("@Lumo");
  engine->SnapStart("s1", false, voip::VoipSnapMode(1), 0);
  engine->CallStopAll();
  engine->GetDeviceCount(AudioRecording);
  // There is no status 2 here: the writer is closed with the session, but the snap is not reported
  // as written.
  const std::vector<std::string> expected = {"snap:s1:0:0:0:null", "snap:s1:5:0:0:null"};
  ASSERT_TRUE(host_.WaitForSnaps(expected.size()));
  EXPECT_EQ(host_.Snaps(), expected);
}

// A selected camera that fails or goes away cancels the running snap (status 7); one that
// works again or another camera's trouble leaves it running.
TEST_F(EngineFixture, CameraTroubleCancelsTheRunningSnap) {
  auto engine = MasksEngine(true);
  ASSERT_TRUE(engine);
  // The engine compares the id of each camera event with this one to tell whether the selected
  // camera is meant.
  ON_CALL(*camera_, CurrentDeviceId()).WillByDefault(Return("cam"));
  engine->CallStart("@Lumo");
  CameraMgrObserver *camera_events = engine.get();
  engine->SnapStart("s1", false, voip::VoipSnapMode(1), 0);
  camera_events->OnCameraState("cam", 1, 0); // failed
  // Can start right away, because the cancelled snap has given up its id.
  engine->SnapStart("s2", false, voip::VoipSnapMode(1), 0);
  camera_events->OnCameraState("cam", 3, 0); // taken away
  engine->SnapStart("s3", false, voip::VoipSnapMode(1), 0);
  camera_events->OnCameraState("cam", 2, 0);   // works again
  camera_events->OnCameraState("other", 1, 0); // not the selected camera
  // s3 has survived both events above, so it can still be stopped in the normal way and is
  // reported as written.
  engine->SnapStop("", false);
  engine->GetDeviceCount(AudioRecording);
  // s1 and s2 each end with status 7, one for the failed camera and one for the camera taken away.
  const std::vector<std::string> expected = {"snap:s1:0:0:0:null", "snap:s1:7:0:0:null",
                                             "snap:s2:0:0:0:null", "snap:s2:7:0:0:null",
                                             "snap:s3:0:0:0:null", "snap:s3:2:3:4:null"};
  ASSERT_TRUE(host_.WaitForSnaps(expected.size()));
  EXPECT_EQ(host_.Snaps(), expected);
}

TEST_F(EngineFixture, MaskPropertiesReachTheLayoutAndTheRefresh) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Init(false, nullptr));
  // No masks session: nothing to refresh.
  EXPECT_CALL(*camera_, Refresh(_)).Times(0);
  engine->RefreshCameraState();
  engine->GetDeviceCount(AudioRecording);
  ::testing::Mock::VerifyAndClearExpectations(camera_);

  engine->SetAccount("me", kAccountNative);
  engine->CallStart("@Lumo");
  ::testing::InSequence in_order;
  // The flag counts as set until the first properties arrive.
  EXPECT_CALL(*camera_, Refresh(true));
  EXPECT_CALL(*layout_, SetAllWindowsOptionA(1));
  // The second refresh must carry the value from the properties that arrived in between.
  EXPECT_CALL(*camera_, Refresh(false));
  engine->RefreshCameraState();
  mask::MaskProp properties;
  properties.window_option = true;
  properties.capture_flag = false;
  static_cast<webrtc::ViEMaskObserver *>(engine.get())->OnMaskProperties(properties);
  engine->RefreshCameraState();
  engine->GetDeviceCount(AudioRecording);
}

TEST_F(EngineFixture, PointerInAWindowGoesToTheMaskOrTheCamera) {
  // The last two fields say how many calls the mask and the camera must get for one pointer event.
  struct Case {
    const char *name;
    bool window_option;
    bool capture_flag;
    int mask_events;
    int camera_positions;
  };
  // The window option decides first: if it is set, the mask gets the pointer whatever the capture
  // flag says. Without it the camera's pointer position moves while the capture flag is clear, and
  // with the flag set nobody gets the event.
  const Case cases[] = {
      {"mask takes the pointer", true, true, 1, 0},
      {"mask takes the pointer, capture free", true, false, 1, 0},
      {"capture free", false, false, 0, 1},
      {"mask keeps the capture", false, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = MakeEngine();
    ASSERT_TRUE(engine->Init(false, nullptr));
    mask::MaskProp properties;
    properties.window_option = c.window_option;
    properties.capture_flag = c.capture_flag;
    // The properties have to arrive before the pointer, since they decide where it goes.
    static_cast<webrtc::ViEMaskObserver *>(engine.get())->OnMaskProperties(properties);
    EXPECT_CALL(*camera_, PointerEvent(10, 0.25, 0.75)).Times(c.mask_events);
    // The positions are passed as floats, but 0.25 and 0.75 have exact binary forms, so comparing
    // them for equality works.
    EXPECT_CALL(*camera_, SetPointerPosition(0.25, 0.75)).Times(c.camera_positions);
    int window = 0;
    static_cast<layout::LayoutMgrObserver *>(engine.get())->OnWindowGeometry(&window, 0.25f, 0.75f);
    engine->GetDeviceCount(AudioRecording);
    // Deleting the engine deletes its camera double, and with it GMock checks the expected counts
    // while this case's name is still on the trace.
    engine.reset();
  }
}

} // namespace
} // namespace voip2
