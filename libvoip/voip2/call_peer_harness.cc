/*
 * Runs call engines against mocked media, device and transport layers and carries their signalling
 * between them in memory. A CallPeer owns one engine, supplies its components and records what it
 * reports. CallNetwork owns the peers and queues the messages they send; Settle drains the
 * engines' threads, rewrites the queued messages as the account type's server would and injects
 * them into the receivers. Media goes past that queue, on a carrier thread with an optional delay.
 * Engines call back on their own threads, so the records are kept under locks, and a test should
 * call Settle before it reads results.
 */
#include "libvoip/voip2/call_peer_harness.h"

#include <json/json.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <sstream>

#include "base/text_encoding.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/fake_mp4_writer.h"
#include "libvoip/voip2/mock_engines.h"
#include "libvoip/voip2/protocol/protocol_writer.h"
#include "libvoip/voip2/protocol/recording_sink.h"
#include "libvoip/voip2/video_frame_histogram.h"
#include "platform/power/power.h"
#include "platform/video_source/moving_pattern.h"

namespace voip2 {

using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

// Passes once its thread has run everything posted to it before and, on its own thread, finds
// nothing more ready or due: what ran may have posted more.
class Barrier : public talk_base::MessageHandler {
public:
  // Posts from the body, when all members exist: the other thread may run OnMessage before the
  // constructor returns.
  explicit Barrier(talk_base::Thread *thread) : thread_(thread) { Post(); }

  void OnMessage(talk_base::Message *) override {
    // A delay of 0 means that something is ready now, so the barrier queues again behind it. A
    // timer due only in 5 ms doesn't hold it up.
    if (thread_->GetDelay() == 0)
      return Post();
    std::lock_guard<std::mutex> hold(mutex_);
    passed_ = true;
    // Notifies with the lock held: the waiter owns this object and may destroy it as soon as it
    // sees passed_ set.
    passed_changed_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The predicate covers a barrier that passed before the wait began.
    passed_changed_.wait(hold, [this] { return passed_; });
  }

private:
  // A delayed post queues behind the timers that came due at the same time.
  void Post() { thread_->PostDelayed(0, this); }

  talk_base::Thread *const thread_;
  std::mutex mutex_;
  std::condition_variable passed_changed_;
  bool passed_ = false;
};

// Must not be called on the thread it drains, which would then wait for itself.
void Drain(talk_base::Thread *thread) { Barrier(thread).Wait(); }

// The execution state belongs to a thread, so it has to be read by a message that runs on the
// thread in question.
class ReadExecutionState : public talk_base::MessageHandler {
public:
  void OnMessage(talk_base::Message *) override { state = power_stand_in::CurrentThreadState(); }
  EXECUTION_STATE state = 0;
};

// 32 lower-case hex digits, padded with zeros: 1 gives 31 zeros and a 1. The buffer has one more
// place for the terminator.
std::string RelayId(uint32_t n) {
  char text[33];
  std::snprintf(text, sizeof(text), "%032x", n);
  return text;
}

// High byte first: 0x1234 becomes 12 34.
std::string U16(uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }

// Writes a single line and ends it with a newline, as RouteNative splits native messages at
// newlines.
std::string ToJson(const Json::Value &value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value) + "\n";
}

// Low byte first: 16 becomes 10 00 00 00.
std::string U32Le(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<char>(v >> (8 * i));
  return out;
}

// Reads the four bytes from the highest down. It throws if fewer than four are left from that
// place.
uint32_t ReadU32Le(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return v;
}

// The parameters of a form-encoded query text, as the web service reads them.
std::map<std::string, std::string> ParseQuery(const std::string &query) {
  std::map<std::string, std::string> parameters;
  std::istringstream pairs(query);
  std::string pair;
  // Pairs without '=' and values that can't be decoded are skipped, and a repeated name keeps its
  // last value: "t=a&x&t=b" gives only t = "b". Names are taken as they stand, without decoding.
  while (std::getline(pairs, pair, '&')) {
    const size_t equals = pair.find('=');
    if (equals == std::string::npos)
      continue;
    std::string value;
    if (!talk_base::UrlFormDecode(pair.substr(equals + 1), &value))
      continue;
    parameters[pair.substr(0, equals)] = value;
  }
  return parameters;
}

} // namespace

std::string AccountTypeName(AccountType type) {
  switch (type) {
  case kAccountSefa:
    return "Sefa";
  case kAccountBrel:
    return "Brel";
  case kAccountNative:
    return "Native";
  case kAccountTrelo:
    return "Trelo";
  }
  // Reached only by a value that none of the cases names.
  return "Other";
}

// The peer is host and observer of its own engine, so the engine may call back into it from other
// threads while this still runs.
CallPeer::CallPeer(CallNetwork *network, const std::string &account, AccountType type,
                   voip::call_stat::CallStatInt *stat, PeerVideo video)
    : network_(network), account_(account) {
  EngineComponents components = Components(stat);
  // Has to follow Components, because it wraps the factories set there.
  if (video == PeerVideo::kShipped)
    UseShippedVideo(&components);
  engine_ = std::make_unique<Voip2Impl>(this, this, nullptr, std::move(components));
  EXPECT_TRUE(engine_->Init(false, nullptr));
  // Comes before the account is set, so that calls made on this thread can be traced to their
  // account in NewCall.
  network_->RegisterEngineThread(engine_->worker_thread(), account);
  engine_->StartServiceThread();
  engine_->SetAccount(account, type);
  // Returns once the start-up work has run, so a test begins with an idle engine.
  Sync();
}

