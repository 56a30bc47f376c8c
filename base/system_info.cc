#include "base/system_info.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace voip {

namespace {

// The architecture codes and processor types that the description has always carried.
#if defined(__x86_64__)
constexpr uint32_t kOemId = 9;
constexpr uint32_t kProcessorType = 8664;
#elif defined(__i386__)
constexpr uint32_t kOemId = 0;
constexpr uint32_t kProcessorType = 586;
#elif defined(__aarch64__)
constexpr uint32_t kOemId = 12;
constexpr uint32_t kProcessorType = 0;
#else
constexpr uint32_t kOemId = 0;
constexpr uint32_t kProcessorType = 0;
#endif

// Names of at most this many characters fit the description.
constexpr size_t kMaxComputerName = 14;
constexpr size_t kMaxUserName = 255;

std::atomic<uint32_t> cached_cpu_mhz{0};
std::atomic<uint32_t> cached_processor_count{0};

bool ReadLeaf1(uint32_t *eax, uint32_t *ecx, uint32_t *edx) {
#if defined(__x86_64__) || defined(__i386__)
  uint32_t ebx = 0;
  return __get_cpuid(1, eax, &ebx, ecx, edx) != 0;
#else
  (void)eax;
  (void)ecx;
  (void)edx;
  return false;
#endif
}

uint32_t Family(uint32_t eax) { return ((eax >> 8) & 0xF) + ((eax >> 20) & 0xFF); }

uint32_t Model(uint32_t eax) { return (((eax >> 16) & 0xF) << 4) + ((eax >> 4) & 0xF); }

std::string ComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0)
    return std::string();
  std::string host(name);
  // The short name, as the machine calls itself on the local network.
  return host.substr(0, host.find('.'));
}

std::string UserName() {
  std::vector<char> buffer(16 * 1024);
  passwd entry;
  passwd *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_name == nullptr)
    return std::string();
  return found->pw_name;
}

// The nominal clock from the frequency driver (kHz), else the first "cpu MHz" line.
uint32_t ReadCpuMhz() {
  std::ifstream max_frequency("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  unsigned long khz = 0;
  if (max_frequency >> khz && khz >= 1000)
    return static_cast<uint32_t>(khz / 1000);
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    double mhz = 0;
    if (line.compare(0, 7, "cpu MHz") == 0 && std::sscanf(line.c_str(), "cpu MHz : %lf", &mhz) == 1)
      return mhz >= 1 ? static_cast<uint32_t>(mhz + 0.5) : 0;
  }
  return 0;
}

} // namespace

std::string SystemInfo::DescribeMachine(const MachineFacts &facts) {
  std::string text = std::to_string(facts.oem_id) + std::to_string(facts.processor_count) +
                     std::to_string(facts.processor_type) + std::to_string(facts.processor_level) +
                     std::to_string(facts.processor_revision);
  if (facts.computer_name.size() <= kMaxComputerName)
    text += facts.computer_name;
  if (facts.user_name.size() <= kMaxUserName)
    text += facts.user_name;
  return text;
}

SystemInfo::MachineFacts SystemInfo::ReadMachineFacts() {
  MachineFacts facts;
  facts.oem_id = kOemId;
  facts.processor_count = GetNumberOfProcessors();
  facts.processor_type = kProcessorType;
  uint32_t eax = 0, ecx = 0, edx = 0;
  if (ReadLeaf1(&eax, &ecx, &edx)) {
    facts.processor_level = static_cast<uint16_t>(Family(eax));
    facts.processor_revision = static_cast<uint16_t>((Model(eax) << 8) | (eax & 0xF));
  }
  facts.computer_name = ComputerName();
  facts.user_name = UserName();
  return facts;
}

std::string SystemInfo::GetMachineDescription() { return DescribeMachine(ReadMachineFacts()); }

bool SystemInfo::ParseOsRelease(const std::string &release, int *major, int *minor, int *build) {
  int parts[3] = {0, 0, 0};
  int read = std::sscanf(release.c_str(), "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
  if (read < 2 || parts[0] < 0 || parts[1] < 0 || parts[2] < 0)
    return false;
  if (major != nullptr)
    *major = parts[0];
  if (minor != nullptr)
    *minor = parts[1];
  if (build != nullptr)
    *build = read == 3 ? parts[2] : 0;
  return true;
}

bool SystemInfo::GetOsVersion(int *major, int *minor, int *build) {
  utsname name;
  return uname(&name) == 0 && ParseOsRelease(name.release, major, minor, build);
}

bool SystemInfo::CpuFeatureFromLeaf1(int index, uint32_t eax, uint32_t ecx, uint32_t edx) {
  switch (index) {
  case kSse2:
    return (edx & (1u << 26)) != 0;
  case kSse3:
    return (ecx & 1u) != 0;
  case kSse41OrSse42:
    return (ecx & ((1u << 19) | (1u << 20))) != 0;
  case kFirstGenerationAtom:
    return Family(eax) == 6 && Model(eax) == 28;
  default:
    return false;
  }
}

bool SystemInfo::CpuHasFeature(int index) {
  uint32_t eax = 0, ecx = 0, edx = 0;
  return ReadLeaf1(&eax, &ecx, &edx) && CpuFeatureFromLeaf1(index, eax, ecx, edx);
}

uint32_t SystemInfo::GetCpuMhz() {
  uint32_t mhz = cached_cpu_mhz.load(std::memory_order_relaxed);
  if (mhz == 0) {
    mhz = ReadCpuMhz();
    cached_cpu_mhz.store(mhz, std::memory_order_relaxed);
  }
  return mhz;
}

uint32_t SystemInfo::GetNumberOfProcessors() {
  uint32_t count = cached_processor_count.load(std::memory_order_relaxed);
  if (count == 0) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    count = online > 0 ? static_cast<uint32_t>(online) : 0;
    cached_processor_count.store(count, std::memory_order_relaxed);
  }
  return count;
}

} // namespace voip
