/*
 * Defines the process-wide selection state, starting at level 0 with an invalid cache, and hands
 * it out by reference.
 */
#include "video/h264/dsp/kernel_level.h"

std::atomic<int32_t> KernelLevel{0};
std::atomic<uint64_t> EnabledFeatureWord{7};
std::atomic<uint64_t> CachedFeatureWord{0};
std::atomic<int32_t> FeatureCacheValid{0};

KernelSelectionState ProcessKernelSelectionState() {
  return {KernelLevel, EnabledFeatureWord, CachedFeatureWord, FeatureCacheValid};
}
