#include "libvoip/voip2/audio_effect_name.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

TEST(AudioEffectNameTest, NamesInAnyCaseGiveTheirEffect) {
  const struct {
    std::string name;
    int effect;
  } cases[] = {
      {"CHORUS", 1},
      {"echo", 2},
      {"Troll_Voice", 16},
      {"HALFWAVE_RECTIFIER", 7},
      {"wahwah", 13},
      {"OLD_PHONE", 14},
      {"DEESSER", 15},
      {"NONE", 0},
      {"", 0},
      {"ECHO ", 0},
      {"ECH", 0},
      {std::string("ECHO\0X", 6), 0},
      {"ROBOT", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(static_cast<int>(AudioEffectFromName(c.name)), c.effect) << '"' << c.name << '"';
}

} // namespace
} // namespace voip2