// Ends the engine while the other members still exist: its shutdown still reports to this peer,
// which needs the mutex and the lists.
CallPeer::~CallPeer() { engine_.reset(); }

// Each factory hands its mock over to the engine and keeps at most a raw pointer for the tests.
// Those pointers are good only while the engine holds the mocks. Defaults are set for the bool
// calls a session needs, since an unset one would return false.
EngineComponents CallPeer::Components(voip::call_stat::CallStatInt *stat) {
  EngineComponents c;
  c.create_voice_engine = [](talk_base::Thread *, talk_base::Thread *) {
    return std::unique_ptr<webrtc::VoiceEngine>(new NiceMock<MockVoiceEngine>());
  };
  c.create_voe_wrap = [this](webrtc::VoiceEngine *) {
    auto wrap = std::make_unique<NiceMock<MockVoEWrap>>();
    ON_CALL(*wrap, Init(_, _)).WillByDefault(Return(true));
    ON_CALL(*wrap, RegisterExternalMediaProcessing(_, _, _)).WillByDefault(Return(true));
    ON_CALL(*wrap, CreateVoiceChannel(_, _))
        .WillByDefault(Invoke([this](webrtc::VoiceChannelObserver *observer, bool) {
          std::lock_guard<std::mutex> hold(mutex_);
          // -1 is how the engine is told that no channel could be made. A refused channel isn't
          // recorded and uses up no number.
          if (refuse_voice_channels_)
            return -1;
          // Numbers count the channels made so far, deleted ones included, so they aren't reused:
          // 10, 11, 12.
          const int channel = 10 + static_cast<int>(voice_channels_made_.size());
          voice_channels_made_.push_back(channel);
          voice_observers_[channel] = observer;
          return channel;
        }));
    ON_CALL(*wrap, ReceivedVoicePacket(_, _, _))
        .WillByDefault(Invoke([this](int channel, const unsigned char *data, unsigned size) {
          RecordPacket("audio", channel, data, size);
        }));
    // The pointer has to be taken before the mock is moved into the result.
    voe_ = wrap.get();
    return std::unique_ptr<voip::VoEWrap>(std::move(wrap));
  };
  c.create_video_engine = [](webrtc::VideoEngineObserver *, talk_base::Thread *) {
    return std::unique_ptr<webrtc::VideoEngine>(new NiceMock<MockVideoEngine>());
  };
  c.create_vie_wrap = [this](webrtc::VideoEngine *) {
    auto wrap = std::make_unique<NiceMock<MockViEWrap>>();
    ON_CALL(*wrap, Init(_)).WillByDefault(Return(true));
    ON_CALL(*wrap, ConnectAudioChannel(_, _)).WillByDefault(Return(true));
    ON_CALL(*wrap, CreateVideoChannel(_, _))
        .WillByDefault(
            Invoke([this](webrtc::VideoChannelObserver *, webrtc::ViEFrameCallback *frames) {
              std::lock_guard<std::mutex> hold(mutex_);
              // Starts at 50, apart from the voice channels at 10, so a mix-up of the two shows in
              // the recorded packets.
              const int channel = 50 + static_cast<int>(video_channels_made_.size());
              video_channels_made_.push_back(channel);
              video_frame_callbacks_[channel] = frames;
              return channel;
            }));
    ON_CALL(*wrap, ReceivedVideoPacket(_, _, _))
        .WillByDefault(Invoke([this](int channel, const unsigned char *data, unsigned size) {
          RecordPacket("video", channel, data, size);
        }));
    vie_ = wrap.get();
    return std::unique_ptr<voip::ViEWrap>(std::move(wrap));
  };
  c.create_sound_mgr = [this](SoundMgrObserver *, voip::VoEWrap *, talk_base::Thread *) {
    auto made = std::make_unique<NiceMock<MockSoundMgr>>();
    ON_CALL(*made, EndPeerSoundState(_, _))
        .WillByDefault(Invoke([this](const std::string &peer_id, int code) {
          // Appends, so a second end for the same peer stays visible.
          std::lock_guard<std::mutex> hold(mutex_);
          sound_end_codes_[peer_id].push_back(code);
        }));
    sound_ = made.get();
    return std::unique_ptr<SoundMgr>(std::move(made));
  };
  c.create_os_monitor = [](OsMonitorObserver *) {
    return std::unique_ptr<OsMonitor>(new NiceMock<MockOsMonitor>());
  };
  c.create_camera_mgr = [this](webrtc::VideoEngine *, CameraMgrObserver *) {
    auto made = std::make_unique<NiceMock<MockCameraMgr>>();
    camera_ = made.get();
    return std::unique_ptr<CameraMgr>(std::move(made));
  };
  c.create_codec_mgr = [this](CodecMgrObserver *, voip::VoEWrap *, voip::ViEWrap *,
                              CodecSettings *, const CallStatGetter &) {
    auto made = std::make_unique<NiceMock<MockCodecMgr>>();
    ON_CALL(*made, UpdatePeerCodecs(_, _)).WillByDefault(Return(true));
    ON_CALL(*made, ActivatePeer(_)).WillByDefault(Return(true));
    codec_ = made.get();
    return std::unique_ptr<CodecMgr>(std::move(made));
  };
  c.create_transport_mgr = [this](voip::TransportMgrObserver *observer, talk_base::Thread *,
                                  CodecSettings *, const CallStatGetter &) {
    auto made = std::make_unique<NiceMock<MockTransportMgr>>();
    ON_CALL(*made, CreateTransport(_, _, _, _, _, _, _))
        .WillByDefault(Invoke([this](const std::string &peer, voip::MediaPacketsReceiver *receiver,
                                     int, bool, bool, const im::SessionAllocPrms &, bool) {
          {
            // The mutex is released before the gate is taken. ReceiveMedia takes them the other
            // way round, gate first and then the mutex in RecordPacket, so holding both here could
            // deadlock.
            std::lock_guard<std::mutex> hold(mutex_);
            transports_made_.push_back(peer);
          }
          std::lock_guard<std::mutex> gate(receive_gate_);
          media_receivers_[peer] = receiver;
          return true;
        }));
    ON_CALL(*made, DestroyTransport(_)).WillByDefault(Invoke([this](const std::string &peer) {
      // Waits for a packet that is being delivered. Once this returns, no later packet finds the
      // receiver, so the engine can let go of it.
      std::lock_guard<std::mutex> gate(receive_gate_);
      media_receivers_.erase(peer);
    }));
    ON_CALL(*made, GetLocalDescription(_, _)).WillByDefault(Return("{}"));
    // What the transport's own default does: the packet goes out as a data block.
    ON_CALL(*made, SendMediaPacket(_, _, _, _, _))
        .WillByDefault(Invoke([transport = made.get()](const std::string &peer, bool, bool,
                                                       const uint8_t *data, size_t length) {
          // The mock owns this action, so the raw pointer to it can't outlive it.
          transport->SendTransportMsg(peer, data, length);
        }));
    transport_ = made.get();
    transport_observer_ = observer;
    return std::unique_ptr<voip::TransportMgr>(std::move(made));
  };
  c.create_layout_manager = [this](layout::LayoutMgrObserver *, void *, bool) {
    auto made = std::make_unique<NiceMock<MockLayoutManager>>();
    ON_CALL(*made, OnFrame(_, _))
        .WillByDefault(Invoke([this](const std::string &peer_id, const webrtc::VideoFrame &frame) {
          RecordFrame(peer_id, frame);
        }));
    layout_ = made.get();
    return std::unique_ptr<layout::TLayoutManager>(std::move(made));
  };
  c.create_mp4_writer = [](Mp4AsyncWriterObserver *) { return std::make_unique<FakeMp4Writer>(); };
  // Hands out the same sink each time; the peer doesn't own it.
  c.call_stat = [stat] { return stat; };
  // The shipped histograms: they only count and report to the sink.
  c.create_frame_histogram = [](voip::call_stat::CallStatInt *sink, const std::string &peer,
                                int interval_s, int call_id, const char *delta_name,
                                const char *size_name) {
    return std::unique_ptr<voip::FrameHistogram>(
        new VideoFrameHistogram(sink, peer, interval_s, call_id, delta_name, size_name));
  };
  return c;
}

