// A call between two engines on the shipped video parts: each side captures the virtual
// test-pattern camera and sends VP8 through its media channel, the network carries the packets,
// each side's layout gets the other's decoded pictures in the camera's order, and the holders'
// final figures describe the path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "platform/video_source/video_device_list.h"
#include "testing/wait_until.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::Invoke;

constexpr char kCameraName[] = "Call Camera";
constexpr int kOneWayDelayMs = 20;

// The readable frame numbers, in the order shown.
std::vector<int> Readable(const std::vector<int> &numbers) {
  std::vector<int> readable;
  for (int number : numbers)
    if (number >= 0)
      readable.push_back(number);
  return readable;
}

class CallVideoTest : public ::testing::Test {
protected:
  CallVideoTest() {
    config::Config::Instance().ResetForTesting();
    // The camera offers only the send size, whatever capture size the machine's defaults ask.
    setenv(video_source::kVideoDevicesVariable,
           (std::string("pattern,id=call-cam,sizes=320x240@15,name=") + kCameraName).c_str(), 1);
  }
  ~CallVideoTest() override { unsetenv(video_source::kVideoDevicesVariable); }

  // Selects the virtual camera as the page would, and turns outgoing video on.
  void SendCamera(CallPeer &peer) {
    std::string camera;
    const unsigned cameras = peer.engine().GetDeviceCount(VideoCapturing);
    for (unsigned index = 0; index < cameras; ++index) {
      std::string name, id;
      if (peer.engine().GetDevice(VideoCapturing, index, &name, &id) && name == kCameraName)
        camera = id;
    }
    ASSERT_FALSE(camera.empty()) << peer.account() << " does not list the virtual camera";
    peer.engine().SetDevice(VideoCapturing, camera);
    peer.engine().EnableOutgoingVideo(true);
  }

  // a calls b, b accepts, both send their camera over a connected path.
  void StartCall(CallPeer &a, CallPeer &b) {
    for (CallPeer *peer : {&a, &b})
      ASSERT_NO_FATAL_FAILURE(SendCamera(*peer));
    ASSERT_NO_FATAL_FAILURE(net_.Ring(a, b));
    b.engine().CallAccept(a.account());
    net_.Settle();
    net_.Connect(a, b);
  }

  // Waits, bounded by the wall clock, until `viewer` was shown `count` readable pictures of
  // `sender`.
  static bool WaitForPictures(CallPeer &viewer, const CallPeer &sender, size_t count) {
    return talk_base::WaitUntil(
        [&] { return Readable(viewer.FrameNumbers(sender.account())).size() >= count; }, 20000);
  }

  // Both sides hang up; the final figures each side's video channel reported as it stopped.
  std::vector<voip::VideoChannelStats> HangUp(CallPeer &a, CallPeer &b) {
    std::mutex reports_lock;
    std::vector<voip::VideoChannelStats> reports;
    // On each engine's own "voip.w".
    EXPECT_CALL(net_.stat(), ReportVideoChannelStats(_, _))
        .WillRepeatedly(Invoke([&](int, const voip::VideoChannelStats &stats) {
          std::lock_guard<std::mutex> hold(reports_lock);
          reports.push_back(stats);
        }));
    for (CallPeer *peer : {&a, &b})
      peer->engine().CallStopAll();
    net_.Settle();
    ::testing::Mock::VerifyAndClearExpectations(&net_.stat());
    return reports;
  }

  static void ExpectInOrder(CallPeer &viewer, const CallPeer &sender) {
    const std::vector<int> shown = Readable(viewer.FrameNumbers(sender.account()));
    for (size_t i = 1; i < shown.size(); ++i)
      ASSERT_GT(shown[i], shown[i - 1]) << viewer.account() << " showed picture " << i << " of "
                                        << sender.account() << " out of order";
  }

  CallNetwork net_{kAccountNative};
};

