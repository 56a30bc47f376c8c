// The process's integrity level. Any thread.
#ifndef BASE_INTEGRITY_LEVEL_H_
#define BASE_INTEGRITY_LEVEL_H_

// Windows integrity levels, as the last sub-authority of the mandatory label.
constexpr int kMediumIntegrityLevel = 0x2000;
constexpr int kHighIntegrityLevel = 0x3000;

// Linux has no mandatory labels: a process running as root (effective user 0) counts as high,
// every other process as medium. Always true there.
bool GetProcessIntegrityLevel(int *level);

#endif // BASE_INTEGRITY_LEVEL_H_
