#include "base/key_pressed.h"

#include <gtest/gtest.h>

#include "platform/user32/user32.h"

namespace webrtc {
namespace {

void Press(BYTE key) {
  keybd_event(key, 0, 0, 0);
  keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
}

TEST(KeyPressedTest, ReportsEachPressOnceForTheTypingKeys) {
  KeyPressed(); // forget presses of earlier tests
  struct Case {
    BYTE key;
    bool counts;
  };
  const Case cases[] = {
      {0x1F, false},                            // below the space bar
      {0x20, true},                             // space
      {'A', true},   {'0', true}, {0x8F, true}, // the last key probed
      {0x90, false},                            // num lock
      {0xA0, false},                            // left shift
  };
  for (const Case &c : cases) {
    Press(c.key);
    EXPECT_EQ(KeyPressed(), c.counts) << std::hex << "key 0x" << int(c.key);
    EXPECT_FALSE(KeyPressed()) << std::hex << "key 0x" << int(c.key) << " reported twice";
  }
}

TEST(KeyPressedTest, AKeyHeldDownIsNotANewPress) {
  KeyPressed();
  keybd_event('K', 0, 0, 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_FALSE(KeyPressed()) << "still down, not pressed again";
  EXPECT_NE(GetAsyncKeyState('K') & 0x8000, 0);
  keybd_event('K', 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(GetAsyncKeyState('K') & 0x8000, 0);
}

} // namespace
} // namespace webrtc
