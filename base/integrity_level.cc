#include "base/integrity_level.h"

#include <unistd.h>

bool GetProcessIntegrityLevel(int *level) {
  *level = geteuid() == 0 ? kHighIntegrityLevel : kMediumIntegrityLevel;
  return true;
}
