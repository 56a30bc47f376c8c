/*
 * Turns a processor type code or a detected feature word into a kernel level and an enabled
 * feature word, both stored in shared atomics. Selecting by type also writes the word of the
 * matching table entry to the feature cache, so a later automatic selection works from that word
 * and not from cpuid. The decoder's entry point depends on this order: type first, then automatic.
 * The free functions at the end build a temporary selector over the process-wide state, which
 * keeps the result.
 */
#include "video/h264/dsp/kernel_selector.h"

#include "video/h264/dsp/processor_info.h"

namespace {

struct TypeLevel {
  int32_t code;
  int32_t level;
  uint64_t enabled_features;
};

constexpr TypeLevel kTypeLevels[] = {
    {0, 1, 0xF},    {32, 1, 0xF},   {66, 1, 0xF},    {33, 2, 0x1F},   {34, 2, 0x1F}, {67, 2, 0x1F},
    {36, 3, 0x3F},  {35, 4, 0x5F},  {68, 4, 0x5F},   {37, 4, 0xDF},   {69, 4, 0xDF}, {38, 4, 0xCDF},
    {71, 4, 0xCDF}, {70, 5, 0xFDF}, {73, 5, 0x6FDF}, {74, 6, 0xEFFF},
};

bool NamesProcessorBelowSse3(int32_t code) {
  return (code >= 1 && code <= 11) || code == 64 || code == 65 || code == 96;
}

constexpr int32_t kHighestDecoderType = 69;

} // namespace

LevelChoice LevelForFeatures(uint64_t word) {
  // AVX counts only with the system's support bit as well. With SSE4.1 but without that bit, the
  // word falls through to level 4, where the mask 0xCDF drops 0x100 and 0x200.
  if ((word & kFeatureAvx) && (word & kFeatureOsAvx)) {
    if (word & kFeatureAvx2Set)
      return {6, word & 0xEFFF};
    return {5, word & 0x6FDF};
  }
  if (word & kFeatureSse41)
    return {4, word & 0xCDF};
  if (word & kFeatureSsse3) {
    if (word & kFeatureMovbe)
      return {3, word & 0x3F};
    return {2, word & 0x1F};
  }
  if (word & kFeatureSse3)
    return {1, word & 0xF};
  return {0, word & 0x7};
}

KernelSelector::KernelSelector(const CpuidSource &cpu, KernelSelectionState state)
    : cpu_(cpu), state_(state) {}

int32_t KernelSelector::SelectByType(int32_t code) {
  if (code == -1)
    return SelectAuto();
  for (const TypeLevel &entry : kTypeLevels) {
    if (entry.code != code)
      continue;
    state_.enabled_features.store(entry.enabled_features, std::memory_order_relaxed);
    state_.level.store(entry.level, std::memory_order_relaxed);
    state_.cached_features.store(entry.enabled_features, std::memory_order_relaxed);
    // Stored last with release order, so a thread that sees 1 in DetectFeatures also sees the word
    // cached above.
    state_.cache_valid.store(1, std::memory_order_release);
    return kSelectionOk;
  }
  if (NamesProcessorBelowSse3(code)) {
    // The level stays as it is, and the word enabled so far becomes the cached one; from a word of
    // 7, SelectAuto then gives level 0.
    state_.cached_features.store(state_.enabled_features.load(std::memory_order_relaxed),
                                 std::memory_order_relaxed);
    state_.cache_valid.store(1, std::memory_order_release);
    return kSelectionBelowSse3;
  }
  return kSelectionUnknownType;
}

int32_t KernelSelector::SelectAuto() {
  const LevelChoice choice = LevelForFeatures(DetectFeatures());
  state_.level.store(choice.level, std::memory_order_relaxed);
  state_.enabled_features.store(choice.enabled_features, std::memory_order_relaxed);
  // Tested after the stores, so another vendor keeps its level; at level 0 it still gets 20, not
  // 36.
  if (!IsGenuineIntel(cpu_))
    return kSelectionNotIntel;
  return choice.level == 0 ? kSelectionBelowSse3 : kSelectionOk;
}

uint64_t KernelSelector::DetectFeatures() {
  if (state_.cache_valid.load(std::memory_order_acquire)) {
    return state_.cached_features.load(std::memory_order_relaxed);
  }
  const uint64_t word = ComputeFeatureWord(cpu_);
  state_.cached_features.store(word, std::memory_order_relaxed);
  state_.cache_valid.store(1, std::memory_order_release);
  return word;
}

void KernelSelector::SelectCpuKernels() {
  int32_t type = IdentifyProcessorType(cpu_);
  // Type 74 becomes 69 and so selects level 4 with 0xDF, not level 6 with 0xEFFF.
  if (type > kHighestDecoderType)
    type = kHighestDecoderType;
  SelectByType(type);
  SelectAuto();
}

namespace {

KernelSelector ProcessSelector() {
  return KernelSelector(HardwareCpuidSource(), ProcessKernelSelectionState());
}

} // namespace

int32_t SelectKernelsByType(int32_t code) { return ProcessSelector().SelectByType(code); }

int32_t SelectKernelsAuto() { return ProcessSelector().SelectAuto(); }

int32_t DetectProcessorFeatures(uint64_t *features) {
  *features = ProcessSelector().DetectFeatures();
  return 1;
}

void SwH264SelectCpuKernels() { ProcessSelector().SelectCpuKernels(); }
