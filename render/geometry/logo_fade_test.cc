#include "render/geometry/logo_fade.h"

#include <gtest/gtest.h>

#include "testing/fake_clock.h"

namespace webrtc {
namespace {

TEST(LogoFadeTest, FadesInAndOut) {
  talk_base::ScopedFakeClock clock;
  LogoFade fade;
  EXPECT_FALSE(fade.Update(false));
  EXPECT_FALSE(fade.Update(true)) << "the call that starts a fade draws nothing";
  EXPECT_EQ(fade.AlphaPercent(), 0u);
  clock.AdvanceTimeMillis(75);
  EXPECT_TRUE(fade.Update(true));
  EXPECT_EQ(fade.AlphaPercent(), 50u);
  clock.AdvanceTimeMillis(75);
  EXPECT_EQ(fade.AlphaPercent(), 100u);
  EXPECT_FALSE(fade.IsFading());
  EXPECT_TRUE(fade.Update(true));

  EXPECT_FALSE(fade.Update(false));
  clock.AdvanceTimeMillis(30);
  EXPECT_TRUE(fade.Update(false)) << "drawn while fading out";
  EXPECT_EQ(fade.AlphaPercent(), 80u);
  clock.AdvanceTimeMillis(120);
  EXPECT_EQ(fade.AlphaPercent(), 0u);
  EXPECT_FALSE(fade.Update(false));
}

TEST(LogoFadeTest, ToggleDuringAFadeReversesFromTheReachedAlpha) {
  struct Case {
    int64_t start;
    int32_t toggle_at;
  } cases[] = {{talk_base::FakeClock::kDefaultStartMillis, 75},
               {talk_base::FakeClock::kDefaultStartMillis, 30},
               {0xFFFFFFFFll - 40, 75}};
  for (const Case &c : cases) {
    talk_base::ScopedFakeClock clock(c.start);
    LogoFade fade;
    fade.Update(true);
    clock.AdvanceTimeMillis(c.toggle_at);
    const uint32_t reached = fade.AlphaPercent();
    EXPECT_TRUE(fade.Update(false)) << "a reversal keeps drawing";
    EXPECT_EQ(fade.AlphaPercent(), reached) << c.toggle_at;
    clock.AdvanceTimeMillis(15);
    EXPECT_EQ(fade.AlphaPercent(), reached - 10) << c.toggle_at;
    clock.AdvanceTimeMillis(LogoFade::kFadeMs);
    EXPECT_EQ(fade.AlphaPercent(), 0u) << c.toggle_at;
    EXPECT_FALSE(fade.IsFading());
  }
}

TEST(LogoFadeTest, ResetDropsLogoAndFade) {
  talk_base::ScopedFakeClock clock;
  LogoFade fade;
  fade.Update(true);
  fade.Reset();
  EXPECT_FALSE(fade.IsShown());
  EXPECT_FALSE(fade.IsFading());
  EXPECT_EQ(fade.AlphaPercent(), 100u);
}

} // namespace
} // namespace webrtc
