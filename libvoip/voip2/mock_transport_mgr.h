// A GMock double of the transport manager. For the engine's tests.
#ifndef LIBVOIP_VOIP2_MOCK_TRANSPORT_MGR_H_
#define LIBVOIP_VOIP2_MOCK_TRANSPORT_MGR_H_

#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "transport/transport_mgr.h"

namespace voip2 {

class MockTransportMgr : public voip::TransportMgr {
public:
  MOCK_METHOD(bool, CreateTransport,
              (const std::string &, voip::MediaPacketsReceiver *, int, bool, bool,
               const im::SessionAllocPrms &, bool),
              (override));
  MOCK_METHOD(void, DestroyTransport, (const std::string &), (override));
  MOCK_METHOD(void, EnablePeerChannels, (const std::string &), (override));
  MOCK_METHOD(std::string, GetLocalDescription, (const std::string &, bool), (override));
  MOCK_METHOD(std::string, GetPeerSas, (const std::string &), (override));
  MOCK_METHOD(void, OnRemoteSignalingData, (const std::string &, const std::string &), (override));
  MOCK_METHOD(void, SendRtcpApp,
              (const std::string &, uint8_t, const char *, const uint8_t *, size_t), (override));
  MOCK_METHOD(void, SetNetworkFlags, (bool, bool), (override));
  MOCK_METHOD(void, SetProxyInfo, (const talk_base::ProxyInfo &), (override));
  MOCK_METHOD(void, SetPeerAllocation, (const std::string &, const im::SessionAllocPrms &),
              (override));
  MOCK_METHOD(void, StartConnect, (const std::string &), (override));
  MOCK_METHOD(bool, StartPacketCapture, (const std::string &), (override));
  MOCK_METHOD(void, StopPacketCapture, (), (override));
  MOCK_METHOD(void, SendTransportMsg, (const std::string &, const uint8_t *, size_t), (override));
  MOCK_METHOD(void, SendMediaPacket, (const std::string &, bool, bool, const uint8_t *, size_t),
              (override));
  MOCK_METHOD(void, Die, ());
  ~MockTransportMgr() override { Die(); }
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_MOCK_TRANSPORT_MGR_H_
