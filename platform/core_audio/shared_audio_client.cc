/*
 * Streams 16-bit PCM between an application and one virtual endpoint. Initialize fixes the format,
 * buffer length and session; Start then runs a device thread that wakes once per period, moves the
 * frames that are due and sets the application's event. Rendered samples go from open_buffer_
 * through queued_ to the endpoint, and captured ones from the endpoint through packets_ to the
 * application. The application reaches these queues through service objects that hold a reference
 * to the client. lock_ guards the state shared with the device thread, and position_ counts the
 * moved frames for the clock and the packet times.
 */
#include "platform/core_audio/shared_audio_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace core_audio {

namespace {

// Accepts only 16-bit PCM whose derived fields agree with each other. Stereo at 44100 Hz needs a
// block of 2 * 2 = 4 bytes and 44100 * 4 = 176400 bytes per second; any other value is refused.
// `out` is written only on success.
bool ToEndpointFormat(const WAVEFORMATEX *format, sound_endpoints::EndpointFormat *out) {
  if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16 ||
      format->nChannels == 0 || format->nSamplesPerSec == 0 ||
      format->nBlockAlign != format->nChannels * 2 ||
      format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign)
    return false;
  out->sample_rate = int(format->nSamplesPerSec);
  out->channels = format->nChannels;
  return true;
}

// Each service keeps its client alive and forwards to it.
class RenderService : public ComObject<IAudioRenderClient> {
public:
  // The reference lets the application release the client first and keep using the service. The
  // client is then destroyed with its last service.
  explicit RenderService(SharedAudioClient *client) : client_(client) { client_->AddRef(); }
  HRESULT GetBuffer(uint32_t frames, uint8_t **data) override {
    return client_->GetRenderBuffer(frames, data);
  }
  HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) override {
    return client_->ReleaseRenderBuffer(frames, flags);
  }

protected:
  ~RenderService() override { client_->Release(); }

private:
  SharedAudioClient *const client_;
};

class CaptureService : public ComObject<IAudioCaptureClient> {
public:
  explicit CaptureService(SharedAudioClient *client) : client_(client) { client_->AddRef(); }
  HRESULT GetBuffer(uint8_t **data, uint32_t *frames, uint32_t *flags, uint64_t *position,
                    uint64_t *qpc_position) override {
    return client_->GetCaptureBuffer(data, frames, flags, position, qpc_position);
  }
  HRESULT ReleaseBuffer(uint32_t frames) override { return client_->ReleaseCaptureBuffer(frames); }
  HRESULT GetNextPacketSize(uint32_t *frames) override { return client_->NextPacketSize(frames); }

protected:
  ~CaptureService() override { client_->Release(); }

private:
  SharedAudioClient *const client_;
};

class ClockService : public ComObject<IAudioClock> {
public:
  explicit ClockService(SharedAudioClient *client) : client_(client) { client_->AddRef(); }
  HRESULT GetFrequency(uint64_t *frequency) override {
    return client_->ClockPosition(frequency, nullptr, nullptr);
  }
  HRESULT GetPosition(uint64_t *position, uint64_t *qpc_position) override {
    return client_->ClockPosition(nullptr, position, qpc_position);
  }

protected:
  ~ClockService() override { client_->Release(); }

private:
  SharedAudioClient *const client_;
};

} // namespace

SharedAudioClient::SharedAudioClient(std::shared_ptr<sound_endpoints::VirtualEndpoint> endpoint)
    : endpoint_(std::move(endpoint)) {}

// Joins the device thread first, since it uses the members that are about to be destroyed.
SharedAudioClient::~SharedAudioClient() { StopDeviceThread(); }

WAVEFORMATEX SharedAudioClient::ToWaveFormat(const sound_endpoints::EndpointFormat &format) {
  WAVEFORMATEX wave = {};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = uint16_t(format.channels);
  wave.nSamplesPerSec = uint32_t(format.sample_rate);
  wave.wBitsPerSample = 16;
  wave.nBlockAlign = uint16_t(format.channels * 2);
  wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
  return wave;
}

HRESULT SharedAudioClient::IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX *format,
                                             WAVEFORMATEX *closest) {
  if (!format)
    return E_POINTER;
  sound_endpoints::EndpointFormat wanted;
  if (mode != AUDCLNT_SHAREMODE_SHARED || !ToEndpointFormat(format, &wanted))
    return AUDCLNT_E_UNSUPPORTED_FORMAT;
  sound_endpoints::EndpointFormat nearest;
  switch (endpoint_->CheckFormat(wanted, &nearest)) {
  case sound_endpoints::FormatSupport::kExact:
    return S_OK;
  case sound_endpoints::FormatSupport::kClosestMatch:
    // The suggestion is optional and is written only together with S_FALSE; the other results
    // leave it untouched.
    if (closest)
      *closest = ToWaveFormat(nearest);
    return S_FALSE;
  case sound_endpoints::FormatSupport::kUnsupported:
    break;
  }
  return AUDCLNT_E_UNSUPPORTED_FORMAT;
}

