/*
 * Pins the proxy's two static avatar helpers with plain numbers, without building an engine.
 */
#include "libvoip/voip2/voip2_proxy.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

TEST(Voip2ProxyTest, AvatarRadius) {
  // For negative radii, 101x60 gives 60 / 2 = 30, 61x61 is first rounded to 60 and also gives 30,
  // and a side of 1 rounds to 0.
  struct Case {
    int radius, width, height, expected;
  } cases[] = {
      {0, 101, 60, 0}, {12, 101, 60, 12}, {-1, 101, 60, 30}, {-5, 61, 61, 30}, {-1, 1, 100, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(Voip2Proxy::AvatarRadius(c.radius, c.width, c.height), c.expected)
        << c.radius << " on " << c.width << "x" << c.height;
}

TEST(Voip2ProxyTest, AvatarSoftBandIsCappedAtSoftness100) {
  EXPECT_DOUBLE_EQ(Voip2Proxy::AvatarSoftBand(0), 0.0018585859);
  EXPECT_DOUBLE_EQ(Voip2Proxy::AvatarSoftBand(100), 0.0018585859 + 0.014141414);
  EXPECT_DOUBLE_EQ(Voip2Proxy::AvatarSoftBand(5000), Voip2Proxy::AvatarSoftBand(100));
}

} // namespace
} // namespace voip2
