/*
 * Creates and deletes voice engines and hands out their sub-interfaces as counted references.
 * Create builds an engine on the process-wide default module factory and returns it only if its
 * shared state came up valid. The GetInterface functions and CallReport go through one helper that
 * raises the sub-interface's own count before returning a pointer into the engine. Delete reads
 * those counts through Referenced and refuses while one is non-zero, unless forced.
 */
#include "audio/voice_engine/voice_engine_impl.h"

#include <atomic>
#include <new>

namespace webrtc {

namespace {

// Not owned here; while it is null, Create fails.
std::atomic<voe::MediaModuleFactory *> g_default_modules{nullptr};
// Live engines, for diagnostics.
std::atomic<int> g_engine_count{0};

VoiceEngineImpl *Impl(VoiceEngine *engine) { return static_cast<VoiceEngineImpl *>(engine); }

// Interface is named by the caller, so the implementation object converts to its public base. The
// pointer refers to a member of the engine: it is given back with Release and is gone once the
// engine is deleted.
template <class Interface> Interface *Take(Interface &interface, voe::RefCount &references) {
  references.Increment();
  return &interface;
}

} // namespace

// The sub-interfaces keep to one shared_, which is declared first so that it is built before them
// and destroyed after them.
VoiceEngineImpl::VoiceEngineImpl(talk_base::Thread *network, talk_base::Thread *worker,
                                 voe::MediaModuleFactory &modules)
    : shared_(network, worker, modules), audio_processing_(shared_), call_report_(shared_),
      codec_(shared_), hardware_(shared_), volume_(shared_), dtmf_(shared_),
      external_media_(shared_), rtp_rtcp_(shared_), video_sync_(shared_), base_(shared_) {}

// A new sub-interface must join this list, or an unforced Delete would destroy the engine while
// that interface is still taken.
bool VoiceEngineImpl::Referenced() {
  for (voe::RefCount *references :
       {&base_.References(), &codec_.References(), &hardware_.References(), &volume_.References(),
        &dtmf_.References(), &external_media_.References(), &rtp_rtcp_.References(),
        &video_sync_.References(), &audio_processing_.References(), &call_report_.References()}) {
    if (references->GetCount() != 0)
      return true;
  }
  return false;
}

VoECallReport *VoiceEngineImpl::CallReport() {
  return Take<VoECallReport>(call_report_, call_report_.References());
}

void VoiceEngine::SetDefaultMediaModules(voe::MediaModuleFactory *modules) {
  g_default_modules = modules;
}

VoiceEngine *VoiceEngine::Create(talk_base::Thread *network, talk_base::Thread *worker) {
  voe::MediaModuleFactory *modules = g_default_modules;
  if (modules == nullptr)
    return nullptr;
  // The engine gets the factory loaded above, so a later change of the default does not reach it.
  auto *engine = new (std::nothrow) VoiceEngineImpl(network, worker, *modules);
  if (engine == nullptr)
    return nullptr;
  // A half-built engine is destroyed before it is counted, so g_engine_count covers just the
  // engines handed out.
  if (!engine->Valid()) {
    delete engine;
    return nullptr;
  }
  ++g_engine_count;
  return engine;
}

// On success the caller's pointer is cleared; on refusal it stays as it was. A forced delete
// leaves interface pointers taken earlier dangling.
bool VoiceEngine::Delete(VoiceEngine *&engine, bool force) {
  if (engine == nullptr)
    return false;
  if (!force && Impl(engine)->Referenced())
    return false;
  delete engine;
  --g_engine_count;
  engine = nullptr;
  return true;
}

// Null engine in, null out, as in the other GetInterface functions below.
VoEBase *VoEBase::GetInterface(VoiceEngine *engine) {
  return engine ? Take<VoEBase>(Impl(engine)->base(), Impl(engine)->base().References()) : nullptr;
}

VoECodec *VoECodec::GetInterface(VoiceEngine *engine) {
  return engine ? Take<VoECodec>(Impl(engine)->codec(), Impl(engine)->codec().References())
                : nullptr;
}

VoEHardware *VoEHardware::GetInterface(VoiceEngine *engine) {
  return engine ? Take<VoEHardware>(Impl(engine)->hardware(), Impl(engine)->hardware().References())
                : nullptr;
}

} // namespace webrtc

namespace webrtc {

VoEVolumeControl *VoEVolumeControl::GetInterface(VoiceEngine *engine) {
  return engine
             ? Take<VoEVolumeControl>(Impl(engine)->volume(), Impl(engine)->volume().References())
             : nullptr;
}

VoEDtmf *VoEDtmf::GetInterface(VoiceEngine *engine) {
  return engine ? Take<VoEDtmf>(Impl(engine)->dtmf(), Impl(engine)->dtmf().References()) : nullptr;
}

VoEExternalMedia *VoEExternalMedia::GetInterface(VoiceEngine *engine) {
  return engine ? Take<VoEExternalMedia>(Impl(engine)->external_media(),
                                         Impl(engine)->external_media().References())
                : nullptr;
}

VoERTP_RTCP *VoERTP_RTCP::GetInterface(VoiceEngine *engine) {
  return engine ? Take<VoERTP_RTCP>(Impl(engine)->rtp_rtcp(), Impl(engine)->rtp_rtcp().References())
                : nullptr;
}

VoEVideoSync *VoEVideoSync::GetInterface(VoiceEngine *engine) {
  return engine ? Take<VoEVideoSync>(Impl(engine)->video_sync(),
                                     Impl(engine)->video_sync().References())
                : nullptr;
}

} // namespace webrtc

namespace webrtc {

VoEAudioProcessing *VoEAudioProcessing::GetInterface(VoiceEngine *engine) {
  return engine ? Take<VoEAudioProcessing>(Impl(engine)->audio_processing(),
                                           Impl(engine)->audio_processing().References())
                : nullptr;
}

} // namespace webrtc
