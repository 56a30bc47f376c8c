// The process-wide processor level that picks every kernel, and the feature words behind it.
// Written by the selection of any thread, read by every dispatched operation; all atomic.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int32_t kKernelLevelCount = 7;

// 0..6; 0 until a selection has run.
extern std::atomic<int32_t> KernelLevel;
// The features the selected level's kernels may use.
extern std::atomic<uint64_t> EnabledFeatureWord;
// The FeatureWord the automatic selection works from, once FeatureCacheValid is set. The word is
// stored before the flag (release), and read after it (acquire).
extern std::atomic<uint64_t> CachedFeatureWord;
extern std::atomic<int32_t> FeatureCacheValid;

// The four values a selection reads and writes: the process-wide ones, or a test's own.
struct KernelSelectionState {
  std::atomic<int32_t> &level;
  std::atomic<uint64_t> &enabled_features;
  std::atomic<uint64_t> &cached_features;
  std::atomic<int32_t> &cache_valid;
};

KernelSelectionState ProcessKernelSelectionState();
