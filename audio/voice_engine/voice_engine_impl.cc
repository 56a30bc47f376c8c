#include "audio/voice_engine/voice_engine_impl.h"

#include <atomic>
#include <new>

namespace webrtc {

namespace {

std::atomic<voe::MediaModuleFactory *> g_default_modules{nullptr};
// Live engines, for diagnostics.
std::atomic<int> g_engine_count{0};

VoiceEngineImpl *Impl(VoiceEngine *engine) { return static_cast<VoiceEngineImpl *>(engine); }

template <class Interface> Interface *Take(Interface &interface, voe::RefCount &references) {
  references.Increment();
  return &interface;
}

} // namespace

VoiceEngineImpl::VoiceEngineImpl(talk_base::Thread *network, talk_base::Thread *worker,
                                 voe::MediaModuleFactory &modules)
    : shared_(network, worker, modules), codec_(shared_), hardware_(shared_), base_(shared_) {}

bool VoiceEngineImpl::Referenced() {
  return base_.References().GetCount() != 0 || codec_.References().GetCount() != 0 ||
         hardware_.References().GetCount() != 0;
}

void VoiceEngine::SetDefaultMediaModules(voe::MediaModuleFactory *modules) {
  g_default_modules = modules;
}

VoiceEngine *VoiceEngine::Create(talk_base::Thread *network, talk_base::Thread *worker) {
  voe::MediaModuleFactory *modules = g_default_modules;
  return modules != nullptr ? Create(network, worker, *modules) : nullptr;
}

VoiceEngine *VoiceEngine::Create(talk_base::Thread *network, talk_base::Thread *worker,
                                 voe::MediaModuleFactory &modules) {
  auto *engine = new (std::nothrow) VoiceEngineImpl(network, worker, modules);
  if (engine == nullptr)
    return nullptr;
  if (!engine->Valid()) {
    delete engine;
    return nullptr;
  }
  ++g_engine_count;
  return engine;
}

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