// Puts the process's own voice engine, video engine, video wrapper and camera into the components,
// and wraps the mocked codec and transport managers. The voice wrapper stays a mock.
void CallPeer::UseShippedVideo(EngineComponents *c) {
  const EngineComponents &shipped = ProcessEngineComponents();
  c->create_voice_engine = shipped.create_voice_engine;
  c->create_video_engine = shipped.create_video_engine;
  c->create_vie_wrap = shipped.create_vie_wrap;
  c->create_camera_mgr = shipped.create_camera_mgr;
  // A copy of the factory, taken before the member is overwritten; calling through the member
  // would make the new factory call itself.
  const auto make_codec_mgr = c->create_codec_mgr;
  c->create_codec_mgr = [make_codec_mgr](CodecMgrObserver *observer, voip::VoEWrap *voe,
                                         voip::ViEWrap *vie, CodecSettings *settings,
                                         const CallStatGetter &call_stat) {
    // As the codec manager applies its choice for a peer that asks for VP8.
    for (int index = 0, count = vie->NumberOfCodecs(); index < count; ++index) {
      webrtc::VideoCodec codec;
      // Codecs that can't be read or aren't VP8 are passed over; the first VP8 entry is set and
      // ends the search.
      if (vie->GetCodec(index, &codec) != 0 || std::string(codec.plName) != "VP8")
        continue;
      codec.width = kShippedVideoWidth;
      codec.height = kShippedVideoHeight;
      codec.complexity = -6;
      codec.flags = 1;
      // A negative result means that the codec was refused. This is done here because the mocked
      // manager made below sets no codec.
      EXPECT_GE(vie->SetSendCodec(codec, kShippedVideoFps), 0);
      break;
    }
    return make_codec_mgr(observer, voe, vie, settings, call_stat);
  };
  auto make_transport_mgr = c->create_transport_mgr;
  c->create_transport_mgr = [this, make_transport_mgr](voip::TransportMgrObserver *observer,
                                                       talk_base::Thread *worker,
                                                       CodecSettings *settings,
                                                       const CallStatGetter &call_stat) {
    // The wrapped factory has to run first: it sets transport_, and of two defaults for one method
    // the later one wins, so the one below replaces the data block default.
    std::unique_ptr<voip::TransportMgr> made =
        make_transport_mgr(observer, worker, settings, call_stat);
    ON_CALL(*transport_, SendMediaPacket(_, _, _, _, _))
        .WillByDefault(Invoke([this](const std::string &peer, bool is_audio, bool,
                                     const uint8_t *data, size_t length) {
          // Copies the bytes, since the packet is delivered later, on the carrier's thread, when
          // the engine's buffer may be gone.
          network_->CarryMedia(account_, peer, is_audio,
                               std::string(reinterpret_cast<const char *>(data), length));
        }));
    return made;
  };
}

