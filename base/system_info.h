// Facts about the machine: an identifying description, the device type, the system version,
// processor features, clock and count. Any thread; the two cached numbers are atomics.
#ifndef BASE_SYSTEM_INFO_H_
#define BASE_SYSTEM_INFO_H_

#include <cstdint>
#include <string>

namespace voip {

class SystemInfo {
public:
  // What the machine description is made of. Names that are missing are left empty.
  struct MachineFacts {
    uint32_t oem_id = 0;
    uint32_t processor_count = 0;
    uint32_t processor_type = 0;
    uint16_t processor_level = 0;
    uint16_t processor_revision = 0;
    std::string computer_name;
    std::string user_name;
  };

  // Processor features of the identification instruction's leaf 1.
  enum CpuFeature { kSse2 = 0, kSse3 = 1, kSse41OrSse42 = 2, kFirstGenerationAtom = 3 };

  // The numbers and names of this machine, joined without separators; hashed by the call
  // statistics into a machine identifier, so it must stay the same from run to run.
  static std::string GetMachineDescription();
  static std::string DescribeMachine(const MachineFacts &facts);
  static MachineFacts ReadMachineFacts();

  static std::string GetDeviceType() { return "PC"; }

  // The running kernel's version (major.minor.patch of its release). Each output may be null.
  static bool GetOsVersion(int *major, int *minor, int *build);
  // Parses a kernel release text such as "6.1.0-18-amd64"; false without at least major.minor.
  static bool ParseOsRelease(const std::string &release, int *major, int *minor, int *build);

  // False for unknown indexes and on processors without the identification instruction.
  static bool CpuHasFeature(int index);
  static bool CpuFeatureFromLeaf1(int index, uint32_t eax, uint32_t ecx, uint32_t edx);

  // The processor clock in MHz, 0 when unknown; a known value is kept for the process.
  static uint32_t GetCpuMhz();
  // The online logical processors, 0 when unknown; kept after the first call.
  static uint32_t GetNumberOfProcessors();
};

} // namespace voip

#endif // BASE_SYSTEM_INFO_H_
