/*
 * Checks the random helpers by their properties, since the output itself cannot be predicted:
 * length, alphabet, difference between draws and a filled tail. The last test builds its own
 * generator, the others use the shared one.
 */
#include "base/random.h"

#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "base/secure_random_generator.h"

namespace talk_base {
namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

TEST(RandomTest, StringsUseTheirAlphabet) {
  const std::string text = CreateRandomString(8);
  ASSERT_EQ(text.size(), 8u);
  EXPECT_EQ(text.find_first_not_of(kBase64Alphabet), std::string::npos) << text;

  // The old content must go: a call that appended without clearing would leave 205 characters.
  std::string digits = "stale";
  ASSERT_TRUE(CreateRandomString(200, "0123456789", &digits));
  ASSERT_EQ(digits.size(), 200u);
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;

  EXPECT_TRUE(CreateRandomString(0).empty());
  EXPECT_FALSE(CreateRandomString(4, "", &digits)) << "empty alphabet";
  EXPECT_TRUE(digits.empty());
}

TEST(RandomTest, DrawsDifferFromEachOther) {
  // Equal 256-bit draws would mean the source is not random at all.
  std::vector<unsigned char> first(32), second(32);
  ASSERT_TRUE(CreateRandomData(first.data(), first.size()));
  ASSERT_TRUE(CreateRandomData(second.data(), second.size()));
  EXPECT_NE(first, second);

  std::set<uint32_t> ids;
  for (int i = 0; i < 16; ++i) {
    ids.insert(CreateRandomId());
  }
  // Leaves room for one chance repeat among the 16 ids: 15 distinct values still pass.
  EXPECT_GT(ids.size(), 14u);
}

TEST(RandomTest, GeneratorFillsLargeBuffersCompletely) {
  // getrandom hands out at most 32 MiB per call; larger requests take several.
  SecureRandomGenerator generator;
  ASSERT_TRUE(generator.Init(nullptr, 0));
  // 40 << 20 bytes are 40 MiB, more than one call delivers, so Generate has to loop and advance
  // its pointer.
  std::vector<unsigned char> buffer(40 << 20, 0);
  ASSERT_TRUE(generator.Generate(buffer.data(), buffer.size()));
  const auto zeros_at_end =
      std::find_if(buffer.rbegin(), buffer.rend(), [](unsigned char byte) { return byte != 0; }) -
      buffer.rbegin();
  EXPECT_LT(zeros_at_end, 16) << "the tail was never filled";
}

} // namespace
} // namespace talk_base