void CallPeer::RecordFrame(const std::string &peer_id, const webrtc::VideoFrame &frame) {
  // The frame number is read from the first width x height bytes, so a 4 x 2 frame needs at least
  // 8.
  const bool readable = frame.buffer != nullptr && frame.length >= frame.width * frame.height;
  const int number = readable ? video_source::ReadPatternFrameNumber(
                                    frame.buffer, static_cast<int>(frame.width),
                                    static_cast<int>(frame.width), static_cast<int>(frame.height))
                              : -1;
  std::lock_guard<std::mutex> hold(mutex_);
  // An unreadable frame is entered as -1 and not left out, so the length of the list is still the
  // number of frames.
  frame_numbers_[peer_id].push_back(number);
}

// Gives a copy, which the engine's thread can't change while a test looks at it; a peer without
// frames gives an empty list.
std::vector<int> CallPeer::FrameNumbers(const std::string &peer_id) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = frame_numbers_.find(peer_id);
  return it == frame_numbers_.end() ? std::vector<int>() : it->second;
}

// Calls the engine's observer on the test's thread, in the transport's place. What follows from it
// may still be queued, so Settle comes next.
void CallPeer::ReportReady(const std::string &peer_id) {
  transport_observer_->OnTransportReady(peer_id);
}

// Reports the path as secured before it reports it as connected. Video needs both.
void CallPeer::ReportConnected(const std::string &peer_id) {
  transport_observer_->OnZrtpStateChanged(peer_id, voip::ZrtpSession::kZrtpSecure);
  transport_observer_->OnConnectionStateChanged(peer_id, static_cast<voip::ConnectionState>(2),
                                                static_cast<voip::ConnectionState>(2));
}

// Sets only the connection back; no new encryption state is reported.
void CallPeer::ReportDisconnected(const std::string &peer_id) {
  transport_observer_->OnConnectionStateChanged(peer_id, voip::kConnectionStateInitial,
                                                voip::kConnectionStateInitial);
}

// The name is four characters, as in an RTCP APP packet. The array size in the parameter isn't
// enforced, so the caller must pass that many.
void CallPeer::ReportRtcpApp(const std::string &peer_id, const char name[4],
                             const std::string &data) {
  static_cast<voip::MediaChannelObserver *>(engine_.get())
      ->OnRtcpAppReceived(peer_id, 0, name, data);
}

void CallPeer::ReceiveMedia(const std::string &peer_id, bool is_audio, const std::string &bytes) {
  // Held for the whole delivery, so that DestroyTransport can't remove the receiver halfway
  // through. For the same reason a receiver must not create or destroy a transport from within
  // this call: the gate can't be locked twice by one thread.
  std::lock_guard<std::mutex> gate(receive_gate_);
  auto it = media_receivers_.find(peer_id);
  if (it != media_receivers_.end())
    it->second->OnMediaPacket(peer_id, is_audio, reinterpret_cast<const uint8_t *>(bytes.data()),
                              bytes.size());
}

// The text is the kind, the channel and the raw bytes, such as "audio 10 " and the packet. The
// length is passed on, so zero bytes in the packet are kept.
void CallPeer::RecordPacket(const char *kind, int channel, const unsigned char *data,
                            unsigned size) {
  std::lock_guard<std::mutex> hold(mutex_);
  received_packets_.push_back(std::string(kind) + " " + std::to_string(channel) + " " +
                              std::string(reinterpret_cast<const char *>(data), size));
}

void CallPeer::ReportRemoteStreamValue(const std::string &peer_id, unsigned value) {
  transport_observer_->OnRemoteStreamValue(peer_id, value);
}

std::vector<int> CallPeer::voice_channels_made() {
  std::lock_guard<std::mutex> hold(mutex_);
  return voice_channels_made_;
}

std::vector<int> CallPeer::video_channels_made() {
  std::lock_guard<std::mutex> hold(mutex_);
  return video_channels_made_;
}

// Returns null for a channel that was never made. Entries stay after a channel is deleted, so the
// pointer may be used only while the channel lives.
webrtc::VoiceChannelObserver *CallPeer::voice_channel_observer(int channel) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = voice_observers_.find(channel);
  return it == voice_observers_.end() ? nullptr : it->second;
}

webrtc::ViEFrameCallback *CallPeer::video_frame_callback(int channel) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = video_frame_callbacks_.find(channel);
  return it == video_frame_callbacks_.end() ? nullptr : it->second;
}

std::vector<std::string> CallPeer::received_packets() {
  std::lock_guard<std::mutex> hold(mutex_);
  return received_packets_;
}

void CallPeer::ReportQuality(const std::string &peer_id, voip::ConnectionQuality quality) {
  static_cast<voip::MediaChannelObserver *>(engine_.get())->OnConnectionQuality(peer_id, quality);
}

void CallPeer::ReportVideoEngineEvent() {
  static_cast<webrtc::VideoEngineObserver *>(engine_.get())->OnVideoEngineEvent();
}

std::vector<CallPeer::Event> CallPeer::events() {
  std::lock_guard<std::mutex> hold(mutex_);
  return events_;
}

// The last matching event decides, so after a second call to the same peer this gives the newer
// session. Without a match, or with an id that can't be parsed, the test fails but goes on.
im::SessionGuid CallPeer::SessionId(const std::string &peer_id, int32_t code) {
  im::SessionGuid id;
  bool found = false;
  for (const Event &event : events()) {
    if (event.peer == peer_id && event.code == code)
      found = id.FromString(event.session_id);
  }
  EXPECT_TRUE(found) << account_ << " reported no event " << code << " for " << peer_id;
  return id;
}

