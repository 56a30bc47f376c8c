// The masks peer's channel: records the camera picture and the microphone into snaps through
// the MP4 writer, with up to three voice effects. Lives on "voip.w"; the recorded sound comes
// on the voice engine's recording thread, the frames on the capture thread and the writer's
// output on its own thread, so the state they read is atomic and the output is posted back.
#ifndef LIBVOIP_VOIP2_LUMO_CHANNEL_H_
#define LIBVOIP_VOIP2_LUMO_CHANNEL_H_

#include <atomic>
#include <memory>
#include <string>

#include "audio/voice_engine/voe_media_process.h"
#include "base/message_handler.h"
#include "base/thread_checker.h"
#include "libvoip/voip2/managers.h"
#include "libvoip/voip2/vie_wrap.h"
#include "libvoip/voip2/voe_wrap.h"
#include "recorder/mp4_async_writer.h"
#include "video/engine/video_engine.h"
#include "video/engine/vie_capture.h"

namespace talk_base {
class Thread;
} // namespace talk_base

namespace voip2 {

class LumoChannel : public talk_base::MessageHandler,
                    public webrtc::VoEMediaProcess,
                    public webrtc::ViERecordingCallback,
                    public Mp4AsyncWriterObserver {
public:
  enum MessageId : uint32_t { kMsgSnapTimer = 1, kMsgWriterOutput = 2, kMsgWriterFailed = 3 };

  LumoChannel(voip::VoEWrap *voe, voip::ViEWrap *vie, talk_base::Thread *thread,
              LumoChannelObserver *observer, const Mp4AsyncWriterFactory &writer_factory);
  ~LumoChannel() override;
  LumoChannel(const LumoChannel &) = delete;
  LumoChannel &operator=(const LumoChannel &) = delete;

  bool Start();
  void Stop();
  bool SetAudioEffect(int slot, voip::e_AudioEffect effect);
  bool SetAudioEffectLevel(float level);
  // The effects of the mask: every slot cleared at level 1, then the n-th name in slot n, then
  // the mask's level.
  void ApplyMaskEffects(const mask::MaskProp &properties);
  bool StartSnap(const std::string &snap_id, bool thumbnail, voip::VoipSnapMode mode,
                 int duration_s);
  bool CancelSnap(int flush_value);
  bool StopSnap(unsigned *counter_a, unsigned *counter_b);

  bool recording() const { return recording_; }

  // webrtc::VoEMediaProcess: the mixed recording, on the recording thread.
  void Process(int channel, int type, int16_t *samples, int samples_per_channel, int sample_rate_hz,
               bool stereo) override;
  // webrtc::ViERecordingCallback, on the capture thread.
  void OnRecordingFrame(const webrtc::VideoFrame &frame) override;
  // Mp4AsyncWriterObserver, on the writer's thread. The page gets the two values (offset and
  // size) with the bytes; the picture size is not passed on.
  void OnWriterOutput(unsigned value_a, unsigned value_b, const uint8_t *bytes, size_t length,
                      unsigned width, unsigned height) override;
  void OnWriterFailed() override;
  // talk_base::MessageHandler
  void OnMessage(talk_base::Message *message) override;

private:
  void Detach();
  void PostTimer();

  voip::VoEWrap *voe_;
  voip::ViEWrap *vie_;
  talk_base::Thread *thread_;
  LumoChannelObserver *observer_;
  std::atomic<bool> recording_{false};
  std::atomic<bool> thumbnail_wanted_{false};
  bool cancelled_ = false;
  int duration_s_ = 0;
  std::string snap_id_;
  std::unique_ptr<Mp4AsyncWriter> writer_;
  // Checked in the page's calls and the posted messages; the media and writer callbacks come
  // on their own threads.
  talk_base::ThreadChecker thread_checker_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_LUMO_CHANNEL_H_
