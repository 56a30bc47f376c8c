#include "libvoip/voip2/vie_wrap_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libvoip/voip2/mock_vie_interfaces.h"

namespace voip {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

class ViEWrapImplTest : public testing::Test {
protected:
  ViEInterfaces Interfaces() { return {&base_, &capture_, &rtp_, &codec_}; }

  NiceMock<webrtc::MockViEBase> base_;
  NiceMock<webrtc::MockViECapture> capture_;
  NiceMock<webrtc::MockViERTP_RTCP> rtp_;
  NiceMock<webrtc::MockViECodec> codec_;
};

TEST_F(ViEWrapImplTest, AnswersFollowTheVideoEngine) {
  ViEWrapImpl wrap(Interfaces());
  EXPECT_CALL(base_, Init(nullptr)).WillOnce(Return(0)).WillOnce(Return(-1));
  EXPECT_TRUE(wrap.Init(nullptr));
  EXPECT_FALSE(wrap.Init(nullptr));

  EXPECT_CALL(base_, CreateChannel(_, _)).WillOnce(Return(7)).WillOnce(Return(-1));
  EXPECT_EQ(7, wrap.CreateVideoChannel(nullptr, nullptr));
  EXPECT_EQ(-1, wrap.CreateVideoChannel(nullptr, nullptr)) << "a refused channel has no id";

  EXPECT_CALL(base_, ConnectAudioChannel(7, 2)).WillOnce(Return(0));
  EXPECT_TRUE(wrap.ConnectAudioChannel(7, 2));
  EXPECT_CALL(base_, StartSend(7));
  wrap.SetVideoSend(7, true);
  EXPECT_CALL(codec_, SetSendCodec(_, 30u)).WillOnce(Return(-1));
  EXPECT_EQ(-1, wrap.SetSendCodec(webrtc::VideoCodec(), 30));
  EXPECT_CALL(capture_, SetRecordingCallback(nullptr)).WillOnce(Return(0));
  EXPECT_EQ(0, wrap.SetRecordingCallback(nullptr));
}

TEST_F(ViEWrapImplTest, DestructorReleasesEveryInterface) {
  EXPECT_CALL(base_, Release());
  EXPECT_CALL(capture_, Release());
  EXPECT_CALL(rtp_, Release());
  EXPECT_CALL(codec_, Release());
  ViEWrapImpl wrap(Interfaces());
}

} // namespace
} // namespace voip
