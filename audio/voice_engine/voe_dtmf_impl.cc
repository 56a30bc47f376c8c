/*
 * Checks requests for telephone events and local tones, then passes them to a channel or to the
 * output mixer. Both calls test the engine's state before the arguments, so a bad tone on an
 * uninitialised engine is reported as VE_NOT_INITED.
 */
#include "audio/voice_engine/voe_dtmf_impl.h"

#include "audio/voice_engine/voe_errors.h"

namespace webrtc {

namespace {

constexpr int kMinLengthMs = 100;
constexpr int kMaxLengthMs = 60000;
constexpr int kMaxAttenuationDb = 36;

// Both ends of each range are allowed: 100 ms and 60000 ms pass, 99 ms and 37 dB do not.
bool ValidToneShape(int length_ms, int attenuation_db) {
  return length_ms >= kMinLengthMs && length_ms <= kMaxLengthMs && attenuation_db >= 0 &&
         attenuation_db <= kMaxAttenuationDb;
}

} // namespace

int VoEDtmfImpl::SendTelephoneEvent(int channel, int event, int length_ms, int attenuation_db) {
  voe::Statistics &stats = shared_.statistics;
  if (!stats.Initialized()) {
    stats.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  // `found` stays in scope until the function returns, and the channel is reached only through it.
  voe::ScopedChannel found(shared_.channel_manager, channel);
  if (found.get() == nullptr) {
    stats.SetLastError(VE_CHANNEL_NOT_VALID, kTraceError, "Failed to locate channel");
    return -1;
  }
  if (!found.get()->Sending()) {
    stats.SetLastError(VE_NOT_SENDING, kTraceError, "SendTelephoneEvent() sending is not active");
    return -1;
  }
  if (event < 0 || event > 255 || !ValidToneShape(length_ms, attenuation_db)) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                       "SendTelephoneEvent() invalid parameter(s)");
    return -1;
  }
  // The range checks make these casts lossless: 60000 fits in 16 bits, whereas an unchecked 70000
  // would wrap to 4464. A nonzero result from the channel becomes -1, with no error code added
  // here.
  return found.get()->SendTelephoneEvent(static_cast<uint8_t>(event),
                                         static_cast<uint16_t>(length_ms),
                                         static_cast<uint8_t>(attenuation_db)) == 0
             ? 0
             : -1;
}

int VoEDtmfImpl::PlayDtmfTone(int event, int length_ms, int attenuation_db) {
  voe::Statistics &stats = shared_.statistics;
  if (!stats.Initialized()) {
    stats.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  // The device pointer is tested first because Playing() needs a device to be called on.
  if (!shared_.audio_device || !shared_.audio_device->Playing()) {
    stats.SetLastError(VE_NOT_PLAYING, kTraceError, "PlayDtmfTone() no channel is playing out");
    return -1;
  }
  if (event < 0 || event > 15 || !ValidToneShape(length_ms, attenuation_db)) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                       "PlayDtmfTone() invalid tone parameter(s)");
    return -1;
  }
  return shared_.output_mixer->PlayDtmfTone(static_cast<uint8_t>(event), length_ms, attenuation_db);
}

} // namespace webrtc
