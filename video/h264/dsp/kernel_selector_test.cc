// The kernel level that processor identification and the selection steps arrive at, for a table
// of processors described by their cpuid leaves.
#include "video/h264/dsp/kernel_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "video/h264/dsp/processor_info.h"

namespace {

// A processor described by its vendor, family/model and feature bits.
struct Processor {
  const char *vendor = "GenuineIntel";
  uint32_t family = 6, model = 0, extended_model = 0, extended_family = 0;
  uint32_t leaf1_ecx = 0;
  uint32_t leaf1_edx = (1u << 23) | (1u << 25) | (1u << 26); // MMX, SSE, SSE2
  uint32_t leaf7_ebx = 0;
  uint32_t cores = 1;
  uint64_t xcr0 = 0;
};

constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kSse41 = 1u << 19, kSse42 = 1u << 20,
                   kMovbe = 1u << 22, kOsxsave = 1u << 27, kAvx = 1u << 28, kFma = 1u << 12;
// Leaf 7 EBX bits: AVX2 is bit 5, BMI1 bit 3 and BMI2 bit 8.
constexpr uint32_t kAvx2Bmi = (1u << 5) | (1u << 3) | (1u << 8);

// Answers cpuid from a map of leaves filled once from a Processor, and counts the queries so that
// tests can tell a cached answer from a computed one.
class FakeCpuid : public CpuidSource {
public:
  explicit FakeCpuid(const Processor &p) : xcr0_(p.xcr0) {
    CpuidRegisters leaf0{7, 0, 0, 0};
    // Cpuid returns the vendor string in the order EBX, EDX, ECX: "Genu", "ineI", "ntel".
    std::memcpy(&leaf0.ebx, p.vendor, 4);
    std::memcpy(&leaf0.edx, p.vendor + 4, 4);
    std::memcpy(&leaf0.ecx, p.vendor + 8, 4);
    leaves_[0] = leaf0;
    // The leaf 1 signature with stepping 0: family 6 and model 0x55 give 0x50650, the low model
    // digit in bits 4..7 and the high one in bits 16..19.
    const uint32_t eax =
        (p.extended_family << 20) | (p.extended_model << 16) | (p.family << 8) | (p.model << 4);
    leaves_[1] = {eax, 0, p.leaf1_ecx, p.leaf1_edx};
    // Bits 26..31 hold the number of cores less one, so four cores are stored as 3; cores must be
    // at least 1.
    leaves_[4] = {(p.cores - 1) << 26, 0, 0, 0};
    leaves_[7] = {0, p.leaf7_ebx, 0, 0};
    leaves_[0x80000000u] = {0x80000001u, 0, 0, 0};
    leaves_[0x80000001u] = {0, 0, 0, 1u << 29};
  }
  // The subleaf is ignored, and a leaf that is not in the map reads as four zero registers.
  CpuidRegisters Query(uint32_t leaf, uint32_t) const override {
    ++queries_;
    const auto found = leaves_.find(leaf);
    return found == leaves_.end() ? CpuidRegisters{} : found->second;
  }
  // Not counted in queries_, which covers cpuid leaves only.
  uint64_t ReadXcr0() const override { return xcr0_; }
  int queries() const { return queries_; }

private:
  std::map<uint32_t, CpuidRegisters> leaves_;
  uint64_t xcr0_;
  // Mutable because Query is const in the interface yet has to count.
  mutable int queries_ = 0;
};

// A selection state of the test's own, starting as the process-wide one does at load.
struct TestSelectionState {
  std::atomic<int32_t> level{0};
  // 7 is the word of a processor with nothing above SSE2, matching level 0.
  std::atomic<uint64_t> enabled{7};
  std::atomic<uint64_t> cached{0};
  std::atomic<int32_t> valid{0};
  // The result refers to the atomics of this object, so the object must outlive any selector built
  // from it.
  KernelSelectionState Refs() { return {level, enabled, cached, valid}; }
};

// Splits the model as cpuid does: 60 is 0x3C, which gives model 0xC and extended model 3.
Processor Intel(uint32_t model, uint32_t ecx) {
  Processor p;
  p.model = model & 0xF;
  p.extended_model = model >> 4;
  p.leaf1_ecx = ecx;
  return p;
}

// Family 0xF with extended family 8 makes the displayed family 0x17, so none of the family 6 cases
// apply.
Processor Other(uint32_t ecx) {
  Processor p = Intel(0x71, ecx);
  p.vendor = "AuthenticAMD";
  p.family = 0xF;
  p.extended_family = 8;
  return p;
}

TEST(KernelSelectorTest, DecoderSelectionByProcessor) {
  struct Case {
    const char *name;
    Processor processor;
    int32_t type;
    int32_t level;
    uint64_t enabled;
    int32_t by_type_status;
    int32_t auto_status;
  };
  // The two processors differ only in their core count, which is what separates type 34 from type
  // 33.
  Processor conroe_quad = Intel(15, kSse3 | kSsse3);
  conroe_quad.cores = 4;
  Processor conroe_dual = Intel(15, kSse3 | kSsse3);
  conroe_dual.cores = 2;
  Processor haswell = Intel(60, kSse3 | kSsse3 | kSse41 | kSse42 | kAvx | kOsxsave | kFma);
  haswell.leaf7_ebx = kAvx2Bmi;
  // XCR0 bits 1 and 2: the system saves both XMM and YMM state.
  haswell.xcr0 = 6;
  Processor pentium4 = Intel(2, kSse3);
  pentium4.family = 15;
  Processor avx2_other = Other(kSse3 | kSsse3 | kSse41 | kSse42 | kMovbe | kAvx | kOsxsave | kFma);
  avx2_other.leaf7_ebx = kAvx2Bmi;
  avx2_other.xcr0 = 6;
  // Level and enabled word are those left after both steps, with the type capped at 69. The AVX2
  // processor of type 74 therefore ends at level 4 with 0xDF. The last two numbers are the
  // statuses of the type step and of the automatic step, which differ for another vendor.
  const Case cases[] = {
      {"family 6 model 15, two cores", conroe_dual, 33, 2, 0x1F, 0, 0},
      {"family 6 model 15, four cores", conroe_quad, 34, 2, 0x1F, 0, 0},
      {"family 6 model 23", Intel(23, kSse3 | kSsse3 | kSse41), 35, 4, 0x5F, 0, 0},
      {"family 6 model 26", Intel(26, kSse3 | kSsse3 | kSse41 | kSse42), 37, 4, 0xDF, 0, 0},
      {"family 6 model 26 with AVX", Intel(26, kSse3 | kSsse3 | kSse41 | kSse42 | kAvx), 70, 4,
       0xDF, 0, 0},
      {"family 6 model 28 with MOVBE", Intel(28, kSse3 | kSsse3 | kMovbe), 36, 3, 0x3F, 0, 0},
      {"family 6 model 28 without MOVBE", Intel(28, kSse3 | kSsse3), 67, 2, 0x1F, 0, 0},
      {"family 6 model 60 with AVX2", haswell, 74, 4, 0xDF, 0, 0},
      {"family 15", pentium4, 66, 1, 0xF, 0, 0},
      {"another vendor with AVX2", avx2_other, 70, 4, 0xDF, 0, 20},
      {"SSE4.2", Intel(0x55, kSse3 | kSsse3 | kSse41 | kSse42), 69, 4, 0xDF, 0, 0},
      {"SSE4.1", Intel(0x55, kSse3 | kSsse3 | kSse41), 68, 4, 0x5F, 0, 0},
      {"SSSE3", Intel(0x55, kSse3 | kSsse3), 67, 2, 0x1F, 0, 0},
      {"SSE3", Intel(0x55, kSse3), 66, 1, 0xF, 0, 0},
      {"SSE2 only", Intel(0x55, 0), 65, 0, 0x7, 36, 36},
      {"SSE2 only, another vendor", Other(0), 65, 0, 0x7, 36, 20},
  };
  for (const Case &c : cases) {
    const FakeCpuid cpu(c.processor);
    TestSelectionState state;
    KernelSelector selector(cpu, state.Refs());
    const int32_t type = IdentifyProcessorType(cpu);
    EXPECT_EQ(type, c.type) << c.name;
    // Applies the same cap as SelectCpuKernels; without it type 74 would select level 6.
    EXPECT_EQ(selector.SelectByType(std::min(type, 69)), c.by_type_status) << c.name;
    const int queries_before_auto = cpu.queries();
    EXPECT_EQ(selector.SelectAuto(), c.auto_status) << c.name;
    EXPECT_EQ(state.level.load(), c.level) << c.name;
    EXPECT_EQ(state.enabled.load(), c.enabled) << c.name;
    // The type step filled the cache: the automatic step asks only for the vendor.
    EXPECT_EQ(cpu.queries() - queries_before_auto, 1) << c.name;

    // A fresh state, so that the decoder's own entry point starts with an empty cache. The second
    // run starts with a full one and must arrive at the same level and word.
    TestSelectionState again;
    KernelSelector decoder_selector(cpu, again.Refs());
    decoder_selector.SelectCpuKernels();
    decoder_selector.SelectCpuKernels();
    EXPECT_EQ(again.level.load(), c.level) << c.name;
    EXPECT_EQ(again.enabled.load(), c.enabled) << c.name;
  }
}

TEST(KernelSelectorTest, SelectionByTypeCodes) {
  const FakeCpuid cpu(Intel(0x55, kSse3 | kSsse3 | kSse41 | kSse42));
  {
    TestSelectionState state;
    KernelSelector selector(cpu, state.Refs());
    // The code overrides the processor, which has no AVX here: the type step caches 0xEFFF, and
    // the automatic step reads level 6 back from that word.
    EXPECT_EQ(selector.SelectByType(74), 0);
    EXPECT_EQ(state.level.load(), 6);
    EXPECT_EQ(selector.SelectAuto(), 0);
    EXPECT_EQ(state.level.load(), 6);
    EXPECT_EQ(state.enabled.load(), 0xEFFFu);
  }
  {
    TestSelectionState state;
    KernelSelector selector(cpu, state.Refs());
    // 50 is neither in the type table nor among the codes below SSE3, so even the cache stays
    // empty.
    EXPECT_EQ(selector.SelectByType(50), 21);
    EXPECT_EQ(state.level.load(), 0);
    EXPECT_EQ(state.enabled.load(), 7u);
    EXPECT_EQ(state.valid.load(), 0);
  }
  {
    TestSelectionState state;
    KernelSelector selector(cpu, state.Refs());
    // Caches the enabled word 7, so the automatic step below stays at level 0 although this
    // processor reports SSE4.2.
    EXPECT_EQ(selector.SelectByType(65), 36);
    EXPECT_EQ(state.level.load(), 0);
    EXPECT_EQ(state.cached.load(), 7u);
    EXPECT_EQ(state.valid.load(), 1);
    EXPECT_EQ(selector.SelectAuto(), 36);
    EXPECT_EQ(state.level.load(), 0);
  }
  {
    // -1 is the automatic selection, from the processor's own features.
    TestSelectionState state;
    KernelSelector selector(cpu, state.Refs());
    EXPECT_EQ(selector.SelectByType(-1), 0);
    EXPECT_EQ(state.level.load(), 4);
    EXPECT_EQ(state.enabled.load(), 0xDFu);
  }
}

TEST(KernelSelectorTest, FeatureWordBits) {
  struct Case {
    const char *name;
    Processor processor;
    uint64_t expected;
  };
  Processor avx_saved = Intel(0x55, kAvx | kOsxsave);
  avx_saved.xcr0 = 6;
  Processor avx_unsaved = avx_saved;
  // Only bit 1 is left, so XMM state is saved but YMM state is not: the word keeps 0x100 for AVX
  // and loses 0x200.
  avx_unsaved.xcr0 = 2;
  Processor avx2 = Intel(0x55, kFma);
  avx2.leaf7_ebx = kAvx2Bmi;
  Processor avx2_without_bmi2 = avx2;
  // AVX2, BMI1, BMI2 and FMA share the single bit 0x8000. With BMI2 absent the bit is clear, and
  // the others leave no trace in the word.
  avx2_without_bmi2.leaf7_ebx = (1u << 5) | (1u << 3);
  const Case cases[] = {
      {"SSE2 only", Intel(0x55, 0), 0x7},
      {"SSSE3 and MOVBE", Intel(0x55, kSse3 | kSsse3 | kMovbe), 0x3F},
      {"AVX saved by the system", avx_saved, 0x307},
      {"AVX without YMM state", avx_unsaved, 0x107},
      {"FMA, AVX2, BMI1 and BMI2", avx2, 0x8007},
      {"no BMI2", avx2_without_bmi2, 0x7},
  };
  for (const Case &c : cases) {
    const FakeCpuid cpu(c.processor);
    TestSelectionState state;
    KernelSelector selector(cpu, state.Refs());
    EXPECT_EQ(selector.DetectFeatures(), c.expected) << c.name;
    EXPECT_EQ(state.valid.load(), 1) << c.name;
    const int queries = cpu.queries();
    EXPECT_EQ(selector.DetectFeatures(), c.expected) << c.name;
    EXPECT_EQ(cpu.queries(), queries) << c.name << ": the second call reads the cache";
  }
}

TEST(KernelSelectorTest, ProcessSelectionIsStableOnThisMachine) {
  SwH264SelectCpuKernels();
  const int32_t level = KernelLevel.load();
  const uint64_t enabled = EnabledFeatureWord.load();
  // Types are capped at 69, and no table entry up to 69 has a level above 4.
  EXPECT_LE(level, 4);
  SwH264SelectCpuKernels();
  EXPECT_EQ(KernelLevel.load(), level);
  EXPECT_EQ(EnabledFeatureWord.load(), enabled);
  uint64_t features = 0;
  EXPECT_EQ(DetectProcessorFeatures(&features), 1);
  // The selection above has filled the process-wide cache, so this call returns the cached word.
  EXPECT_EQ(features, CachedFeatureWord.load());
}

} // namespace
