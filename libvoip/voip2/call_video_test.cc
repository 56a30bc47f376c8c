// A call between two engines on the shipped video parts: each side captures the virtual
// test-pattern camera and sends VP8 through its media channel, the network carries the packets,
// and each side's layout gets the other's decoded pictures in the camera's order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "platform/video_source/video_device_list.h"

namespace voip2 {
namespace {

constexpr char kCameraName[] = "Call Camera";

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
    // Only the send size: the camera manager asks for the machine's default capture size.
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

  // Waits, bounded by the wall clock, until `viewer` was shown `count` readable pictures of
  // `sender`.
  static bool WaitForPictures(CallPeer &viewer, const CallPeer &sender, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Readable(viewer.FrameNumbers(sender.account())).size() < count) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  CallNetwork net_{kAccountNative};
};

TEST_F(CallVideoTest, EachSideShowsThePeersCameraPicturesInOrder) {
  CallPeer &a = net_.Add("1001", nullptr, PeerVideo::kShipped);
  CallPeer &b = net_.Add("1002", nullptr, PeerVideo::kShipped);
  for (CallPeer *peer : {&a, &b})
    ASSERT_NO_FATAL_FAILURE(SendCamera(*peer));
  ASSERT_NO_FATAL_FAILURE(net_.Ring(a, b));
  b.engine().CallAccept(a.account());
  net_.Settle();
  net_.Connect(a, b);

  // About two seconds of the camera's pictures.
  constexpr size_t kPictures = 30;
  const bool a_sees_b = WaitForPictures(a, b, kPictures);
  const bool b_sees_a = WaitForPictures(b, a, kPictures);
  EXPECT_TRUE(a.EndCodes(b.account()).empty() && b.EndCodes(a.account()).empty())
      << "the call ends only when it is hung up";
  for (CallPeer *peer : {&a, &b})
    peer->engine().CallStopAll();
  net_.Settle();
  EXPECT_TRUE(a_sees_b) << "pictures 1002 sent that 1001 showed: "
                        << a.FrameNumbers(b.account()).size();
  EXPECT_TRUE(b_sees_a) << "pictures 1001 sent that 1002 showed: "
                        << b.FrameNumbers(a.account()).size();

  for (CallPeer *viewer : {&a, &b}) {
    CallPeer &sender = viewer == &a ? b : a;
    const std::vector<int> shown = Readable(viewer->FrameNumbers(sender.account()));
    for (size_t i = 1; i < shown.size(); ++i)
      ASSERT_GT(shown[i], shown[i - 1]) << viewer->account() << " showed picture " << i
                                        << " of " << sender.account() << " out of order";
  }
}

} // namespace
} // namespace voip2
