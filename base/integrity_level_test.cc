#include "base/integrity_level.h"

#include <unistd.h>

#include <gtest/gtest.h>

TEST(IntegrityLevelTest, RootCountsAsHighEveryoneElseAsMedium) {
  int level = 0;
  ASSERT_TRUE(GetProcessIntegrityLevel(&level));
  EXPECT_EQ(level, geteuid() == 0 ? kHighIntegrityLevel : kMediumIntegrityLevel);
}
