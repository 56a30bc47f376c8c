#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "testing/fake_clock.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::HasSubstr;
using ::testing::Return;

// Two engines in a call; the minimal bandwidth mode of one reaches the other's codec manager as
// signalling data that carries only "mbm".
class MbmAnnouncementTest : public ::testing::TestWithParam<AccountType> {
protected:
  MbmAnnouncementTest() { config::Config::Instance().ResetForTesting(); }

  void Call(CallPeer &a, CallPeer &b, bool accept) {
    a.engine().CallStart(b.account());
    net_.Settle();
    a.ReportReady(b.account());
    net_.Settle();
    if (!accept)
      return;
    b.engine().CallAccept(a.account());
    net_.Settle();
    a.ReportConnected(b.account());
    b.ReportConnected(a.account());
    net_.Settle();
  }

  talk_base::ScopedFakeClock clock_;
  CallNetwork net_{GetParam()};
};

TEST_P(MbmAnnouncementTest, RunningCallsHearOfAChangedMode) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Call(a, b, true);
  EXPECT_CALL(b.codec(), UpdatePeerMbm(_, _)).Times(AnyNumber());
  EXPECT_CALL(b.codec(), UpdatePeerMbm("1001", HasSubstr("\"mbm\":1"))).Times(1);
  EXPECT_CALL(a.codec(), SetMbm(true)).WillOnce(Return(true)).WillOnce(Return(false));
  a.engine().SetMinimalBandwidthMode(true);
  net_.Settle();
  // A mode the codec manager already had is not announced again.
  a.engine().SetMinimalBandwidthMode(true);
  net_.Settle();
}

TEST_P(MbmAnnouncementTest, AModeChangedWhileRingingIsNotTold) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Call(a, b, false);
  // b rings and has not accepted: its mode stays its own. The caller would apply anything b sent
  // once the call runs.
  EXPECT_CALL(b.codec(), SetMbm(true)).WillOnce(Return(true));
  EXPECT_CALL(a.codec(), UpdatePeerMbm(_, _)).Times(AnyNumber());
  EXPECT_CALL(a.codec(), UpdatePeerMbm(_, HasSubstr("\"mbm\""))).Times(0);
  b.engine().SetMinimalBandwidthMode(true);
  net_.Settle();
  b.engine().CallAccept(a.account());
  net_.Settle();
  a.ReportConnected(b.account());
  b.ReportConnected(a.account());
  net_.Settle();
}

INSTANTIATE_TEST_SUITE_P(AccountTypes, MbmAnnouncementTest,
                         ::testing::Values(kAccountNative, kAccountTrelo),
                         [](const ::testing::TestParamInfo<AccountType> &info) {
                           return std::string(info.param == kAccountNative ? "Native" : "Trelo");
                         });

} // namespace
} // namespace voip2