HRESULT SharedAudioClient::GetMixFormat(WAVEFORMATEX *format) {
  if (!format)
    return E_POINTER;
  *format = ToWaveFormat(endpoint_->MixFormat());
  return S_OK;
}

// Both values are constants, so this works before Initialize and takes no lock.
HRESULT SharedAudioClient::GetDevicePeriod(REFERENCE_TIME *default_period,
                                           REFERENCE_TIME *minimum) {
  if (default_period)
    *default_period = kDevicePeriod;
  if (minimum)
    *minimum = kMinimumPeriod;
  return S_OK;
}

HRESULT SharedAudioClient::Initialize(AUDCLNT_SHAREMODE mode, uint32_t flags,
                                      REFERENCE_TIME duration, REFERENCE_TIME,
                                      const WAVEFORMATEX *format, const GUID *session) {
  if (!format)
    return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (initialized_)
    return AUDCLNT_E_ALREADY_INITIALIZED;
  sound_endpoints::EndpointFormat wanted;
  // Only an exact match will do: the client doesn't convert, so a caller given a closest match
  // must initialize with that format itself.
  if (mode != AUDCLNT_SHAREMODE_SHARED || !ToEndpointFormat(format, &wanted) ||
      endpoint_->CheckFormat(wanted, nullptr) != sound_endpoints::FormatSupport::kExact)
    return AUDCLNT_E_UNSUPPORTED_FORMAT;
  if (duration < 0)
    return E_INVALIDARG;
  bool render = endpoint_->kind() == sound_endpoints::EndpointKind::kRender;
  REFERENCE_TIME least = render ? kMinimumRenderBuffer : kMinimumCaptureBuffer;
  REFERENCE_TIME length = std::max(duration, least);
  // Converts 100 ns units to frames, rounding up so that the buffer is never shorter than asked. A
  // length of 105000 at 44100 Hz is 463.05 frames and becomes 464.
  buffer_frames_ = uint32_t((length * wanted.sample_rate + 9999999) / 10000000);
  format_ = wanted;
  event_driven_ = (flags & AUDCLNT_STREAMFLAGS_EVENTCALLBACK) != 0;
  std::wstring endpoint_id(endpoint_->id().begin(), endpoint_->id().end());
  session_ = AudioSession::For(endpoint_id, session ? *session : GUID_NULL);
  // Set last, so a call refused above leaves the client uninitialized and it can be tried again.
  initialized_ = true;
  return S_OK;
}

HRESULT SharedAudioClient::GetBufferSize(uint32_t *frames) {
  if (!frames)
    return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  *frames = buffer_frames_;
  return S_OK;
}

HRESULT SharedAudioClient::GetStreamLatency(REFERENCE_TIME *latency) {
  if (!latency)
    return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  *latency = kStreamLatency;
  return S_OK;
}

HRESULT SharedAudioClient::GetCurrentPadding(uint32_t *frames) {
  if (!frames)
    return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  // queued_ holds interleaved samples, so 960 samples in stereo are 480 frames. For capture the
  // count includes a packet that the application has open, until it is released.
  if (endpoint_->kind() == sound_endpoints::EndpointKind::kRender) {
    *frames = uint32_t(queued_.size() / format_.channels);
  } else {
    *frames = packet_frames_;
  }
  return S_OK;
}

HRESULT SharedAudioClient::SetEventHandle(HANDLE event) {
  if (!event)
    return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  if (!event_driven_)
    return E_INVALIDARG;
  // The handle is only borrowed. The device thread sets it every period, so the application must
  // keep it open until Stop has returned.
  event_ = event;
  return S_OK;
}

