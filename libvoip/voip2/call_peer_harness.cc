#include "libvoip/voip2/call_peer_harness.h"

#include <json/json.h>

#include <cstdio>
#include <sstream>

namespace voip2 {

using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

class NoOp : public talk_base::MessageHandler {
public:
  void OnMessage(talk_base::Message *) override {}
};

std::string RelayId(uint32_t n) {
  char text[33];
  std::snprintf(text, sizeof(text), "%032x", n);
  return text;
}

std::string U16(uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }

std::string ToJson(const Json::Value &value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value) + "\n";
}

} // namespace

CallPeer::CallPeer(CallNetwork *network, const std::string &account, AccountType type,
                   voip::call_stat::CallStatInt *stat)
    : network_(network), account_(account) {
  engine_ = std::make_unique<Voip2Impl>(this, this, nullptr, Components(stat));
  EXPECT_TRUE(engine_->Init(false, nullptr));
  engine_->StartServiceThread();
  engine_->SetAccount(account, type);
  Sync();
}

CallPeer::~CallPeer() { engine_.reset(); }

EngineComponents CallPeer::Components(voip::call_stat::CallStatInt *stat) {
  EngineComponents c;
  c.create_voice_engine = [](talk_base::Thread *, talk_base::Thread *) {
    return std::unique_ptr<webrtc::VoiceEngine>(new NiceMock<MockVoiceEngine>());
  };
  c.create_voe_wrap = [](webrtc::VoiceEngine *) {
    auto wrap = std::make_unique<NiceMock<MockVoEWrap>>();
    ON_CALL(*wrap, Init(_, _)).WillByDefault(Return(true));
    return std::unique_ptr<voip::VoEWrap>(std::move(wrap));
  };
  c.create_video_engine = [](webrtc::VideoEngineObserver *, talk_base::Thread *) {
    return std::unique_ptr<webrtc::VideoEngine>(new NiceMock<MockVideoEngine>());
  };
  c.create_vie_wrap = [](webrtc::VideoEngine *) {
    auto wrap = std::make_unique<NiceMock<MockViEWrap>>();
    ON_CALL(*wrap, Init(_)).WillByDefault(Return(true));
    return std::unique_ptr<voip::ViEWrap>(std::move(wrap));
  };
  c.create_sound_mgr = [this](SoundMgrObserver *, voip::VoEWrap *, talk_base::Thread *) {
    auto made = std::make_unique<NiceMock<MockSoundMgr>>();
    sound_ = made.get();
    return std::unique_ptr<SoundMgr>(std::move(made));
  };
  c.create_os_monitor = [](OsMonitorObserver *) {
    return std::unique_ptr<OsMonitor>(new NiceMock<MockOsMonitor>());
  };
  c.create_camera_mgr = [](webrtc::VideoEngine *, CameraMgrObserver *) {
    return std::unique_ptr<CameraMgr>(new NiceMock<MockCameraMgr>());
  };
  c.create_codec_mgr = [this](CodecMgrObserver *, voip::VoEWrap *, voip::ViEWrap *, CodecLists *) {
    auto made = std::make_unique<NiceMock<MockCodecMgr>>();
    ON_CALL(*made, UpdatePeerCodecs(_, _)).WillByDefault(Return(true));
    ON_CALL(*made, ActivatePeer(_)).WillByDefault(Return(true));
    codec_ = made.get();
    return std::unique_ptr<CodecMgr>(std::move(made));
  };
  c.create_transport_mgr = [this](voip::TransportMgrObserver *observer, talk_base::Thread *,
                                  CodecLists *) {
    auto made = std::make_unique<NiceMock<MockTransportMgr>>();
    ON_CALL(*made, CreateTransport(_, _, _, _, _, _, _))
        .WillByDefault(Invoke([this](const std::string &peer, voip::MediaPacketsReceiver *, int,
                                     bool, bool, const im::SessionAllocPrms &, bool) {
          std::lock_guard<std::mutex> hold(mutex_);
          transports_made_.push_back(peer);
          return true;
        }));
    ON_CALL(*made, GetLocalDescription(_, _)).WillByDefault(Return("{}"));
    transport_ = made.get();
    transport_observer_ = observer;
    return std::unique_ptr<voip::TransportMgr>(std::move(made));
  };
  c.call_stat = [stat] { return stat; };
  return c;
}

void CallPeer::ReportReady(const std::string &peer_id) {
  transport_observer_->OnTransportReady(peer_id);
}

void CallPeer::ReportConnected(const std::string &peer_id) {
  transport_observer_->OnZrtpStateChanged(peer_id, voip::ZrtpSession::kZrtpSecure);
  transport_observer_->OnConnectionStateChanged(peer_id, static_cast<voip::ConnectionState>(2),
                                                static_cast<voip::ConnectionState>(2));
}

void CallPeer::ReportDisconnected(const std::string &peer_id) {
  transport_observer_->OnConnectionStateChanged(peer_id, voip::kConnectionStateInitial,
                                                voip::kConnectionStateInitial);
}

std::vector<CallPeer::Event> CallPeer::events() {
  std::lock_guard<std::mutex> hold(mutex_);
  return events_;
}

std::vector<int32_t> CallPeer::Codes(const std::string &peer_id) {
  std::vector<int32_t> codes;
  for (const Event &event : events())
    if (event.peer == peer_id)
      codes.push_back(event.code);
  return codes;
}

std::vector<int32_t> CallPeer::EndCodes(const std::string &peer_id) {
  std::vector<int32_t> codes;
  for (int32_t code : Codes(peer_id))
    if (code >= 128 && code <= 142)
      codes.push_back(code);
  return codes;
}