// Both sides send their camera; the path takes kOneWayDelayMs each way and loses nothing.
TEST_F(CallVideoTest, EachSideShowsThePeersCameraInOrderAndReportsThePath) {
  CallPeer &a = net_.Add("1001", nullptr, PeerVideo::kShipped);
  CallPeer &b = net_.Add("1002", nullptr, PeerVideo::kShipped);
  net_.SetMediaDelay(kOneWayDelayMs);
  ASSERT_NO_FATAL_FAILURE(StartCall(a, b));

  // About two seconds of the camera's pictures.
  constexpr size_t kPictures = 30;
  const bool a_sees_b = WaitForPictures(a, b, kPictures);
  const bool b_sees_a = WaitForPictures(b, a, kPictures);
  EXPECT_TRUE(a.EndCodes(b.account()).empty() && b.EndCodes(a.account()).empty())
      << "the call ends only when it is hung up";
  const std::vector<voip::VideoChannelStats> reports = HangUp(a, b);
  EXPECT_TRUE(a_sees_b) << "1001 showed " << a.FrameNumbers(b.account()).size() << " pictures";
  EXPECT_TRUE(b_sees_a) << "1002 showed " << b.FrameNumbers(a.account()).size() << " pictures";
  ExpectInOrder(a, b);
  ExpectInOrder(b, a);

  // The holders' figures, read from the real modules: nothing lost, and the round trip of the
  // RTCP reports took at least the path's two ways.
  ASSERT_EQ(reports.size(), 2u);
  for (const voip::VideoChannelStats &stats : reports) {
    EXPECT_EQ(stats.receive.cumulative_lost, 0u);
    EXPECT_GE(stats.receive.rtt_ms, 2 * kOneWayDelayMs);
    EXPECT_LT(stats.receive.rtt_ms, 500);
    EXPECT_GT(stats.bitrates.sent_kbps, 0u);
    EXPECT_GT(stats.bitrates.received_kbps, 0u);
  }
}

// The media channel stops sending while its path is down and starts again when it returns: the
// peer's pictures stop, then resume in order with the camera's current pictures, not a backlog.
TEST_F(CallVideoTest, PicturesStopWhileThePathIsDownAndResumeInOrder) {
  CallPeer &a = net_.Add("1001", nullptr, PeerVideo::kShipped);
  CallPeer &b = net_.Add("1002", nullptr, PeerVideo::kShipped);
  ASSERT_NO_FATAL_FAILURE(StartCall(a, b));
  ASSERT_TRUE(WaitForPictures(b, a, 10));

  a.ReportDisconnected(b.account());
  net_.Settle();
  // What was on its way when the path went down has arrived: no picture for 300 ms.
  size_t shown_count = 0;
  auto quiet_since = std::chrono::steady_clock::now();
  talk_base::WaitUntil([&] {
    const size_t count = Readable(b.FrameNumbers(a.account())).size();
    const auto now = std::chrono::steady_clock::now();
    if (count != shown_count) {
      shown_count = count;
      quiet_since = now;
    }
    return now - quiet_since >= std::chrono::milliseconds(300);
  });
  const std::vector<int> before = Readable(b.FrameNumbers(a.account()));
  constexpr int kDownMs = 1000;
  // The down time passes, or ends at the first picture, which the check below reports.
  talk_base::WaitUntil([&] { return Readable(b.FrameNumbers(a.account())) != before; }, kDownMs);
  EXPECT_EQ(Readable(b.FrameNumbers(a.account())), before) << "pictures while the path was down";

  a.ReportConnected(b.account());
  net_.Settle();
  EXPECT_TRUE(WaitForPictures(b, a, before.size() + 10));
  HangUp(a, b);
  ExpectInOrder(b, a);
  const std::vector<int> shown = Readable(b.FrameNumbers(a.account()));
  ASSERT_GT(shown.size(), before.size());
  // The camera ran on at its 15 pictures a second.
  EXPECT_GT(shown[before.size()], before.back() + kDownMs * 10 / 1000)
      << "the first picture after the path returned was held while it was down";
}

} // namespace
} // namespace voip2
