#include "libvoip/voip2/engine_components.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include "base/thread.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/protocol/session_alloc_prms.h"

namespace voip2 {
namespace {

class QuietTransportObserver : public voip::TransportMgrObserver, public voip::MediaPacketsReceiver {
public:
  void OnTransportReady(const std::string &) override {}
  void OnLocalDescriptionChanged(const std::string &) override {}
  void OnConnectionStateChanged(const std::string &, voip::ConnectionState,
                                voip::ConnectionState) override {}
  void OnRemoteMediaChanged(const std::string &, bool, bool) override {}
  void OnRemoteStreamValue(const std::string &, unsigned) override {}
  void OnZrtpStateChanged(const std::string &, voip::ZrtpSession::ZrtpState) override {}
  void OnMediaPacket(const std::string &, bool, const uint8_t *, size_t) override {}
};

class ProcessTransportTest : public testing::Test {
protected:
  void TearDown() override { config::Config::Instance().ResetForTesting(); }

  std::unique_ptr<voip::TransportMgr> MakeManager(CodecSettings *codecs) {
    return ProcessEngineComponents().create_transport_mgr(&observer_, &engine_thread_, codecs);
  }

  talk_base::AutoThread engine_thread_;
  QuietTransportObserver observer_;
  im::SessionAllocPrms no_servers_;
};

// The gateway credentials are deployment settings: a telephone transport exists only once all
// four are set.
TEST_F(ProcessTransportTest, TelephoneTransportNeedsTheGatewaySettings) {
  struct Case {
    const char *settings;
    bool created;
  } cases[] = {
      {"", false},
      {R"({"transport.pstn_rtp_user": "ab12345678901234", "transport.pstn_rtp_password": "Pass",
           "transport.pstn_rtcp_user": "cb12345678901234"})",
       false},
      {R"({"transport.pstn_rtp_user": "ab12345678901234", "transport.pstn_rtp_password": "Pass",
           "transport.pstn_rtcp_user": "cb12345678901234", "transport.pstn_rtcp_password": "PASS"})",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.settings);
    config::Config::Instance().ResetForTesting();
    ASSERT_TRUE(config::Config::Instance().Parse(c.settings));
    CodecSettings codecs;
    auto manager = MakeManager(&codecs);
    EXPECT_EQ(manager->CreateTransport("+15550100", &observer_, 1, true, false, no_servers_, false),
              c.created);
    manager->DestroyTransport("+15550100");
  }
}

// The codec record that the codec manager filled is what the peer reads of our codecs.
TEST_F(ProcessTransportTest, DescriptionAnnouncesTheCodecManagersRecord) {
  CodecSettings codecs;
  codecs.audio = {"opus", "pcma"};
  codecs.video = {"h264"};
  codecs.width = 640;
  codecs.height = 480;
  codecs.fps = 25;
  codecs.cmpl = -3;
  auto manager = MakeManager(&codecs);
  ASSERT_TRUE(manager->CreateTransport("alice@example.org", &observer_, 1, false, false,
                                       no_servers_, false));
  Json::Value description;
  ASSERT_TRUE(Json::Reader().parse(manager->GetLocalDescription("alice@example.org", true),
                                   description));
  EXPECT_EQ(description["audio"]["codecs"][0].asString(), "opus");
  EXPECT_EQ(description["audio"]["codecs"][1].asString(), "pcma");
  EXPECT_EQ(description["video"]["codecs"][0].asString(), "h264");
  EXPECT_EQ(description["video"]["cap"]["width"].asUInt(), 640u);
  EXPECT_EQ(description["video"]["cap"]["cmpl"].asInt(), -3);
  manager->DestroyTransport("alice@example.org");
}

} // namespace
} // namespace voip2
