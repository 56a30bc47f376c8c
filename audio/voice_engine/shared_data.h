// The state every voice sub-interface shares: the API lock, the error record, the device
// module, the mixers, the near-end processing module and the channels. Created with the engine
// on the call engine's worker thread; reached from the engine threads and the audio threads.
#ifndef AUDIO_VOICE_ENGINE_SHARED_DATA_H_
#define AUDIO_VOICE_ENGINE_SHARED_DATA_H_

#include <memory>

#include "audio/device/audio_device_module.h"
#include "audio/voice_engine/channel_manager.h"
#include "audio/voice_engine/media_module_factory.h"
#include "audio/voice_engine/output_mixer.h"
#include "audio/voice_engine/statistics.h"
#include "audio/voice_engine/transmit_mixer.h"
#include "base/critical_section_wrapper.h"
#include "base/thread.h"
#include "base/voe_ref_count.h"

namespace webrtc {
namespace voe {

struct SharedData {
  SharedData(talk_base::Thread *network, talk_base::Thread *worker, MediaModuleFactory &modules);
  SharedData(const SharedData &) = delete;
  SharedData &operator=(const SharedData &) = delete;

  // The sub-interface's release: the references left, or -1 (error 9016) when released more
  // often than taken.
  int ReleaseInterface(RefCount &references);

  // False when a mixer could not be made: the engine is then unusable.
  bool Valid() const { return output_mixer && transmit_mixer; }

  const std::unique_ptr<CriticalSectionWrapper> api_lock;
  talk_base::Thread *const worker_thread;
  MediaModuleFactory &modules;
  Statistics statistics;
  std::unique_ptr<AudioDeviceModule> audio_device;
  const std::unique_ptr<OutputMixer> output_mixer;
  const std::unique_ptr<TransmitMixer> transmit_mixer;
  std::unique_ptr<AudioProcessing> audio_processing;
  int audio_device_layer = 0;
  // Last, so that channels still present go first: they leave the conference mixer and their
  // RTP modules, which the mixers own.
  ChannelManager channel_manager;
};

} // namespace voe
} // namespace webrtc

#endif // AUDIO_VOICE_ENGINE_SHARED_DATA_H_
