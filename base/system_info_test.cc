#include "base/system_info.h"

#include <gtest/gtest.h>

#include <string>

namespace voip {
namespace {

TEST(SystemInfoTest, DescribesTheMachineFromItsNumbersAndNames) {
  struct Case {
    const char *computer;
    std::string user;
    const char *expected;
  } cases[] = {
      {"HOST", "user1", "988664640458HOSTuser1"},
      {"", "", "988664640458"},
      {"FOURTEEN-CHARS", "", "988664640458FOURTEEN-CHARS"},
      // A 15-character name does not fit and is left out.
      {"FIFTEEN-CHARS-X", "u", "988664640458u"},
      {"HOST", std::string(256, 'u'), "988664640458HOST"},
  };
  for (const Case &c : cases) {
    SystemInfo::MachineFacts facts;
    facts.oem_id = 9;
    facts.processor_count = 8;
    facts.processor_type = 8664;
    facts.processor_level = 6;
    facts.processor_revision = 40458;
    facts.computer_name = c.computer;
    facts.user_name = c.user;
    EXPECT_EQ(c.expected, SystemInfo::DescribeMachine(facts)) << c.computer;
  }
}

TEST(SystemInfoTest, MachineDescriptionIsStableAndStartsWithTheProcessorCount) {
  const std::string description = SystemInfo::GetMachineDescription();
  EXPECT_EQ(description, SystemInfo::GetMachineDescription());
  SystemInfo::MachineFacts facts = SystemInfo::ReadMachineFacts();
  EXPECT_EQ(SystemInfo::GetNumberOfProcessors(), facts.processor_count);
  EXPECT_EQ(0u,
            description.find(std::to_string(facts.oem_id) + std::to_string(facts.processor_count)));
  EXPECT_EQ(SystemInfo::DescribeMachine(facts), description);
}

TEST(SystemInfoTest, DecodesProcessorFeaturesFromLeafOne) {
  const uint32_t sse2 = 1u << 26, sse3 = 1u, sse41 = 1u << 19, sse42 = 1u << 20;
  // Family 6, model 0x1C (28): the first Atom; family 6 model 0x9E: a later core.
  const uint32_t atom = 0x000106C2, core = 0x000906EA, other_family = 0x00000FC2;
  struct Case {
    int index;
    uint32_t eax, ecx, edx;
    bool expected;
  } cases[] = {
      {0, core, 0, sse2, true},     {0, core, sse3 | sse41, 0, false},
      {1, core, sse3, 0, true},     {1, core, 0, sse2, false},
      {2, core, sse41, 0, true},    {2, core, sse42, 0, true},
      {2, core, sse3, sse2, false}, {3, atom, 0, 0, true},
      {3, core, 0, 0, false},       {3, other_family, 0, 0, false},
      {4, core, ~0u, ~0u, false},   {-1, core, ~0u, ~0u, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, SystemInfo::CpuFeatureFromLeaf1(c.index, c.eax, c.ecx, c.edx))
        << "index " << c.index << " eax " << std::hex << c.eax;
  }
  EXPECT_FALSE(SystemInfo::CpuHasFeature(4));
#if defined(__x86_64__)
  EXPECT_TRUE(SystemInfo::CpuHasFeature(SystemInfo::kSse2));
#endif
}

TEST(SystemInfoTest, ReadsTheSystemVersionIntoAnyOfItsOutputs) {
  struct Case {
    const char *release;
    bool ok;
    int major, minor, build;
  } cases[] = {
      {"6.1.0-18-amd64", true, 6, 1, 0},
      {"5.15.153.1-microsoft-standard-WSL2", true, 5, 15, 153},
      {"4.19", true, 4, 19, 0},
      {"6", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"x.y.z", false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    int major = -1, minor = -1, build = -1;
    EXPECT_EQ(c.ok, SystemInfo::ParseOsRelease(c.release, &major, &minor, &build)) << c.release;
    if (c.ok) {
      EXPECT_EQ(c.major, major) << c.release;
      EXPECT_EQ(c.minor, minor) << c.release;
      EXPECT_EQ(c.build, build) << c.release;
    }
  }
  EXPECT_TRUE(SystemInfo::GetOsVersion(nullptr, nullptr, nullptr));
  int major = 0;
  EXPECT_TRUE(SystemInfo::GetOsVersion(&major, nullptr, nullptr));
  EXPECT_GE(major, 2);
}

TEST(SystemInfoTest, AnswersDeviceTypeProcessorCountAndClock) {
  EXPECT_EQ("PC", SystemInfo::GetDeviceType());
  EXPECT_GE(SystemInfo::GetNumberOfProcessors(), 1u);
  EXPECT_EQ(SystemInfo::GetNumberOfProcessors(), SystemInfo::GetNumberOfProcessors());
  // Virtual machines may hide the clock: 0 is allowed, but a known value stays.
  const uint32_t mhz = SystemInfo::GetCpuMhz();
  if (mhz != 0) {
    EXPECT_EQ(mhz, SystemInfo::GetCpuMhz());
  }
}

} // namespace
} // namespace voip
