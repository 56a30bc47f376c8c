// Identification of the processor class from cpuid: the feature word, the vendor and the
// processor type code that the kernel selection maps to a level. Stateless; any thread.
#pragma once

#include <cstdint>

#include "video/h264/dsp/cpuid_source.h"

// FeatureWord bits.
enum FeatureBit : uint64_t {
  kFeatureMmx = 0x1,
  kFeatureSse = 0x2,
  kFeatureSse2 = 0x4,
  kFeatureSse3 = 0x8,
  kFeatureSsse3 = 0x10,
  kFeatureMovbe = 0x20,
  kFeatureSse41 = 0x40,
  kFeatureSse42 = 0x80,
  kFeatureAvx = 0x100,
  kFeatureOsAvx = 0x200,
  kFeatureAes = 0x400,
  kFeaturePclmulqdq = 0x800,
  kFeatureFamilyB = 0x1000,
  kFeatureRdrand = 0x2000,
  kFeatureF16c = 0x4000,
  kFeatureAvx2Set = 0x8000, // FMA, AVX2, BMI1 and BMI2
};

struct ProcessorInfo {
  int32_t family = 0;
  int32_t model = 0;
  int32_t extended_family = 0;
  int32_t extended_model = 0;
  int32_t has_sse = 0;
  int32_t has_sse2 = 0;
  int32_t has_sse3 = 0;
  int32_t has_ssse3 = 0;
  int32_t has_sse41 = 0;
  int32_t has_sse42 = 0;
  int32_t has_movbe = 0;
  int32_t has_avx = 0; // the processor's bit alone, without the operating-system test
  int32_t has_long_mode = 0;
  int32_t cores_per_package = 1;
};

void ReadProcessorInfo(ProcessorInfo *info, const CpuidSource &cpu = HardwareCpuidSource());
int32_t IsGenuineIntel(const CpuidSource &cpu = HardwareCpuidSource());
// The FeatureWord, computed afresh (the selection caches it).
uint64_t ComputeFeatureWord(const CpuidSource &cpu = HardwareCpuidSource());
int32_t OsSupportsAvx(const CpuidSource &cpu = HardwareCpuidSource());
// One of 0, 33..37, 64..70, 74 and 96.
int32_t IdentifyProcessorType(const CpuidSource &cpu = HardwareCpuidSource());
