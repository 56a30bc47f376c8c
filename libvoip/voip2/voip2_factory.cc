// The process-wide engine behind Voip2::Create and Voip2::Destroy, made and destroyed under one
// lock.
#include <mutex>

#include "libvoip/voip2/config.h"
#include "libvoip/voip2/engine_components.h"
#include "libvoip/voip2/version.h"
#include "libvoip/voip2/voip2.h"
#include "libvoip/voip2/voip2_proxy.h"
#include "libvoip/voip2/work_directory.h"

namespace voip2 {
namespace {

// The lock is built on first use, which the language makes thread-safe, so it exists even when
// Create runs before this unit's globals are set up.
std::mutex &FactoryLock() {
  static std::mutex lock;
  return lock;
}

Voip2Proxy *current_engine = nullptr;

// Building a std::string from null is undefined, so null becomes empty here and the checks below
// need only test for empty.
std::string Text(const char *text) { return text ? std::string(text) : std::string(); }

} // namespace

Voip2 *Voip2::Create(VoipConnection *connection, VoipObserver *observer, const char *build_tag,
                     const char *data_path, const char *call_service_host,
                     void *render_view_context, const char *settings_json,
                     const CreatePrms *create_prms) {
  std::lock_guard<std::mutex> hold(FactoryLock());
  // This comes before the argument checks, so a repeated call with a missing tag or path still
  // gets the running engine.
  if (current_engine)
    return current_engine;
  const std::string tag = Text(build_tag);
  const std::string path = Text(data_path);
  if (tag.empty() || path.empty())
    return nullptr;
  std::string directory;
  if (!PrepareWorkDirectory(path, &directory))
    return nullptr;
  SetWorkDirectory(directory);

  config::Config &settings = config::Config::Instance();
  const bool use_audio_files = create_prms && create_prms->use_audio_files;
  // With audio files in use the settings text is not parsed at all, not even its unrelated keys.
  if (settings_json && !use_audio_files)
    settings.Parse(settings_json);
  if (use_audio_files) {
    settings.audio_spk_input_file.set(create_prms->speaker_input_file);
    settings.audio_mic_input_file.set(create_prms->mic_input_file);
  }

  const EngineComponents &components = ProcessEngineComponents();
  if (components.call_stat) {
    if (auto *stat = components.call_stat())
      stat->EnablePublisher(true, tag, path, Text(call_service_host));
  }
  // Each failing return lies above this line, so a refused Create leaves the client version as it
  // was.
  SetClientVersion(tag);
  current_engine = new Voip2Proxy(connection, observer, render_view_context, components);
  return current_engine;
}

void Voip2::Destroy(Voip2 *engine) {
  std::lock_guard<std::mutex> hold(FactoryLock());
  // Only the engine this factory made is deleted here.
  if (!engine || engine != current_engine)
    return;
  // The engine goes while the lock is held, so a concurrent Create waits and then builds a new
  // one. The statistics sink is destroyed after it, because the engine's threads may report to the
  // sink until they have ended.
  delete current_engine;
  current_engine = nullptr;
  const EngineComponents &components = ProcessEngineComponents();
  if (components.destroy_call_stat)
    components.destroy_call_stat();
}

} // namespace voip2