std::vector<int32_t> CallPeer::Codes(const std::string &peer_id) {
  std::vector<int32_t> codes;
  for (const Event &event : events())
    if (event.peer == peer_id)
      codes.push_back(event.code);
  return codes;
}

// Keeps the codes from 128 to 142, both included, in the order reported: 0, 4, 142 gives just 142.
// A double end thus shows as two entries.
std::vector<int32_t> CallPeer::EndCodes(const std::string &peer_id) {
  std::vector<int32_t> codes;
  for (int32_t code : Codes(peer_id))
    if (code >= 128 && code <= 142)
      codes.push_back(code);
  return codes;
}

std::vector<int32_t> CallPeer::SoundEndCodes(const std::string &peer_id) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = sound_end_codes_.find(peer_id);
  return it == sound_end_codes_.end() ? std::vector<int32_t>() : it->second;
}

CallInputCounts CallPeer::input_counts() { return engine_->GetCallInputCounts(); }

std::vector<std::string> CallPeer::transports_made() {
  std::lock_guard<std::mutex> hold(mutex_);
  return transports_made_;
}

std::vector<std::string> CallPeer::snaps() {
  std::lock_guard<std::mutex> hold(mutex_);
  return snaps_;
}

void CallPeer::SnapRecordingStatusChanged(const char *snap_id, SnapRecordingStatus status, unsigned,
                                          unsigned, const unsigned char *, unsigned) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Written as id and number, such as "s1:0"; sizes and preview data are ignored.
  snaps_.push_back(std::string(snap_id) + ":" + std::to_string(status));
}

size_t CallPeer::missed_calls() {
  std::lock_guard<std::mutex> hold(mutex_);
  return missed_calls_;
}

bool CallPeer::DisplayKeptOn() {
  ReadExecutionState read;
  // Send returns only after the worker has handled the message, so it may live on this stack and
  // be read right away.
  engine_->worker_thread()->Send(&read);
  return (read.state & ES_DISPLAY_REQUIRED) != 0;
}

void CallPeer::Sync() {
  // The host's answers (message results) go back to "voip.w", which may then send more.
  for (int round = 0; round < 3; ++round) {
    // Worker first, then service thread; the next round picks up what the service thread passed
    // back. Three rounds cover such a chain but don't prove silence, which is why Settle repeats
    // this.
    Drain(engine_->worker_thread());
    Drain(engine_->service_thread());
  }
}

void CallPeer::SendVoipMsg(const char *, VoipOutgoingMsg kind, const char *data, unsigned length,
                           unsigned index) {
  const std::string bytes(data, length);
  // Index 0 asks for no result. Whether or not a message is confirmed here, it is still queued for
  // its receiver.
  if (index != 0 && network_->Confirms(bytes))
    engine_->SetMessageResult(index, true);
  network_->Outgoing(account_, kind, bytes, index);
}

void CallPeer::SessionEvent(const char *, const char *peer_id, const char *call_id,
                            voip2::SessionEvent event) {
  std::lock_guard<std::mutex> hold(mutex_);
  // The list gets its own copies of the texts, since the engine's pointers needn't last beyond the
  // call.
  events_.push_back({peer_id, call_id, event});
}

void CallPeer::MissedCall(const char *, const char *, const char *, unsigned) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++missed_calls_;
}

// Hands each carried media packet to its receiver on a thread of its own, so that no engine's
// thread runs into another engine. Packets carried once it stopped are dropped.
class CallNetwork::MediaCarrier : public talk_base::MessageHandler {
public:
  explicit MediaCarrier(CallNetwork *network) : network_(network) {
    thread_.SetName("call.media", this);
    thread_.Start();
  }
  // Joins the thread before any member goes: the mutex is destroyed before thread_, and a late
  // message would still use the network.
  ~MediaCarrier() override { Stop(); }

  void Carry(const std::string &from, const std::string &to, bool is_audio,
             const std::string &bytes) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Checked and posted under one lock, so nothing is posted once Stop has set the flag. The
    // message owns the packet until OnMessage takes it over.
    if (!stopped_)
      thread_.PostDelayed(delay_ms_, this, 0, new Packet(from, to, is_audio, bytes));
  }
  // Applies to packets carried from now on. Those already posted keep their delay, so lowering it
  // from 200 to 0 lets new packets overtake older ones.
  void set_delay_ms(int delay_ms) {
    std::lock_guard<std::mutex> hold(mutex_);
    delay_ms_ = delay_ms;
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopped_ = true;
    }
    // Done without the lock, because it waits for a delivery in progress, which could in turn
    // depend on a thread that stands in Carry.
    thread_.Stop();
  }

  void OnMessage(talk_base::Message *message) override {
    // Takes ownership of the data, so it is freed even when the receiver is unknown.
    std::unique_ptr<Packet> packet(static_cast<Packet *>(message->pdata));
    network_->DeliverMedia(packet->from, packet->to, packet->is_audio, packet->bytes);
  }

private:
  struct Packet : talk_base::MessageData {
    Packet(const std::string &from, const std::string &to, bool is_audio,
           const std::string &bytes)
        : from(from), to(to), is_audio(is_audio), bytes(bytes) {}
    std::string from, to;
    bool is_audio;
    std::string bytes;
  };

  CallNetwork *const network_;
  talk_base::Thread thread_;
  std::mutex mutex_;
  bool stopped_ = false;
  int delay_ms_ = 0;
};

