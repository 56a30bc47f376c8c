// The page's compositor: shows the finished pictures of the instances' surfaces on the main
// thread (saved as PNG files when asked) and completes a swap or flush only after its picture
// was shown, at most one picture per surface and display refresh (60 Hz), as a browser paces
// its plugins. Any thread.
#ifndef PLATFORM_PEPPER_BROWSER_FRAME_PRESENTER_H_
#define PLATFORM_PEPPER_BROWSER_FRAME_PRESENTER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pepper/c_types.h"
#include "platform/pepper_browser/host_message_loop.h"

namespace pepper_browser {

// A picture, top row first, RGBA with straight alpha.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// What a surface shares with the compositor: whose it is and whether a picture of it is on its
// way to the page.
struct PresentedSurface {
  PP_Instance instance = 0;
  std::atomic<bool> presenting{false};
  // The display refresh (steady clock, ms) from which the next picture may be shown.
  std::atomic<int64_t> next_refresh_ms{0};
};

class FramePresenter {
public:
  static constexpr int64_t kRefreshMs = 1000 / 60;

  FramePresenter(std::shared_ptr<HostMessageLoop> main_loop, std::string frames_dir);

  // With a callback: PP_OK_COMPLETIONPENDING, the picture is shown on the main thread and the
  // callback then runs on the calling thread's loop (the main one when it has none);
  // PP_ERROR_INPROGRESS while the surface's previous picture is still on its way. Without a
  // callback the picture is shown before the call returns PP_OK.
  int32_t Present(const std::shared_ptr<PresentedSurface> &surface, Picture picture,
                  const PP_CompletionCallback &done);

  // Pictures of the instance shown so far.
  int Presented(PP_Instance instance);
  // The last picture of the instance shown (empty before the first).
  Picture Last(PP_Instance instance);
  // A surface of the instance was handed contents of another size than its own, which the page
  // drops.
  void CountRefused(PP_Instance instance);
  int Refused(PP_Instance instance);

private:
  struct Delivery;
  static void RunDelivery(void *delivery, int32_t result);
  void Show(PP_Instance instance, Picture picture);

  std::shared_ptr<HostMessageLoop> main_loop_;
  const std::string frames_dir_;
  std::mutex lock_;
  std::map<PP_Instance, int> presented_;
  std::map<PP_Instance, Picture> last_;
  std::map<PP_Instance, int> refused_;
};

} // namespace pepper_browser

#endif // PLATFORM_PEPPER_BROWSER_FRAME_PRESENTER_H_
