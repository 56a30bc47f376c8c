#include "libvoip/voip2/os_monitor_dummy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace voip2 {
namespace {

using ::testing::StrictMock;

class MockOsMonitorObserver : public OsMonitorObserver {
public:
  MOCK_METHOD(void, OnOsSoundFlag, (bool), (override));
  MOCK_METHOD(void, OnVideoPauseA, (bool), (override));
  MOCK_METHOD(void, OnVideoPauseB, (bool), (override));
  MOCK_METHOD(void, OnGsmCall, (bool), (override));
  MOCK_METHOD(void, OnNetworkType, (int, int), (override));
  MOCK_METHOD(void, OnNetworkValue, (int, bool), (override));
};

TEST(OsMonitorDummyTest, StartReportsTheVideoPathAndAnswersFalse) {
  for (bool option : {false, true}) {
    StrictMock<MockOsMonitorObserver> observer;
    OsMonitorDummy monitor(&observer);
    if (option)
      EXPECT_CALL(observer, OnVideoPauseA(false));
    EXPECT_CALL(observer, OnVideoPauseB(false));
    bool out = true;
    EXPECT_TRUE(monitor.Start(&out, option)) << option;
    EXPECT_FALSE(out) << option;
    monitor.Stop();
  }
}

} // namespace
} // namespace voip2