CallNetwork::CallNetwork(AccountType type)
    : type_(type), media_carrier_(std::make_unique<MediaCarrier>(this)) {
  // The default actions below give each new call an id and an owner, whichever way it was created.
  ON_CALL(stat_, CreateOutgoingCall(_)).WillByDefault(Invoke([this](const std::string &peer_id) {
    return NewCall(peer_id);
  }));
  ON_CALL(stat_, CreateIncomingCall(_, _, _, _, _))
      .WillByDefault(Invoke([this](const std::string &peer_id, bool, const uint8_t *,
                                   const std::string &, bool) { return NewCall(peer_id); }));
  // A member's call is filed under the member, not under the group, so StatEndCodes has to be
  // asked for the member.
  ON_CALL(stat_, CreateConferencePeerCall(_, _, _, _, _))
      .WillByDefault(Invoke([this](const std::string &, const std::string &member, const uint8_t *,
                                   const std::string &, unsigned) { return NewCall(member); }));
  ON_CALL(stat_, CreateConferenceCall(_, _, _, _, _, _))
      .WillByDefault(Invoke([this](const std::string &peer_id, const uint8_t *, const std::string &,
                                   bool, bool, unsigned) { return NewCall(peer_id); }));
  ON_CALL(stat_, CreateInvitedPeerCall(_, _, _, _))
      .WillByDefault(Invoke([this](const std::string &member, const uint8_t *, const std::string &,
                                   unsigned) { return NewCall(member); }));
  ON_CALL(stat_, LookupCall(_, _, _)).WillByDefault(Return(voip::call_stat::CallStatInt::kNoCall));
  ON_CALL(stat_, OnCallEnded(_, _)).WillByDefault(Invoke([this](int call_id, int code) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Appends and never overwrites: a call ended twice has two codes, which is what
    // ExpectEachCallEndedOnce looks for.
    ended_[call_id].push_back(code);
  }));
}

int CallNetwork::NewCall(const std::string &peer_id) {
  std::lock_guard<std::mutex> hold(mutex_);
  const int call_id = next_call_id_++;
  // The caller's account isn't passed in, so it is found by the thread that makes the call. A call
  // from an unregistered thread gets an empty account.
  auto thread = engine_threads_.find(talk_base::Thread::Current());
  call_owners_[call_id] = {thread == engine_threads_.end() ? std::string() : thread->second,
                           peer_id};
  return call_id;
}

void CallNetwork::RegisterEngineThread(talk_base::Thread *thread, const std::string &account) {
  std::lock_guard<std::mutex> hold(mutex_);
  engine_threads_[thread] = account;
}

// Joins the end codes of all calls between this account and this peer, in the order of their ids.
// A call that hasn't ended adds nothing.
std::vector<int> CallNetwork::StatEndCodes(const std::string &account, const std::string &peer_id) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<int> codes;
  for (const auto &call : ended_) {
    auto owner = call_owners_.find(call.first);
    if (owner != call_owners_.end() && owner->second.account == account &&
        owner->second.peer_id == peer_id)
      codes.insert(codes.end(), call.second.begin(), call.second.end());
  }
  return codes;
}

CallNetwork::~CallNetwork() {
  // Engines first: their shutdown still sends and reports, but no packet reaches them any more.
  media_carrier_->Stop();
  // Done here and not left to member destruction, because engines that shut down still use the
  // queue, the statistics and the mutex.
  peers_.clear();
}

CallPeer &CallNetwork::Add(const std::string &account, voip::call_stat::CallStatInt *stat,
                           PeerVideo video) {
  // Built before the lock is taken, so that media for other peers isn't held up while an engine
  // starts. With a stat of its own, a peer's calls don't appear in ended_calls or StatEndCodes.
  auto made = std::make_unique<CallPeer>(this, account, type_, stat ? stat : &stat_, video);
  CallPeer &peer = *made;
  std::lock_guard<std::mutex> hold(peers_lock_);
  // An account that is already there is replaced and its old peer destroyed, which ends references
  // to it.
  peers_[account] = std::move(made);
  return peer;
}

void CallNetwork::DeliverMedia(const std::string &from, const std::string &to, bool is_audio,
                               const std::string &bytes) {
  // Held during the delivery, so the receiver can't be replaced under it. A packet for an unknown
  // account is dropped.
  std::lock_guard<std::mutex> hold(peers_lock_);
  auto it = peers_.find(to);
  if (it != peers_.end())
    it->second->ReceiveMedia(from, is_audio, bytes);
}

void CallNetwork::SetMediaDelay(int delay_ms) { media_carrier_->set_delay_ms(delay_ms); }

void CallNetwork::CarryMedia(const std::string &from, const std::string &to, bool is_audio,
                             const std::string &bytes) {
  media_carrier_->Carry(from, to, is_audio, bytes);
}

std::map<int, std::vector<int>> CallNetwork::ended_calls() {
  std::lock_guard<std::mutex> hold(mutex_);
  return ended_;
}

// Only queues. It runs inside an engine's callback, and routing from here would enter one engine
// from another's thread.
void CallNetwork::Outgoing(const std::string &from, VoipOutgoingMsg kind, const std::string &bytes,
                           unsigned) {
  std::lock_guard<std::mutex> hold(mutex_);
  pending_.push_back({from, kind, bytes});
}

