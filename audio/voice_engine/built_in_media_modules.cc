/*
 * Hands the voice engine newly made media modules, each owned by the caller, from one factory
 * object shared by the whole process. The factory keeps no state of its own, so the modules it
 * makes are tied together only by the arguments passed in.
 */
#include "audio/voice_engine/built_in_media_modules.h"

#include "rtp_rtcp/rtp_rtcp_mgr_impl.h"

namespace webrtc {
namespace voe {

BuiltInMediaModules &BuiltInMediaModules::Process() {
  // Leaked on purpose: an engine may still hold it while static objects are destroyed.
  static BuiltInMediaModules *const modules = new BuiltInMediaModules;
  // The static local is initialised once, even when several threads make the first call together.
  return *modules;
}

std::unique_ptr<AudioProcessing> BuiltInMediaModules::CreateAudioProcessing(int id) {
  return AudioProcessing::Create(id);
}

std::unique_ptr<Resampler> BuiltInMediaModules::CreateResampler() { return Resampler::Create(); }

std::unique_ptr<RmsLevelEstimator> BuiltInMediaModules::CreateRmsLevelEstimator() {
  return std::make_unique<RmsLevelEstimator>();
}

std::unique_ptr<AudioDecodingModule>
BuiltInMediaModules::CreateAudioDecodingModule(int channel_id) {
  return AudioDecodingModule::Create(channel_id);
}

std::unique_ptr<AudioCodingModule> BuiltInMediaModules::CreateAudioCodingModule() {
  return std::unique_ptr<AudioCodingModule>(AudioCodingModule::Create());
}

// The manager is built around the network thread, so without one the caller gets null and must
// check for it.
std::unique_ptr<RtpRtcpMgr> BuiltInMediaModules::CreateRtpRtcpMgr(talk_base::Thread *network) {
  if (network == nullptr)
    return nullptr;
  return std::make_unique<RtpRtcpMgrImpl>(true, network, RtpStreamStart::Random());
}

} // namespace voe
} // namespace webrtc
