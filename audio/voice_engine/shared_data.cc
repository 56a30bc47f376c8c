#include "audio/voice_engine/shared_data.h"

namespace webrtc {
namespace voe {

SharedData::SharedData(talk_base::Thread *network, talk_base::Thread *worker,
                       MediaModuleFactory &module_factory)
    : api_lock(CriticalSectionWrapper::CreateCriticalSection()), worker_thread(worker),
      modules(module_factory), output_mixer(OutputMixer::Create(module_factory)),
      transmit_mixer(TransmitMixer::Create(worker, network, module_factory)) {}

} // namespace voe
} // namespace webrtc
