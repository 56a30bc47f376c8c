#include "base/win32_window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace talk_base {
namespace {

constexpr UINT kPing = 0x0400; // WM_USER

// Records what reaches it and answers kPing.
class RecordingWindow : public Win32Window {
public:
  bool allow_close = true;
  std::vector<UINT> messages;
  int nc_destroyed = 0;

protected:
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT &result) override {
    messages.push_back(message);
    if (message == kPing) {
      result = static_cast<LRESULT>(wparam + 1);
      return true;
    }
    return Win32Window::OnMessage(message, wparam, lparam, result);
  }
  bool OnClose() override { return allow_close; }
  void OnNcDestroy() override { ++nc_destroyed; }
};

TEST(Win32WindowTest, MessagesReachTheObjectUntilTheWindowIsDestroyed) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(HWND_MESSAGE, "hidden \xC3\xA9", 0, 0, 0, 0, 0, 0));
  const HWND handle = window.handle();
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(window.Create(HWND_MESSAGE, "second", 0, 0, 0, 0, 0, 0)) << "one window each";
  EXPECT_EQ(window.messages, (std::vector<UINT>{WM_CREATE})) << "WM_NCCREATE comes before the "
                                                                "object is known";
  EXPECT_EQ(SendMessageW(handle, kPing, 41, 0), 42);

  window.Destroy();
  EXPECT_EQ(window.handle(), nullptr);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window.nc_destroyed, 1);
  EXPECT_EQ(window.messages.back(), WM_NCDESTROY);
  EXPECT_EQ(SendMessageW(handle, kPing, 1, 0), 0) << "no window any more";

  // The object may make a new window after the old one is gone.
  EXPECT_TRUE(window.Create(HWND_MESSAGE, "again", 0, 0, 0, 0, 0, 0));
}

TEST(Win32WindowTest, CloseIsAskedFirst) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(HWND_MESSAGE, "", 0, 0, 0, 0, 0, 0));
  window.allow_close = false;
  EXPECT_EQ(SendMessageW(window.handle(), WM_CLOSE, 0, 0), 0);
  EXPECT_NE(window.handle(), nullptr) << "refused close keeps the window";

  window.allow_close = true;
  SendMessageW(window.handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window.handle(), nullptr) << "allowed close destroys it";
  EXPECT_EQ(window.nc_destroyed, 1);
}

TEST(Win32WindowTest, DestroyingTheObjectDestroysItsWindow) {
  HWND handle;
  {
    RecordingWindow window;
    ASSERT_TRUE(window.Create(HWND_MESSAGE, "", 0, 0, 0, 0, 0, 0));
    handle = window.handle();
  }
  EXPECT_FALSE(IsWindow(handle));
}

} // namespace
} // namespace talk_base
