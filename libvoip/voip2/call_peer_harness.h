// Test harness for call flows between engines in one process: each peer is a real Voip2Impl with
// GMock doubles for its components, its host double records the session events, and the network
// carries every outgoing call message to the peer it names, playing the messenger's service for
// the allocation requests of each account type. The test thread drives it.
#ifndef LIBVOIP_VOIP2_CALL_PEER_HARNESS_H_
#define LIBVOIP_VOIP2_CALL_PEER_HARNESS_H_

#include <gmock/gmock.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libvoip/voip2/mock_components.h"
#include "libvoip/voip2/voip2_impl.h"

namespace voip2 {

class CallNetwork;

// One engine and what the test sees of it.
class CallPeer : public VoipObserver, public VoipConnection {
public:
  struct Event {
    std::string peer;
    std::string session_id;
    int32_t code;
  };

  CallPeer(CallNetwork *network, const std::string &account, AccountType type,
           voip::call_stat::CallStatInt *stat);
  ~CallPeer() override;

  const std::string &account() const { return account_; }
  Voip2Impl &engine() { return *engine_; }
  ::testing::NiceMock<MockTransportMgr> &transport() { return *transport_; }
  ::testing::NiceMock<MockCodecMgr> &codec() { return *codec_; }
  ::testing::NiceMock<MockSoundMgr> &sound() { return *sound_; }

  // Transport reports, as the transport manager makes them from its own thread.
  void ReportReady(const std::string &peer_id);
  void ReportConnected(const std::string &peer_id);
  void ReportDisconnected(const std::string &peer_id);

  std::vector<Event> events();
  std::vector<int32_t> Codes(const std::string &peer_id);
  // The end codes (128..142) reported for the peer, in order.
  std::vector<int32_t> EndCodes(const std::string &peer_id);
  std::vector<std::string> transports_made();
  size_t missed_calls();

  // Waits until everything posted to "voip.w" and then "voip.s" has run.
  void Sync();

  // VoipConnection
  void SendVoipMsg(const char *account_id, VoipOutgoingMsg kind, const char *data, unsigned length,
                   unsigned index) override;
  // VoipObserver
  void SessionEvent(const char *account_id, const char *peer_id, const char *call_id,
                    voip2::SessionEvent event) override;
  void MissedCall(const char *, const char *, const char *, unsigned) override;
  void DeviceListChanged(DeviceType) override {}
  void DeviceStatusChanged(DeviceType, const char *, DeviceStatus) override {}
  void AudioDeviceVolumeChanged(DeviceType, float) override {}
  void AudioDeviceMuteChanged(DeviceType, bool) override {}
  void AudioDeviceSpeakerphoneChanged(bool) override {}
  void RenderMouseTap(const char *, void *, MouseTap, ViewArea) override {}
  void ButtonPressed(const char *, void *, voip::ButtonType) override {}
  void FrameSizeChanged(void *, float) override {}
  void VideoStreamChanged(const char *, void *, bool) override {}
  void InterruptByGsmCall(bool) override {}
  void MinimalBandwidthMode_StateChanged(bool) override {}
  void CameraPicture(const unsigned char *, unsigned, unsigned, unsigned) override {}
  void SnapRecordingStatusChanged(const char *, SnapRecordingStatus, unsigned, unsigned,
                                  const unsigned char *, unsigned) override {}
  void SnapPicture(const unsigned char *, unsigned, unsigned, unsigned) override {}

private:
  EngineComponents Components(voip::call_stat::CallStatInt *stat);

  CallNetwork *const network_;
  const std::string account_;
  ::testing::NiceMock<MockTransportMgr> *transport_ = nullptr;
  ::testing::NiceMock<MockCodecMgr> *codec_ = nullptr;
  ::testing::NiceMock<MockSoundMgr> *sound_ = nullptr;
  voip::TransportMgrObserver *transport_observer_ = nullptr;
  std::unique_ptr<Voip2Impl> engine_;

  std::mutex mutex_;
  std::vector<Event> events_;
  std::vector<std::string> transports_made_;
  size_t missed_calls_ = 0;
};

// Carries messages between the peers and answers allocation requests.
class CallNetwork {
public:
  explicit CallNetwork(AccountType type);
  ~CallNetwork();

  AccountType type() const { return type_; }
  CallPeer &Add(const std::string &account);
  CallPeer &peer(const std::string &account) { return *peers_.at(account); }

  // Delivers everything the engines sent, and what that makes them send, until all are quiet.
  void Settle();
  // While set, allocation requests go unanswered.
  void WithholdAllocations(bool withhold) { withhold_allocations_ = withhold; }
  size_t allocation_requests() const { return allocation_requests_; }

  // Called by a peer's host on its "voip.s".
  void Outgoing(const std::string &from, VoipOutgoingMsg kind, const std::string &bytes,
                unsigned index);

  // The statistics sink the engines share; each ended call id with its end codes.
  ::testing::NiceMock<MockCallStat> &stat() { return stat_; }
  std::map<int, std::vector<int>> ended_calls();

private:
  struct Message {
    std::string from;
    VoipOutgoingMsg kind;
    std::string bytes;
  };
  void Route(const Message &message);
  void Deliver(const std::string &to, int32_t kind, const std::string &bytes,
               const std::string &sender);

  const AccountType type_;
  ::testing::NiceMock<MockCallStat> stat_;
  std::atomic<int> next_call_id_{1};
  std::map<std::string, std::unique_ptr<CallPeer>> peers_;
  bool withhold_allocations_ = false;
  size_t allocation_requests_ = 0;
  uint32_t next_relay_ = 1;

  std::mutex mutex_;
  std::vector<Message> pending_;
  std::map<int, std::vector<int>> ended_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_CALL_PEER_HARNESS_H_