HRESULT SharedAudioClient::GetService(const IID &iid, void **out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  bool render = endpoint_->kind() == sound_endpoints::EndpointKind::kRender;
  if (iid == IAudioRenderClient::kIid) {
    if (!render)
      return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
    *out = static_cast<IAudioRenderClient *>(new RenderService(this));
  } else if (iid == IAudioCaptureClient::kIid) {
    if (render)
      return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
    *out = static_cast<IAudioCaptureClient *>(new CaptureService(this));
  } else if (iid == IAudioClock::kIid) {
    *out = static_cast<IAudioClock *>(new ClockService(this));
  } else {
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT SharedAudioClient::Start() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  if (running_)
    return AUDCLNT_E_NOT_STOPPED;
  // Without this check an event-driven application would wait for a signal that never comes.
  if (event_driven_ && !event_)
    return AUDCLNT_E_EVENTHANDLE_NOT_SET;
  if (!endpoint_->Start(format_, sound_endpoints::SteadyNowUs()))
    return AUDCLNT_E_DEVICE_INVALIDATED;
  QueryPerformanceCounter(&start_qpc_);
  // Moves the start back by the time already played or recorded, so that packet times continue
  // after a stop. With position_ at 48000 and a rate of 48000, the start lies 10000000 ticks, one
  // second, before now.
  start_qpc_ -= int64_t(position_ * 10000000 / uint64_t(format_.sample_rate));
  running_ = true;
  stopping_ = false;
  // The thread object must not be joinable here, as assigning over a running thread ends the
  // process. running_ guarantees that, because it turns false only after the join. The new thread
  // blocks on lock_ until Start returns.
  device_thread_ = std::thread(&SharedAudioClient::RunDevice, this);
  return S_OK;
}

HRESULT SharedAudioClient::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!initialized_)
      return AUDCLNT_E_NOT_INITIALIZED;
    if (!running_)
      return S_FALSE;
  }
  // The block above has released lock_ by now; StopDeviceThread takes it again, and the mutex is
  // not recursive.
  StopDeviceThread();
  return S_OK;
}

// Shared by Stop and the destructor, so it must also cope with a client that was never started:
// there is then no thread to join and no endpoint to stop.
void SharedAudioClient::StopDeviceThread() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without holding lock_, because the device thread needs the lock to see stopping_ and
  // leave its loop.
  if (device_thread_.joinable())
    device_thread_.join();
  std::lock_guard<std::mutex> hold(lock_);
  if (running_)
    endpoint_->Stop();
  running_ = false;
}

HRESULT SharedAudioClient::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  if (running_)
    return AUDCLNT_E_NOT_STOPPED;
  queued_.clear();
  packets_.clear();
  packet_frames_ = 0;
  // Start derives its time base from position_, so after a reset the clock and the packet times
  // begin anew.
  position_ = 0;
  return S_OK;
}

void SharedAudioClient::RunDevice() {
  auto next = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopping_) {
    // Each deadline follows from the previous one, not from the present time, so delays don't add
    // up. After a late wake-up the next deadlines may already have passed, and the loop catches up
    // at once. Dividing by 10 turns 100 ns units into microseconds.
    next += std::chrono::microseconds(kDevicePeriod / 10);
    if (wake_.wait_until(hold, next, [this] { return stopping_; }))
      break;
    MoveFrames(sound_endpoints::SteadyNowUs());
    // Set every period, even when no frames moved, so the application should ask how much room or
    // data there is.
    if (event_)
      SetEvent(event_);
  }
}

// Runs on the device thread with lock_ held. The endpoint decides from the time how many frames
// are due, so a late call moves more of them.
void SharedAudioClient::MoveFrames(int64_t now_us) {
  int64_t due = endpoint_->FramesDue(now_us);
  if (due <= 0)
    return;
  const size_t channels = size_t(format_.channels);
  if (endpoint_->kind() == sound_endpoints::EndpointKind::kRender) {
    // A late application is not padded with silence: the endpoint takes the frames when
    // they come, so what it records is what the application played.
    size_t frames = std::min<size_t>(size_t(due), queued_.size() / channels);
    std::vector<int16_t> samples(queued_.begin(), queued_.begin() + frames * channels);
    queued_.erase(queued_.begin(), queued_.begin() + frames * channels);
    float gain = session_->Gain();
    if (gain != 1.0f) {
      for (int16_t &sample : samples)
        sample = int16_t(std::lround(sample * gain));
    }
    // Only frames the endpoint accepted advance the position. With 480 due and 300 queued, it
    // grows by 300.
    if (frames > 0 && endpoint_->Write(samples.data(), frames))
      position_ += frames;
    return;
  }
  // A device records in periods whatever the thread that moves its frames is doing: frames
  // due after a late wake-up come as several packets, and the overrun drops the oldest.
  const int64_t period_frames =
      std::max<int64_t>(1, int64_t(format_.sample_rate) * kDevicePeriod / 10000000);
  for (; due > 0; due -= period_frames)
    if (!CapturePacket(uint32_t(std::min(due, period_frames))))
      return;
}

