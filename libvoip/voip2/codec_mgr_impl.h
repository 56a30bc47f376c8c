// Chooses the voice and video send codecs for all calls at once: the engine's preference lists,
// what each peer announced, and the minimal bandwidth ("mbm") mode. Lives on "voip.w"; no lock.
#ifndef LIBVOIP_VOIP2_CODEC_MGR_IMPL_H_
#define LIBVOIP_VOIP2_CODEC_MGR_IMPL_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "audio/voice_engine/voice_engine.h"
#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_stat_int.h"
#include "libvoip/voip2/managers.h"
#include "libvoip/voip2/protocol/codec_settings.h"
#include "libvoip/voip2/vie_wrap.h"
#include "libvoip/voip2/voe_wrap.h"
#include "video/engine/video_engine.h"

namespace voip2 {

// What the manager's defaults depend on besides the engines.
struct CodecMgrEnv {
  bool first_generation_atom = false; // processor family 6, model 28
  uint32_t cpu_mhz = 0;
  uint32_t processors = 0;
  std::string force_audio_codec; // "audio.force_codec"
  std::string force_video_codec; // "video.force_codec"
  std::function<voip::call_stat::CallStatInt *()> call_stat;

  // From the system information and the engine settings.
  static CodecMgrEnv FromSystem(std::function<voip::call_stat::CallStatInt *()> call_stat);
};

struct CaptureFormat {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t fps = 0;
};

// The default video format of the processor; answers cmpl.
int32_t GetDefaultVideoFormat(const CodecMgrEnv &env, uint32_t *width, uint32_t *height,
                              uint32_t *fps, int32_t *cmpl = nullptr);
CaptureFormat GetDefaultCaptureFormat(const CodecMgrEnv &env);
CaptureFormat GetHdCaptureFormat();
uint32_t GetHdPixelCount();
CaptureFormat GetFullHdCaptureFormat();

class CodecMgrImpl : public CodecMgr {
public:
  // Writes the full settings into `out` (for the "codecs" member of outgoing signalling data).
  CodecMgrImpl(CodecMgrObserver *observer, voip::VoEWrap *voe, voip::ViEWrap *vie,
               CodecSettings *out, CodecMgrEnv env);

  // CodecMgr
  bool SetMbm(bool on) override;
  void AddPeer(const std::string &peer_id, bool pstn) override;
  bool ActivatePeer(const std::string &peer_id) override;
  void RemovePeer(const std::string &peer_id) override;
  void SetRefreshIdleSeconds(uint32_t seconds) override;
  // False: the peer is active and no send codec could be applied (the caller ends the session).
  bool UpdatePeerCodecs(const std::string &peer_id, const std::string &signaling_data) override;
  void UpdatePeerMbm(const std::string &peer_id, const std::string &signaling_data) override;

  bool FindVoiceCodec(const std::string &name, webrtc::VoiceCodec *codec = nullptr) const;
  bool FindVideoCodec(const std::string &name, webrtc::VideoCodec *codec = nullptr) const;
  bool ApplyVideoSendCodec(bool mbm);
  bool ApplyVoiceSendCodec(bool mbm);

  const CodecSettings &full() const { return full_; }
  const CodecSettings &reduced() const { return reduced_; }
  bool mbm() const { return mbm_; }

private:
  struct PeerCodecs {
    std::vector<std::string> audio;
    std::vector<std::string> video;
    uint32_t width = 0, height = 0, fps = 0;
    int32_t cmpl = 0;
    bool narrowband_first = false;
    uint32_t order = 0;
    bool active = false;
  };

  const CodecSettings &Current(bool mbm) const { return mbm ? reduced_ : full_; }
  void ApplyBoth(bool mbm);
  voip::call_stat::CallStatInt *CallStat() const;

  CodecMgrObserver *const observer_;
  voip::VoEWrap *const voe_;
  voip::ViEWrap *const vie_;
  const CodecMgrEnv env_;
  std::vector<webrtc::VoiceCodec> voice_codecs_;
  std::vector<webrtc::VideoCodec> video_codecs_;
  CodecSettings full_;
  CodecSettings reduced_;
  std::map<std::string, PeerCodecs> peers_;
  bool mbm_ = false;
  uint32_t order_counter_ = 0;
  int32_t refresh_idle_ms_ = 30000;
  uint32_t last_removal_ms_ = 0;
  bool force_video_ = false;
  // "voip.w", bound on first use.
  talk_base::ThreadChecker thread_checker_{"CodecMgrImpl"};

  std::string applied_voice_;
  bool applied_voice_mbm_ = false;
  std::string applied_video_;
  uint32_t applied_width_ = 0, applied_height_ = 0, applied_fps_ = 0;
  int32_t applied_cmpl_ = 0;
  bool applied_video_mbm_ = false;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_CODEC_MGR_IMPL_H_
