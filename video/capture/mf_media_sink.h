// The media sink of Media Foundation camera preview: it owns the one stream sink, keeps the
// capability the capture asked for and the presentation clock, and starts the stream sink when
// the clock starts. Serialises its operations with its own lock; reference counted.
#ifndef VIDEO_CAPTURE_MF_MEDIA_SINK_H_
#define VIDEO_CAPTURE_MF_MEDIA_SINK_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/critical_section_wrapper.h"
#include "platform/media_foundation/mfapi.h"
#include "video/capture/video_capture_module.h"

namespace webrtc {

class MFStreamSink_t;

class MFMediaSink_t : public IMFMediaSink, public IMFClockStateSink {
public:
  MFMediaSink_t();

  HRESULT QueryInterface(const IID &iid, void **out) override;
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override;

  HRESULT GetCharacteristics(DWORD *characteristics) override;
  HRESULT AddStreamSink(DWORD id, IMFMediaType *type, IMFStreamSink **sink) override;
  HRESULT RemoveStreamSink(DWORD id) override;
  HRESULT GetStreamSinkCount(DWORD *count) override;
  HRESULT GetStreamSinkByIndex(DWORD index, IMFStreamSink **sink) override;
  HRESULT GetStreamSinkById(DWORD id, IMFStreamSink **sink) override;
  HRESULT SetPresentationClock(IMFPresentationClock *clock) override;
  HRESULT GetPresentationClock(IMFPresentationClock **clock) override;
  HRESULT Shutdown() override;

  HRESULT OnClockStart(MFTIME system_time, int64_t start_offset) override;
  HRESULT OnClockStop(MFTIME system_time) override;
  HRESULT OnClockPause(MFTIME system_time) override;
  HRESULT OnClockRestart(MFTIME system_time) override;
  HRESULT OnClockSetRate(MFTIME system_time, float rate) override;

  HRESULT Init(VideoCaptureExternal *receiver, const VideoCaptureCapability &capability);
  void SetCapability(const VideoCaptureCapability &capability);
  VideoCaptureCapability Capability() const;

private:
  ~MFMediaSink_t();
  HRESULT CheckShutdown() const { return shut_down_ ? MF_E_SHUTDOWN : S_OK; }

  MFStreamSink_t *stream_sink_ = nullptr;
  std::unique_ptr<CriticalSectionWrapper> lock_;
  bool shut_down_ = false;
  VideoCaptureCapability capability_;
  IMFPresentationClock *clock_ = nullptr;
  std::atomic<uint32_t> references_{1};
};

} // namespace webrtc

#endif // VIDEO_CAPTURE_MF_MEDIA_SINK_H_
