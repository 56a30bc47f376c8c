// A shared-mode stream on one endpoint: the application side fills (render) or drains (capture)
// a buffer, and a device thread of the client's own moves the frames between that buffer and the
// endpoint every device period in real time, signalling the client's event each time. Any
// thread; one lock guards the buffer and the stream state.
#ifndef PLATFORM_CORE_AUDIO_SHARED_AUDIO_CLIENT_H_
#define PLATFORM_CORE_AUDIO_SHARED_AUDIO_CLIENT_H_

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core_audio/audio_client_api.h"
#include "platform/core_audio/audio_session.h"
#include "platform/sound_endpoints/virtual_endpoint.h"

namespace core_audio {

class SharedAudioClient : public ComObject<IAudioClient> {
public:
  static constexpr REFERENCE_TIME kDevicePeriod = 100000; // 10 ms
  static constexpr REFERENCE_TIME kMinimumPeriod = 30000;
  static constexpr REFERENCE_TIME kStreamLatency = 50000;
  // The least buffer a stream gets: two periods for render, ten for capture, so that a late
  // application thread finds its packets still there.
  static constexpr REFERENCE_TIME kMinimumRenderBuffer = 2 * kDevicePeriod;
  static constexpr REFERENCE_TIME kMinimumCaptureBuffer = 10 * kDevicePeriod;

  explicit SharedAudioClient(std::shared_ptr<sound_endpoints::VirtualEndpoint> endpoint);

  HRESULT Initialize(AUDCLNT_SHAREMODE mode, uint32_t flags, REFERENCE_TIME duration,
                     REFERENCE_TIME periodicity, const WAVEFORMATEX *format,
                     const GUID *session) override;
  HRESULT GetBufferSize(uint32_t *frames) override;
  HRESULT GetStreamLatency(REFERENCE_TIME *latency) override;
  HRESULT GetCurrentPadding(uint32_t *frames) override;
  HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX *format,
                            WAVEFORMATEX *closest) override;
  HRESULT GetMixFormat(WAVEFORMATEX *format) override;
  HRESULT GetDevicePeriod(REFERENCE_TIME *default_period, REFERENCE_TIME *minimum) override;
  HRESULT Start() override;
  HRESULT Stop() override;
  HRESULT Reset() override;
  HRESULT SetEventHandle(HANDLE event) override;
  HRESULT GetService(const IID &iid, void **out) override;

  // Service calls (the render, capture and clock objects forward here).
  HRESULT GetRenderBuffer(uint32_t frames, uint8_t **data);
  HRESULT ReleaseRenderBuffer(uint32_t frames, uint32_t flags);
  HRESULT GetCaptureBuffer(uint8_t **data, uint32_t *frames, uint32_t *flags, uint64_t *position,
                           uint64_t *qpc_position);
  HRESULT ReleaseCaptureBuffer(uint32_t frames);
  HRESULT NextPacketSize(uint32_t *frames);
  HRESULT ClockPosition(uint64_t *frequency, uint64_t *position, uint64_t *qpc_position);

  static WAVEFORMATEX ToWaveFormat(const sound_endpoints::EndpointFormat &format);

protected:
  ~SharedAudioClient() override;

private:
  struct Packet {
    std::vector<int16_t> samples;
    uint32_t frames;
    uint32_t flags;
    uint64_t position;
    uint64_t qpc_time;
  };

  void RunDevice();
  // Reads one capture packet of `frames` from the endpoint; false when the endpoint gave none.
  bool CapturePacket(uint32_t frames);
  void MoveFrames(int64_t now_us);
  void StopDeviceThread();

  const std::shared_ptr<sound_endpoints::VirtualEndpoint> endpoint_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool initialized_ = false;
  bool running_ = false;
  bool stopping_ = false;
  bool event_driven_ = false;
  HANDLE event_ = nullptr;
  sound_endpoints::EndpointFormat format_;
  std::shared_ptr<AudioSession> session_;
  uint32_t buffer_frames_ = 0;
  uint64_t position_ = 0;
  int64_t start_qpc_ = 0;
  // Render: frames queued for the device, interleaved, and the application's open buffer.
  std::deque<int16_t> queued_;
  std::vector<int16_t> open_buffer_;
  uint32_t open_frames_ = 0;
  // Capture: packets the device made, oldest first.
  std::deque<Packet> packets_;
  uint32_t packet_frames_ = 0;
  bool packet_open_ = false;
  bool discontinuity_ = false;
  std::thread device_thread_;
};

} // namespace core_audio

#endif // PLATFORM_CORE_AUDIO_SHARED_AUDIO_CLIENT_H_
