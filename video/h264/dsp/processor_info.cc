/*
 * Turns raw cpuid register values into a mask of feature bits and a single type code for the
 * processor. Each call queries the source it is given again, so nothing carries over between
 * calls. For the type code, ReadProcessorInfo unpacks the fields, then IdentifyProcessorType joins
 * family and model, tries exact Intel models and falls back to the highest instruction set found.
 */
#include "video/h264/dsp/processor_info.h"

#include <cstring>

namespace {

int32_t Bit(uint32_t word, int bit) { return static_cast<int32_t>((word >> bit) & 1); }

bool HasAvx2Set(const CpuidSource &cpu) {
  const CpuidRegisters leaf1 = cpu.Query(1, 0);
  const CpuidRegisters leaf7 = cpu.Query(7, 0);
  // FMA comes from leaf 1, then AVX2, BMI1 and BMI2 from leaf 7; one clear bit makes the whole set
  // count as absent.
  return Bit(leaf1.ecx, 12) && Bit(leaf7.ebx, 5) && Bit(leaf7.ebx, 3) && Bit(leaf7.ebx, 8);
}

} // namespace

void ReadProcessorInfo(ProcessorInfo *info, const CpuidSource &cpu) {
  const CpuidRegisters leaf0 = cpu.Query(0, 0);
  const CpuidRegisters leaf1 = cpu.Query(1, 0);
  *info = ProcessorInfo();
  // Example: eax 0x306C3 unpacks to family 6, model 12, extended family 0 and extended model 3.
  info->family = static_cast<int32_t>((leaf1.eax >> 8) & 0xF);
  info->model = static_cast<int32_t>((leaf1.eax >> 4) & 0xF);
  info->extended_family = static_cast<int32_t>((leaf1.eax >> 20) & 0xFF);
  info->extended_model = static_cast<int32_t>((leaf1.eax >> 16) & 0xF);
  info->has_sse = Bit(leaf1.edx, 25);
  info->has_sse2 = Bit(leaf1.edx, 26);
  info->has_sse3 = Bit(leaf1.ecx, 0);
  info->has_ssse3 = Bit(leaf1.ecx, 9);
  info->has_sse41 = Bit(leaf1.ecx, 19);
  info->has_sse42 = Bit(leaf1.ecx, 20);
  info->has_movbe = Bit(leaf1.ecx, 22);
  info->has_avx = Bit(leaf1.ecx, 28);
  if (cpu.Query(0x80000000u, 0).eax >= 0x80000001u) {
    info->has_long_mode = Bit(cpu.Query(0x80000001u, 0).edx, 29);
  }
  // The field holds the count less one, so 3 means 4; below leaf 4 the default of 1 stays.
  if (leaf0.eax >= 4) {
    info->cores_per_package = static_cast<int32_t>(cpu.Query(4, 0).eax >> 26) + 1;
  }
}

int32_t IsGenuineIntel(const CpuidSource &cpu) {
  const CpuidRegisters leaf0 = cpu.Query(0, 0);
  char vendor[12];
  // The vendor text runs ebx, edx, ecx without a terminator, hence the compare of exactly 12
  // bytes.
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);
  return std::memcmp(vendor, "GenuineIntel", 12) == 0 ? 1 : 0;
}

uint64_t ComputeFeatureWord(const CpuidSource &cpu) {
  const CpuidRegisters leaf1 = cpu.Query(1, 0);
  struct BitSource {
    uint32_t word;
    int bit;
    uint64_t feature;
  };
  const BitSource plain_bits[] = {
      {leaf1.edx, 23, kFeatureMmx},      {leaf1.edx, 25, kFeatureSse},
      {leaf1.edx, 26, kFeatureSse2},     {leaf1.ecx, 0, kFeatureSse3},
      {leaf1.ecx, 9, kFeatureSsse3},     {leaf1.ecx, 22, kFeatureMovbe},
      {leaf1.ecx, 19, kFeatureSse41},    {leaf1.ecx, 20, kFeatureSse42},
      {leaf1.ecx, 28, kFeatureAvx},      {leaf1.ecx, 25, kFeatureAes},
      {leaf1.ecx, 1, kFeaturePclmulqdq}, {leaf1.ecx, 30, kFeatureRdrand},
      {leaf1.ecx, 29, kFeatureF16c},
  };
  uint64_t word = 0;
  for (const BitSource &source : plain_bits) {
    if (Bit(source.word, source.bit))
      word |= source.feature;
  }
  // Bit 27 has to be tested first: without it the instruction that reads XCR0 faults. Mask 6 asks
  // for both SSE and AVX state, so 7 passes and 3 does not.
  if (Bit(leaf1.ecx, 27) && Bit(leaf1.ecx, 28) && (cpu.ReadXcr0() & 6) == 6) {
    word |= kFeatureOsAvx;
  }
  if (((leaf1.eax >> 8) & 0xF) == 0xB && Bit(cpu.Query(0x20000001u, 0).edx, 1)) {
    word |= kFeatureFamilyB;
  }
  if (HasAvx2Set(cpu))
    word |= kFeatureAvx2Set;
  return word;
}

int32_t OsSupportsAvx(const CpuidSource &cpu) {
  return (ComputeFeatureWord(cpu) & kFeatureOsAvx) ? 1 : 0;
}

int32_t IdentifyProcessorType(const CpuidSource &cpu) {
  ProcessorInfo info;
  ReadProcessorInfo(&info, cpu);
  int32_t family = info.family;
  int32_t model = info.model;
  // Model 12 with extended model 3 becomes 3 * 16 + 12 = 60.
  if (info.family == 6 || info.family == 15)
    model = info.extended_model * 16 + info.model;
  if (info.family == 15)
    family = 15 + info.extended_family;

  if (IsGenuineIntel(cpu)) {
    if (family == 6 && model == 15 && info.has_ssse3)
      return info.cores_per_package <= 2 ? 33 : 34;
    if (family == 6 && model == 23 && info.has_sse41)
      return 35;
    // Must precede the SSE4.2 test for the same model, which would also catch processors with AVX.
    if (family == 6 && model == 26 && info.has_avx)
      return 70;
    if (family == 6 && model == 26 && info.has_sse42)
      return 37;
    if (family == 6 && model == 28 && info.has_ssse3 && info.has_movbe)
      return 36;
    if (family == 6 && model == 60 && HasAvx2Set(cpu))
      return 74;
    if (family == 15)
      return 66;
  }
  // Highest set first, because newer processors report the older sets too; Intel models unmatched
  // above also end here.
  if (info.has_avx)
    return 70;
  if (info.has_sse42)
    return 69;
  if (info.has_sse41)
    return 68;
  if (info.has_ssse3)
    return 67;
  if (info.has_sse3)
    return 66;
  if (info.has_sse2)
    return 65;
  if (info.has_sse)
    return 64;
  if (info.has_long_mode)
    return 96;
  return 0;
}