void CallNetwork::Settle() {
  // A message can cross the engine's threads more than once before it is sent (worker, service
  // thread, back to the worker), so one quiet round proves nothing: wait for several in a row.
  const int kQuietRoundsNeeded = 3;
  int quiet_rounds = 0;
  for (int round = 0; round < 100; ++round) {
    // Waits on each engine's threads, so Settle must be called from the test's thread and never
    // from an engine callback.
    for (auto &entry : peers_)
      entry.second->Sync();
    std::vector<Message> batch;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // Takes the whole batch and frees the lock, because routed messages can make engines queue
      // new ones at once. Those wait for the next round.
      batch.swap(pending_);
    }
    if (batch.empty()) {
      if (++quiet_rounds == kQuietRoundsNeeded)
        return;
      continue;
    }
    // The quiet rounds must be consecutive: after two quiet rounds and a message, three more are
    // needed.
    quiet_rounds = 0;
    for (const Message &message : batch)
      Route(message);
  }
  // After 100 rounds the test fails instead of hanging, as two engines that keep answering each
  // other would otherwise never settle.
  ADD_FAILURE() << "the engines kept sending";
}

void CallNetwork::Inject(const std::string &to, VoipIncomingMsg kind, const std::string &bytes,
                         const std::string &sender) {
  auto it = peers_.find(to);
  if (it == peers_.end()) {
    // Not a failure: tests also call telephone numbers and accounts that have no peer here.
    unreachable_.push_back(to);
    return;
  }
  it->second->engine().ReadVoipMsg(kind, std::vector<uint8_t>(bytes.begin(), bytes.end()), sender);
}

// The sender text travels beside the message, whose bytes name the sender too. Varying it lets a
// test give an engine a text that is empty or disagrees: "1001" becomes "forged-1001".
std::string CallNetwork::SenderOf(const std::string &from) const {
  switch (sender_text_) {
  case SenderText::kEmpty:
    return std::string();
  case SenderText::kForged:
    return "forged-" + from;
  default:
    return from;
  }
}

// All peers of a network share one account type. A type without a case has its messages dropped.
void CallNetwork::Route(const Message &message) {
  switch (type_) {
  case kAccountNative:
    return RouteNative(message);
  case kAccountSefa:
    return RouteSefa(message);
  case kAccountBrel:
    return RouteBrel(message);
  case kAccountTrelo:
    return RouteTrelo(message);
  }
}

// Answers with a new relay id each time and empty address lists. For "type=pstn&t=5550100" the
// type is "PSTN" and the number comes back in "to"; otherwise the type is "voip" and "to" is
// empty.
std::string CallNetwork::ConfigReply(const std::string &query) {
  const std::map<std::string, std::string> request = ParseQuery(query);
  Json::Value data;
  data["guid"] = RelayId(next_relay_++);
  data["stun_addresses"] = "";
  data["relay_udp_addresses"] = "";
  data["relay_tcp_addresses"] = "";
  // The count comes first because at() throws for a name that isn't there.
  const bool pstn = request.count("type") && request.at("type") == "pstn";
  data["type"] = pstn ? "PSTN" : "voip";
  data["to"] = pstn && request.count("t") ? request.at("t") : "";
  if (request.count("guidSession"))
    data["guidSession"] = request.at("guidSession");
  Json::Value reply;
  reply["response"]["statusCode"] = 200;
  reply["response"]["data"] = data;
  return ToJson(reply);
}

// One message may hold several lines, each a JSON object with its own receiver. Lines that don't
// parse or aren't objects are skipped.
void CallNetwork::RouteNative(const Message &message) {
  std::istringstream lines(message.bytes);
  std::string line;
  while (std::getline(lines, line)) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(line);
    if (!Json::parseFromStream(builder, in, &value, &errors) || !value.isObject())
      continue;
    const std::string to = value["user_id"].asString();
    if (value["type"].asString() == "ice_config_request") {
      // Counted before the withhold check, so a test can see a request that got no answer.
      ++allocation_requests_;
      allocation_peers_.push_back(to);
      if (withhold_allocations_)
        continue;
      Json::Value reply;
      reply["type"] = "ice_configuration";
      reply["user_id"] = to;
      reply["sessionGuid"] = value["sessionGuid"];
      // The answer goes back to the peer that asked, with its session id, and is not passed on to
      // the peer it names.
      Inject(message.from, kIncomingNative, ToJson(reply), "");
      continue;
    }
    // On the way out the field names the receiver, on the way in the sender. The receiver was read
    // above, before this overwrites it.
    value["user_id"] = message.from;
    Inject(to, kIncomingNative, ToJson(value), SenderOf(message.from));
  }
}

// The web service turns each call request into an event of the receiver's event stream.
void CallNetwork::RouteSefa(const Message &message) {
  // Requests for relay data are answered to the sender itself; everything else below goes to the
  // receiver named by "t".
  if (message.kind == kOutgoingSefaConfig) {
    ++allocation_requests_;
    if (!withhold_allocations_)
      Inject(message.from, kIncomingSefaConfig, ConfigReply(message.bytes), "");
    return;
  }
  std::map<std::string, std::string> request = ParseQuery(message.bytes);
  const std::string to = request["t"];
  Json::Value event_data;
  // The receiver and the version belong to the request; the remaining parameters are copied into
  // the event as text.
  for (const auto &parameter : request)
    if (parameter.first != "t" && parameter.first != "version")
      event_data[parameter.first] = parameter.second;
  event_data["source"]["aimId"] = message.from;
  event_data["timestamp"] = 1700000000;
  Json::Value event;
  // Counted for each receiver by itself, beginning with 1.
  event["seqNum"] = ++sefa_sequence_[to];
  event["type"] = "webrtcMsg";
  event["eventData"] = event_data;
  Json::Value reply;
  reply["response"]["statusCode"] = 200;
  reply["response"]["data"]["fetchBaseURL"] =
      "https://events.test/fetchEvents?aimsid=stream-" + to + "&seqNum=0";
  reply["response"]["data"]["events"].append(event);
  Inject(to, kIncomingSefaEvents, ToJson(reply), SenderOf(message.from));
}

