/*
 * Runs cpuid and reads XCR0 through xgetbv, behind one shared stateless object that callers reach
 * only as a CpuidSource.
 */
#include "video/h264/dsp/cpuid_source.h"

#include <cpuid.h>

void QueryCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf) {
  __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
}

namespace {

class HardwareCpuid : public CpuidSource {
public:
  CpuidRegisters Query(uint32_t leaf, uint32_t subleaf) const override {
    uint32_t regs[4];
    QueryCpuid(regs, leaf, subleaf);
    return {regs[0], regs[1], regs[2], regs[3]};
  }

  uint64_t ReadXcr0() const override {
    uint32_t low = 0;
    uint32_t high = 0;
    // xgetbv by its encoding, so that no translation unit needs -mxsave.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    // xgetbv splits its result over EDX:EAX; high is widened before the shift, since shifting a
    // 32-bit value by 32 is undefined.
    return (static_cast<uint64_t>(high) << 32) | low;
  }
};

} // namespace

const CpuidSource &HardwareCpuidSource() {
  static const HardwareCpuid hardware;
  return hardware;
}