bool SharedAudioClient::CapturePacket(uint32_t frames) {
  Packet packet;
  packet.frames = frames;
  packet.samples.resize(size_t(frames) * size_t(format_.channels));
  if (!endpoint_->Read(packet.samples.data(), frames))
    return false;
  packet.position = position_;
  // Derived from the position and not from the clock, so a late wake-up doesn't shift it: frame
  // 480 at 48000 Hz is stamped 100000 ticks after the start.
  packet.qpc_time = uint64_t(start_qpc_) + position_ * 10000000 / uint64_t(format_.sample_rate);
  position_ += frames;
  // Counts the new packet before it is queued, so the loop makes room for it. With a buffer of
  // 1000 frames and two packets of 480 waiting, a third makes 1440, and dropping one leaves 960.
  // Nothing is dropped while a packet is open, because the application holds a pointer into the
  // front one.
  packet_frames_ += packet.frames;
  // A full buffer loses its oldest packets, as a device overrun does.
  while (!packets_.empty() && !packet_open_ && packet_frames_ > buffer_frames_) {
    packet_frames_ -= packets_.front().frames;
    packets_.pop_front();
    discontinuity_ = true;
  }
  packet.flags = discontinuity_ ? AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY : 0;
  discontinuity_ = false;
  packets_.push_back(std::move(packet));
  return true;
}

HRESULT SharedAudioClient::GetRenderBuffer(uint32_t frames, uint8_t **data) {
  if (!data)
    return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  if (open_frames_ > 0)
    return AUDCLNT_E_OUT_OF_ORDER;
  uint32_t queued = uint32_t(queued_.size() / format_.channels);
  // Can't wrap around: one buffer is open at a time and is granted only from free space, so queued
  // never exceeds buffer_frames_. With 1000 frames and 700 queued, up to 300 are granted.
  if (frames > buffer_frames_ - queued)
    return AUDCLNT_E_BUFFER_TOO_LARGE;
  // The application writes into this separate block, so the device thread can go on draining
  // queued_ meanwhile. The pointer is good until the next GetBuffer.
  open_buffer_.assign(size_t(frames) * format_.channels, 0);
  open_frames_ = frames;
  *data = reinterpret_cast<uint8_t *>(open_buffer_.data());
  return S_OK;
}

HRESULT SharedAudioClient::ReleaseRenderBuffer(uint32_t frames, uint32_t flags) {
  std::lock_guard<std::mutex> hold(lock_);
  // Fewer frames than were opened may be released, and the rest are discarded. Without an open
  // buffer any count above 0 is refused.
  if (frames > open_frames_)
    return E_INVALIDARG;
  size_t samples = size_t(frames) * format_.channels;
  if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
    queued_.insert(queued_.end(), samples, 0);
  else
    queued_.insert(queued_.end(), open_buffer_.begin(), open_buffer_.begin() + samples);
  open_frames_ = 0;
  return S_OK;
}

HRESULT SharedAudioClient::GetCaptureBuffer(uint8_t **data, uint32_t *frames, uint32_t *flags,
                                            uint64_t *position, uint64_t *qpc_position) {
  if (!data || !frames || !flags)
    return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  if (packet_open_)
    return AUDCLNT_E_OUT_OF_ORDER;
  if (packets_.empty()) {
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    return AUDCLNT_S_BUFFER_EMPTY;
  }
  // The data is handed out in place, not copied, so the packet stays at the front of the queue
  // until it is released.
  Packet &packet = packets_.front();
  *data = reinterpret_cast<uint8_t *>(packet.samples.data());
  *frames = packet.frames;
  *flags = packet.flags;
  if (position)
    *position = packet.position;
  if (qpc_position)
    *qpc_position = packet.qpc_time;
  packet_open_ = true;
  return S_OK;
}

HRESULT SharedAudioClient::ReleaseCaptureBuffer(uint32_t frames) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!packet_open_)
    return AUDCLNT_E_OUT_OF_ORDER;
  packet_open_ = false;
  // Releasing none keeps the packet for the next call.
  if (frames == 0)
    return S_OK;
  // A packet is taken whole: a count other than its full size leaves it queued.
  if (frames != packets_.front().frames)
    return E_INVALIDARG;
  packet_frames_ -= frames;
  packets_.pop_front();
  return S_OK;
}

HRESULT SharedAudioClient::NextPacketSize(uint32_t *frames) {
  if (!frames)
    return E_POINTER;
  std::lock_guard<std::mutex> hold(lock_);
  *frames = packets_.empty() ? 0 : packets_.front().frames;
  return S_OK;
}

// Position divided by frequency gives seconds: 96000 frames at 48000 are 2 seconds. Each output
// may be null, which lets ClockService serve both of its methods from here.
HRESULT SharedAudioClient::ClockPosition(uint64_t *frequency, uint64_t *position,
                                         uint64_t *qpc_position) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!initialized_)
    return AUDCLNT_E_NOT_INITIALIZED;
  if (frequency)
    *frequency = uint64_t(format_.sample_rate);
  if (position)
    *position = position_;
  if (qpc_position) {
    int64_t now;
    // Read under the same lock as the position, so the device thread can't move frames between the
    // two readings.
    QueryPerformanceCounter(&now);
    *qpc_position = uint64_t(now);
  }
  return S_OK;
}

} // namespace core_audio
