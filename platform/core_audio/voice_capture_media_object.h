// The voice-capture DMO of the sound layer: polled for output, it opens the capture endpoint
// and listens to the render endpoint its device-index property names, lines both up in time and
// hands out the captured audio with the echo of what was played removed, as 16 kHz mono PCM.
// Its properties are written before streaming starts. One thread at a time (the caller locks).
#ifndef PLATFORM_CORE_AUDIO_VOICE_CAPTURE_MEDIA_OBJECT_H_
#define PLATFORM_CORE_AUDIO_VOICE_CAPTURE_MEDIA_OBJECT_H_

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/core_audio/media_object_api.h"
#include "platform/core_audio/voice_capture_dmo.h"
#include "platform/sound_endpoints/endpoint_registry.h"
#include "platform/sound_endpoints/mono_timeline.h"

namespace core_audio {

class VoiceCaptureMediaObject : public IMediaObject, public IPropertyStore {
public:
  static constexpr int kBlockFrames = 160;
  // The echo path the canceller covers.
  static constexpr int kTailMs = 100;

  explicit VoiceCaptureMediaObject(sound_endpoints::EndpointRegistry *registry);

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  HRESULT GetValue(const PROPERTYKEY &key, PROPVARIANT *value) override;
  HRESULT SetValue(const PROPERTYKEY &key, const PROPVARIANT &value) override;

  HRESULT SetOutputType(uint32_t stream, const DMO_MEDIA_TYPE *type, uint32_t flags) override;
  HRESULT AllocateStreamingResources() override;
  HRESULT FreeStreamingResources() override;
  HRESULT ProcessOutput(uint32_t flags, uint32_t count, DMO_OUTPUT_DATA_BUFFER *buffers,
                        uint32_t *status) override;

private:
  ~VoiceCaptureMediaObject() override;
  bool PropertiesValid() const;
  void Capture(int64_t now_us);
  void CancelEcho(int64_t now_us);

  sound_endpoints::EndpointRegistry *const registry_;
  std::atomic<uint32_t> references_{1};
  std::vector<std::pair<PROPERTYKEY, PROPVARIANT>> properties_;
  bool output_type_set_ = false;
  std::unique_ptr<VoiceCaptureDmo> canceller_;
  std::shared_ptr<sound_endpoints::VirtualEndpoint> capture_;
  std::shared_ptr<sound_endpoints::VirtualEndpoint> render_;
  sound_endpoints::EndpointFormat capture_format_;
  int64_t capture_start_us_ = 0;
  int64_t captured_frames_ = 0;
  sound_endpoints::MonoTimeline heard_;
  // Written by the render endpoint's tap, which may outlive this object's streaming.
  std::shared_ptr<sound_endpoints::MonoTimeline> played_;
  int64_t next_tick_ = 0;
  std::deque<int16_t> output_;
};

} // namespace core_audio

#endif // PLATFORM_CORE_AUDIO_VOICE_CAPTURE_MEDIA_OBJECT_H_
