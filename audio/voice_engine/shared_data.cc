/*
 * Builds both mixers from one module factory and gives the sub-interfaces a common way to drop a
 * reference.
 */
#include "audio/voice_engine/shared_data.h"

#include "audio/voice_engine/voe_errors.h"

namespace webrtc {
namespace voe {

SharedData::SharedData(talk_base::Thread *network, talk_base::Thread *worker,
                       MediaModuleFactory &module_factory)
    : api_lock(CriticalSectionWrapper::CreateCriticalSection()), worker_thread(worker),
      modules(module_factory), output_mixer(OutputMixer::Create(module_factory)),
      transmit_mixer(TransmitMixer::Create(worker, network, module_factory)) {}

int SharedData::ReleaseInterface(RefCount &references) {
  const int32_t count = references.Decrement();
  if (count >= 0)
    return count;
  // The count has gone below zero; resetting it keeps one release too many from upsetting later
  // counting.
  references.Reset();
  statistics.SetLastError(VE_INTERFACE_NOT_FOUND, kTraceWarning, nullptr);
  return -1;
}

} // namespace voe
} // namespace webrtc
