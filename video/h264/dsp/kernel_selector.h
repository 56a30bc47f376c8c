// Turns the processor's class into the kernel level and enabled feature word of a
// KernelSelectionState. Any thread; concurrent selections on one machine store the same values.
#pragma once

#include <cstdint>

#include "video/h264/dsp/cpuid_source.h"
#include "video/h264/dsp/kernel_level.h"

enum SelectionStatus : int32_t {
  kSelectionOk = 0,
  kSelectionNotIntel = 20,    // the level is selected all the same
  kSelectionUnknownType = 21, // nothing changed
  kSelectionBelowSse3 = 36,
};

struct LevelChoice {
  int32_t level;
  uint64_t enabled_features;
};

// The level the automatic selection takes for a FeatureWord: the highest this processor runs.
LevelChoice LevelForFeatures(uint64_t feature_word);

class KernelSelector {
public:
  KernelSelector(const CpuidSource &cpu, KernelSelectionState state);

  // A processor type code, or -1 for the automatic selection.
  int32_t SelectByType(int32_t code);
  int32_t SelectAuto();
  // The FeatureWord from the cache, computed and cached on first use.
  uint64_t DetectFeatures();
  // The decoder's selection: the type (capped at 69), then the automatic step.
  void SelectCpuKernels();

private:
  const CpuidSource &cpu_;
  KernelSelectionState state_;
};

// The same over the process-wide values and this processor.
int32_t SelectKernelsByType(int32_t code);
int32_t SelectKernelsAuto();
// Always 1, with the FeatureWord in *features.
int32_t DetectProcessorFeatures(uint64_t *features);
// Run by every decoder initialisation.
void SwH264SelectCpuKernels();
