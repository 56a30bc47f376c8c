// Where processor identification reads from: the cpuid instruction and xgetbv, or a test's
// table of leaves. Stateless; any thread.
#pragma once

#include <cstdint>

struct CpuidRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
};

class CpuidSource {
public:
  virtual ~CpuidSource() = default;
  virtual CpuidRegisters Query(uint32_t leaf, uint32_t subleaf) const = 0;
  // Extended control register 0; only read when the processor reports OSXSAVE.
  virtual uint64_t ReadXcr0() const = 0;
};

// Runs cpuid once: regs receives EAX, EBX, ECX and EDX.
void QueryCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf);

// The processor this program runs on.
const CpuidSource &HardwareCpuidSource();
