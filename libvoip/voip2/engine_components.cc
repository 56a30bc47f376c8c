#include "libvoip/voip2/engine_components.h"

namespace voip2 {

EngineComponents &ProcessEngineComponents() {
  static EngineComponents components;
  return components;
}

} // namespace voip2