// Brel packets start with the peer id; the server hands them on with the sender's id there.
void CallNetwork::RouteBrel(const Message &message) {
  // The relay request is answered here; other packets are readdressed and passed on.
  if (message.kind == kOutgoingBrelConfig) {
    ++allocation_requests_;
    if (withhold_allocations_)
      return;
    // A telephone request names the number after its code 9; the reply comes with it.
    const std::string number =
        message.bytes.size() >= 8 ? message.bytes.substr(8, ReadU32Le(message.bytes, 4)) : "";
    std::string relay_id(16, '\0');
    const uint32_t relay = next_relay_++;
    // The counter fills the last four bytes, high byte first, so relay 1 ends in 00 00 00 01. The
    // length in front of the id is low byte first.
    for (int i = 0; i < 4; ++i)
      relay_id[15 - i] = static_cast<char>(relay >> (8 * i));
    std::string reply = U32Le(16) + relay_id;
    for (int i = 0; i < 4; ++i)
      reply += U32Le(0);
    Inject(message.from, kIncomingBrelConfig, reply, number);
    return;
  }
  // A packet for "1002" starts with 04 00 00 00 and those four characters. Both are cut off and
  // replaced by the sender's length and id; the rest is carried unchanged.
  const uint32_t length = ReadU32Le(message.bytes, 0);
  const std::string to = message.bytes.substr(4, length);
  const std::string carried = U32Le(static_cast<uint32_t>(message.from.size())) + message.from +
                              message.bytes.substr(4 + length);
  // An invite keeps a kind of its own; the other packets all arrive as call packets.
  Inject(to, message.kind == kOutgoingBrelInvite ? kIncomingBrelInvite : kIncomingBrelCall, carried,
         SenderOf(message.from));
}

void CallNetwork::RouteTrelo(const Message &message) {
  if (message.kind == kOutgoingTreloIceConfig || message.kind == kOutgoingTreloPstnConfig) {
    ++allocation_requests_;
    if (!withhold_allocations_)
      Inject(message.from, kIncomingTreloConfig, ConfigReply(message.bytes), "");
    return;
  }
  // The length is a single byte. Without the cast, a length of 200 would be read as -56 where char
  // is signed.
  const size_t length = static_cast<uint8_t>(message.bytes[0]);
  const std::string to = message.bytes.substr(1, length);
  // The sender's id takes the receiver's place, followed by two zero 16-bit fields that the
  // outgoing packet doesn't have. The one-byte length limits the id to 255 characters.
  const std::string carried = std::string(1, static_cast<char>(message.from.size())) +
                              message.from + U16(0) + U16(0) + message.bytes.substr(1 + length);
  Inject(to, kIncomingTreloCall, carried, SenderOf(message.from));
}

namespace {

// Codes 2 and 3 both count as ringing, so callers needn't know which of them a call brings.
size_t RingEvents(CallPeer &callee, const std::string &caller) {
  const std::vector<int32_t> codes = callee.Codes(caller);
  return std::count(codes.begin(), codes.end(), 2) + std::count(codes.begin(), codes.end(), 3);
}

} // namespace

void CallNetwork::Ring(CallPeer &a, CallPeer &b) {
  // Counted first because the same peers may have called before; only one more ring is expected,
  // not one in total.
  const size_t rings_before = RingEvents(b, a.account());
  a.engine().CallStart(b.account());
  Settle();
  // Guards back() below, which needs a list that isn't empty.
  ASSERT_FALSE(a.transports_made().empty());
  ASSERT_EQ(a.transports_made().back(), b.account());
  // In the transport's place, tells the caller that it is ready; the callee is checked for its
  // ring after that.
  a.ReportReady(b.account());
  Settle();
  ASSERT_EQ(RingEvents(b, a.account()), rings_before + 1) << b.account() << " rings once";
}

// Both ends have to be told, as each engine has a mocked transport of its own.
void CallNetwork::Connect(CallPeer &a, CallPeer &b) {
  a.ReportConnected(b.account());
  b.ReportConnected(a.account());
  Settle();
}

CallFixture::CallFixture(AccountType type) : net_(type) {}

void CallFixture::Advance(int seconds) {
  // Goes second by second and settles each time, so timers fire in turn and their messages arrive
  // before the next one is due. Advance(3) makes three steps of 1000 ms.
  for (int i = 0; i < seconds; ++i) {
    clock_.AdvanceTimeMillis(1000);
    net_.Settle();
  }
}

// Looks at the calls that have an end on record and expects one code for each.
void CallFixture::ExpectEachCallEndedOnce() {
  for (const auto &call : net_.ended_calls())
    EXPECT_EQ(call.second.size(), 1u) << "call " << call.first;
}

// Sends signalling in the name of an account that needs no engine here, in the format of the
// network's account type. It goes through the same queue and routing as real messages and is
// handled by the time this returns.
void CallFixture::SendAs(const std::string &from, const std::string &to,
                         const std::function<void(ProtocolWriter &)> &write) {
  RecordingSink sink;
  auto writer = ProtocolWriter::Create(net_.type(), &sink, from);
  ASSERT_TRUE(writer);
  write(*writer);
  for (const RecordingSink::Message &message : sink.messages) {
    // A message addressed to somebody else would pass the intended receiver by, and a test that
    // expects no reaction would then prove nothing.
    ASSERT_EQ(message.peer, to);
    net_.Outgoing(from, message.kind, message.bytes, 0);
  }
  net_.Settle();
}

} // namespace voip2