std::vector<std::string> CallPeer::transports_made() {
  std::lock_guard<std::mutex> hold(mutex_);
  return transports_made_;
}

size_t CallPeer::missed_calls() {
  std::lock_guard<std::mutex> hold(mutex_);
  return missed_calls_;
}

void CallPeer::Sync() {
  engine_->GetDeviceCount(AudioRecording);
  NoOp no_op;
  engine_->service_thread()->Send(&no_op);
}

void CallPeer::SendVoipMsg(const char *, VoipOutgoingMsg kind, const char *data, unsigned length,
                           unsigned index) {
  if (index != 0)
    engine_->SetMessageResult(index, true);
  network_->Outgoing(account_, kind, std::string(data, length), index);
}

void CallPeer::SessionEvent(const char *, const char *peer_id, const char *call_id,
                            voip2::SessionEvent event) {
  std::lock_guard<std::mutex> hold(mutex_);
  events_.push_back({peer_id, call_id, event});
}

void CallPeer::MissedCall(const char *, const char *, const char *, unsigned) {
  std::lock_guard<std::mutex> hold(mutex_);
  ++missed_calls_;
}

CallNetwork::CallNetwork(AccountType type) : type_(type) {
  auto next_id = [this] { return next_call_id_++; };
  ON_CALL(stat_, CreateOutgoingCall(_)).WillByDefault(Invoke([next_id](const std::string &) {
    return next_id();
  }));
  ON_CALL(stat_, CreateIncomingCall(_, _, _, _, _))
      .WillByDefault(Invoke([next_id](const std::string &, bool, const uint8_t *,
                                      const std::string &, bool) { return next_id(); }));
  ON_CALL(stat_, CreateConferencePeerCall(_, _, _, _, _))
      .WillByDefault(Invoke([next_id](const std::string &, const std::string &, const uint8_t *,
                                      const std::string &, unsigned) { return next_id(); }));
  ON_CALL(stat_, CreateConferenceCall(_, _, _, _, _, _))
      .WillByDefault(Invoke([next_id](const std::string &, const uint8_t *, const std::string &,
                                      bool, bool, unsigned) { return next_id(); }));
  ON_CALL(stat_, CreateInvitedPeerCall(_, _, _, _))
      .WillByDefault(Invoke([next_id](const std::string &, const uint8_t *, const std::string &,
                                      unsigned) { return next_id(); }));
  ON_CALL(stat_, LookupCall(_, _, _)).WillByDefault(Return(voip::call_stat::CallStatInt::kNoCall));
  ON_CALL(stat_, OnCallEnded(_, _)).WillByDefault(Invoke([this](int call_id, int code) {
    std::lock_guard<std::mutex> hold(mutex_);
    ended_[call_id].push_back(code);
  }));
}

CallNetwork::~CallNetwork() {
  // Engines first: their shutdown still sends and reports.
  peers_.clear();
}

CallPeer &CallNetwork::Add(const std::string &account) {
  auto &slot = peers_[account];
  slot = std::make_unique<CallPeer>(this, account, type_, &stat_);
  return *slot;
}

std::map<int, std::vector<int>> CallNetwork::ended_calls() {
  std::lock_guard<std::mutex> hold(mutex_);
  return ended_;
}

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
    for (auto &entry : peers_)
      entry.second->Sync();
    std::vector<Message> batch;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      batch.swap(pending_);
    }
    if (batch.empty()) {
      if (++quiet_rounds == kQuietRoundsNeeded)
        return;
      continue;
    }
    quiet_rounds = 0;
    for (const Message &message : batch)
      Route(message);
  }
  ADD_FAILURE() << "the engines kept sending";
}

void CallNetwork::Deliver(const std::string &to, int32_t kind, const std::string &bytes,
                          const std::string &sender) {
  auto it = peers_.find(to);
  if (it == peers_.end())
    return;
  it->second->engine().ReadVoipMsg(static_cast<VoipIncomingMsg>(kind),
                                   std::vector<uint8_t>(bytes.begin(), bytes.end()), sender);
}

void CallNetwork::Route(const Message &message) {
  if (type_ == kAccountNative) {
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
        ++allocation_requests_;
        if (withhold_allocations_)
          continue;
        Json::Value reply;
        reply["type"] = "ice_configuration";
        reply["user_id"] = to;
        reply["sessionGuid"] = value["sessionGuid"];
        Deliver(message.from, kIncomingNative, ToJson(reply), "");
        continue;
      }
      value["user_id"] = message.from;
      Deliver(to, kIncomingNative, ToJson(value), message.from);
    }
    return;
  }
  if (type_ == kAccountTrelo) {
    if (message.kind == kOutgoingTreloIceConfig || message.kind == kOutgoingTreloPstnConfig) {
      ++allocation_requests_;
      if (withhold_allocations_)
        return;
      const std::string reply = "{\"response\":{\"statusCode\":200,\"data\":{\"guid\":\"" +
                                RelayId(next_relay_++) +
                                "\",\"stun_addresses\":\"\",\"relay_udp_addresses\":\"\","
                                "\"relay_tcp_addresses\":\"\",\"to\":\"\",\"type\":\"voip\"}}}";
      Deliver(message.from, kIncomingTreloConfig, reply, "");
      return;
    }
    const size_t length = static_cast<uint8_t>(message.bytes[0]);
    const std::string to = message.bytes.substr(1, length);
    const std::string carried = std::string(1, static_cast<char>(message.from.size())) +
                                message.from + U16(0) + U16(0) + message.bytes.substr(1 + length);
    Deliver(to, kIncomingTreloCall, carried, message.from);
  }
}

} // namespace voip2
