/*
 * Attaches an outside audio processor to one of three places, or detaches it: a single channel,
 * the output mixer or the transmit mixer. Both entry points ask for an initialised engine first
 * and then choose the place by type. The channel type goes through a helper that looks the channel
 * up and holds it during the call. Failures found here return -1 and leave a code in the shared
 * statistics.
 */
#include "audio/voice_engine/voe_external_media_impl.h"

#include "audio/voice_engine/voe_errors.h"

namespace webrtc {
namespace {

// False, with the engine's error set, before Init.
bool CheckInitialized(voe::Statistics &stats) {
  if (stats.Initialized())
    return true;
  stats.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
  return false;
}

// `use(channel)` while the channel is held, or -1 with the engine's error when there is none.
template <typename Use> int OnChannel(voe::SharedData &shared, int channel, Use use) {
  voe::ScopedChannel found(shared.channel_manager, channel);
  if (found.get() == nullptr) {
    shared.statistics.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  // The callback's result is computed before `found` is destroyed, so the pointer stays held until
  // the callback has returned.
  return use(found.get());
}

} // namespace

int VoEExternalMediaImpl::RegisterExternalMediaProcessing(int channel, int type,
                                                          VoEMediaProcess &process) {
  if (!CheckInitialized(shared_.statistics))
    return -1;
  switch (type) {
  case kPlaybackPerChannel:
    // The channel's own result is passed back, whereas the mixer branches answer 0 whatever
    // happens inside the mixer.
    return OnChannel(shared_, channel, [&](voe::Channel *found) {
      return found->RegisterExternalMediaProcessing(type, &process);
    });
  case kPlaybackAllChannelsMixed:
    shared_.output_mixer->RegisterExternalMediaProcessing(&process);
    return 0;
  // Two types share the transmit mixer, so the type goes along to tell them apart; the output
  // mixer gets none.
  case kRecordingAllChannelsMixed:
  case kRecordingPreprocessing:
    shared_.transmit_mixer->RegisterExternalMediaProcessing(type, &process);
    return 0;
  default:
    shared_.statistics.SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                    "RegisterExternalMediaProcessing() invalid process type");
    return -1;
  }
}

int VoEExternalMediaImpl::DeRegisterExternalMediaProcessing(int channel, int type) {
  if (!CheckInitialized(shared_.statistics))
    return -1;
  switch (type) {
  case kPlaybackPerChannel:
    return OnChannel(shared_, channel, [&](voe::Channel *found) {
      return found->DeRegisterExternalMediaProcessing(type);
    });
  case kPlaybackAllChannelsMixed:
    shared_.output_mixer->DeRegisterExternalMediaProcessing();
    return 0;
  case kRecordingAllChannelsMixed:
  case kRecordingPreprocessing:
    shared_.transmit_mixer->DeRegisterExternalMediaProcessing(type);
    return 0;
  default:
    shared_.statistics.SetLastError(VE_INVALID_ARGUMENT, kTraceError, nullptr);
    return -1;
  }
}

} // namespace webrtc
