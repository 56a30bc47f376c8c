// The engine's one set of local media flags: what the user asked for (audio, video), what blocks
// it (OS events, a failed camera), and the device resume flags around an audio block. Setting
// them reports what changed so the engine can tell the sessions, the transport and the devices.
// Lives on "voip.w".
#ifndef LIBVOIP_VOIP2_LOCAL_MEDIA_FLAGS_H_
#define LIBVOIP_VOIP2_LOCAL_MEDIA_FLAGS_H_

namespace voip2 {

struct LocalMediaValues {
  bool audio_on = true;
  bool video_on = false;
  bool video_block_a = false;
  bool video_block_b = false;
  bool audio_block = false;
  bool camera_failed = false;
  bool microphone_resume = true;
  bool speaker_resume = true;

  bool operator==(const LocalMediaValues &o) const;
  bool operator!=(const LocalMediaValues &o) const { return !(*this == o); }
};

// A device mute the routine asks for; the engine applies and reports it only when it differs
// from the device's current mute.
struct MuteRequest {
  bool requested = false;
  bool mute = false;
};

struct LocalMediaChange {
  bool changed = false; // false: nothing else applies
  bool audio_sent_changed = false;
  bool video_sent_changed = false;
  bool video_block_b_changed = false;
  MuteRequest microphone;
  MuteRequest speaker;
};

class LocalMediaFlags {
public:
  const LocalMediaValues &values() const { return values_; }
  bool AudioSent() const { return values_.audio_on && !values_.audio_block; }
  bool VideoSent() const {
    return values_.video_on && !values_.video_block_a && !values_.video_block_b &&
           !values_.camera_failed;
  }

  // An audio block mutes both devices and keeps the resume flags to restore when it ends, so a
  // microphone the user had muted stays muted afterwards.
  LocalMediaChange Set(const LocalMediaValues &next);

private:
  LocalMediaValues values_;
  bool saved_microphone_resume_ = false;
  bool saved_speaker_resume_ = false;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_LOCAL_MEDIA_FLAGS_H_
