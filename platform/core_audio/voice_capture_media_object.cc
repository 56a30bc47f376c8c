/*
 * Serves echo-cancelled capture to a polling caller, with no thread of its own. After SetValue and
 * SetOutputType, AllocateStreamingResources starts the capture endpoint and puts a tap on the
 * render endpoint. ProcessOutput then pulls the captured frames due into one timeline, while the
 * tap fills the other, and reads both at the same ticks in fixed blocks. Cancelled blocks queue in
 * output_ until the caller's buffer has room. A non-null canceller_ marks the object as streaming.
 */
#include "platform/core_audio/voice_capture_media_object.h"

#include <algorithm>
#include <cstring>

#include "platform/core_audio/audio_client_api.h"

// Overwrites the struct without freeing what it held, so a type already in use goes through
// MoFreeMediaType first. The format block comes from new[], which MoFreeMediaType matches with
// delete[].
HRESULT MoInitMediaType(DMO_MEDIA_TYPE *type, uint32_t format_bytes) {
  if (!type)
    return E_POINTER;
  *type = DMO_MEDIA_TYPE();
  if (format_bytes > 0) {
    type->pbFormat = new (std::nothrow) uint8_t[format_bytes]();
    if (!type->pbFormat)
      return E_OUTOFMEMORY;
  }
  type->cbFormat = format_bytes;
  return S_OK;
}

HRESULT MoFreeMediaType(DMO_MEDIA_TYPE *type) {
  if (!type)
    return E_POINTER;
  delete[] type->pbFormat;
  type->pbFormat = nullptr;
  type->cbFormat = 0;
  SafeRelease(&type->pUnk);
  return S_OK;
}

namespace core_audio {

namespace {

// How long the canceller waits for the played audio of a moment before it takes silence.
constexpr int64_t kPlayedWaitTicks = sound_endpoints::MonoTimeline::kRate / 20;

bool IsMono16kPcm(const DMO_MEDIA_TYPE &type) {
  if (type.majortype != MEDIATYPE_Audio || type.subtype != MEDIASUBTYPE_PCM ||
      type.formattype != FORMAT_WaveFormatEx || !type.pbFormat ||
      type.cbFormat < sizeof(WAVEFORMATEX))
    return false;
  WAVEFORMATEX format;
  std::memcpy(&format, type.pbFormat, sizeof format);
  return format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels == 1 &&
         format.nSamplesPerSec == 16000 && format.wBitsPerSample == 16 && format.nBlockAlign == 2 &&
         format.nAvgBytesPerSec == 32000;
}

} // namespace

VoiceCaptureMediaObject::VoiceCaptureMediaObject(sound_endpoints::EndpointRegistry *registry)
    : registry_(registry) {}

VoiceCaptureMediaObject::~VoiceCaptureMediaObject() { FreeStreamingResources(); }

HRESULT VoiceCaptureMediaObject::QueryInterface(const IID &iid, void **out) {
  if (!out)
    return E_POINTER;
  if (iid == IMediaObject::kIid || iid == IID_IUnknown) {
    *out = static_cast<IMediaObject *>(this);
  } else if (iid == IPropertyStore::kIid) {
    *out = static_cast<IPropertyStore *>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

uint32_t VoiceCaptureMediaObject::AddRef() { return ++references_; }

uint32_t VoiceCaptureMediaObject::Release() {
  uint32_t left = --references_;
  if (left == 0)
    delete this;
  return left;
}

// A key that was never set still gives S_OK, with the value as PropVariantInit left it, so callers
// test vt.
HRESULT VoiceCaptureMediaObject::GetValue(const PROPERTYKEY &key, PROPVARIANT *value) {
  if (!value)
    return E_POINTER;
  PropVariantInit(value);
  for (const auto &property : properties_) {
    if (property.first == key)
      *value = property.second;
  }
  return S_OK;
}

// Accepts only the listed keys, each with its one variant type. A repeated key replaces the stored
// value, so properties_ holds at most one entry per key.
HRESULT VoiceCaptureMediaObject::SetValue(const PROPERTYKEY &key, const PROPVARIANT &value) {
  static const PROPERTYKEY kIntegers[] = {MFPKEY_WMAAECMA_SYSTEM_MODE, MFPKEY_WMAAECMA_FEATR_NS,
                                          MFPKEY_WMAAECMA_DEVICE_INDEXES};
  static const PROPERTYKEY kBooleans[] = {MFPKEY_WMAAECMA_DMO_SOURCE_MODE,
                                          MFPKEY_WMAAECMA_FEATURE_MODE,
                                          MFPKEY_WMAAECMA_MIC_GAIN_BOUNDER};
  bool integer = std::find(std::begin(kIntegers), std::end(kIntegers), key) != std::end(kIntegers);
  bool boolean = std::find(std::begin(kBooleans), std::end(kBooleans), key) != std::end(kBooleans);
  if ((!integer && !boolean) || (integer && value.vt != VT_I4) || (boolean && value.vt != VT_BOOL))
    return E_INVALIDARG;
  for (auto &property : properties_) {
    if (property.first == key) {
      property.second = value;
      return S_OK;
    }
  }
  properties_.emplace_back(key, value);
  return S_OK;
}

HRESULT VoiceCaptureMediaObject::SetOutputType(uint32_t stream, const DMO_MEDIA_TYPE *type,
                                               uint32_t) {
  if (stream != 0)
    return E_INVALIDARG;
  if (!type)
    return E_POINTER;
  if (!IsMono16kPcm(*type))
    return DMO_E_INVALIDTYPE;
  output_type_set_ = true;
  return S_OK;
}

bool VoiceCaptureMediaObject::PropertiesValid() const {
  PROPVARIANT source, mode;
  const_cast<VoiceCaptureMediaObject *>(this)->GetValue(MFPKEY_WMAAECMA_DMO_SOURCE_MODE, &source);
  const_cast<VoiceCaptureMediaObject *>(this)->GetValue(MFPKEY_WMAAECMA_SYSTEM_MODE, &mode);
  // Only polled single-channel echo cancellation is offered.
  return source.vt == VT_BOOL && source.boolVal != 0 && mode.vt == VT_I4 && mode.lVal == 0;
}

// Checks everything and starts the device before it touches the members, so a failure leaves the
// object not streaming. A call while streaming changes nothing; new device indexes take effect
// after FreeStreamingResources.
HRESULT VoiceCaptureMediaObject::AllocateStreamingResources() {
  if (!output_type_set_)
    return DMO_E_TYPE_NOT_SET;
  if (!PropertiesValid())
    return E_INVALIDARG;
  if (canceller_)
    return S_OK;
  PROPVARIANT indexes;
  GetValue(MFPKEY_WMAAECMA_DEVICE_INDEXES, &indexes);
  // The low half is the capture index, the high half the render index: 0x00020001 means capture 1,
  // render 2. The unsigned cast keeps the shift from copying a sign bit. Both are used only after
  // the vt check below.
  uint32_t capture_index = uint32_t(indexes.lVal) & 0xFFFF;
  uint32_t render_index = uint32_t(indexes.lVal) >> 16;
  auto captures = registry_->Endpoints(sound_endpoints::EndpointKind::kCapture);
  auto renders = registry_->Endpoints(sound_endpoints::EndpointKind::kRender);
  if (indexes.vt != VT_I4 || capture_index >= captures.size() || render_index >= renders.size())
    return E_INVALIDARG;
  std::unique_ptr<VoiceCaptureDmo> canceller(
      VoiceCaptureDmo::Create(sound_endpoints::MonoTimeline::kRate, kBlockFrames, kTailMs));
  if (!canceller)
    return E_FAIL;
  std::shared_ptr<sound_endpoints::VirtualEndpoint> capture = captures[capture_index];
  sound_endpoints::EndpointFormat format{sound_endpoints::MonoTimeline::kRate, 1};
  if (capture->CheckFormat(format, nullptr) != sound_endpoints::FormatSupport::kExact)
    format = capture->MixFormat();
  int64_t now = sound_endpoints::SteadyNowUs();
  if (!capture->Start(format, now))
    return AUDCLNT_E_DEVICE_INVALIDATED;
  canceller_ = std::move(canceller);
  capture_ = std::move(capture);
  capture_format_ = format;
  capture_start_us_ = now;
  captured_frames_ = 0;
  heard_.Clear();
  next_tick_ = sound_endpoints::MonoTimeline::TickAt(now) + 1;
  output_.clear();
  played_ = std::make_shared<sound_endpoints::MonoTimeline>();
  render_ = renders[render_index];
  // The tap holds its own reference to the timeline and not `this`, so a late call still writes to
  // live memory after played_ is reset.
  std::shared_ptr<sound_endpoints::MonoTimeline> played = played_;
  render_->SetPlayedTap(
      [played](const int16_t *samples, size_t frames,
               const sound_endpoints::EndpointFormat &played_format,
               int64_t first_us) { played->Push(samples, frames, played_format, first_us); });
  return S_OK;
}

// Detaches the tap, then stops the capture device, before dropping the references. The null checks
// let it run twice or with nothing allocated, as the destructor may do; properties and output type
// stay for another allocation.
HRESULT VoiceCaptureMediaObject::FreeStreamingResources() {
  if (render_)
    render_->SetPlayedTap(nullptr);
  if (capture_)
    capture_->Stop();
  render_.reset();
  capture_.reset();
  canceller_.reset();
  played_.reset();
  output_.clear();
  return S_OK;
}

void VoiceCaptureMediaObject::Capture(int64_t now_us) {
  int64_t due = capture_->FramesDue(now_us);
  if (due <= 0)
    return;
  std::vector<int16_t> samples(size_t(due) * capture_format_.channels);
  if (!capture_->Read(samples.data(), size_t(due)))
    return;
  // Time comes from the count of frames read, not from when the poll happened, so uneven polling
  // does not shift the audio: 24000 frames at 48000 Hz give 500000 us after the start.
  int64_t first_us = capture_start_us_ + captured_frames_ * 1000000 / capture_format_.sample_rate;
  heard_.Push(samples.data(), size_t(due), capture_format_, first_us);
  captured_frames_ += due;
}

void VoiceCaptureMediaObject::CancelEcho(int64_t now_us) {
  int16_t heard[kBlockFrames], played[kBlockFrames], cleaned[kBlockFrames];
  while (heard_.EndTick() >= next_tick_ + kBlockFrames) {
    // The speaker's audio of this moment may still be on its way; wait for it a little.
    int64_t block_end = next_tick_ + kBlockFrames;
    // The wait is a twentieth of a second, 50 ms counted from the block's end. Until then the
    // block stays pending, as next_tick_ has not moved; after that it is processed with what
    // played_ gives, so a silent render endpoint cannot stall capture.
    if (played_->EndTick() < block_end &&
        sound_endpoints::MonoTimeline::TickAt(now_us) - block_end < kPlayedWaitTicks)
      break;
    heard_.Read(next_tick_, kBlockFrames, heard);
    played_->Read(next_tick_, kBlockFrames, played);
    canceller_->Process(heard, played, cleaned);
    output_.insert(output_.end(), cleaned, cleaned + kBlockFrames);
    next_tick_ = block_end;
  }
}

// Captures and cancels before it asks for the buffer, so if GetBufferAndLength or GetMaxLength
// fails the new audio stays queued. Samples go after the bytes the buffer already holds, and a
// poll with nothing ready still returns S_OK.
HRESULT VoiceCaptureMediaObject::ProcessOutput(uint32_t, uint32_t count,
                                               DMO_OUTPUT_DATA_BUFFER *buffers, uint32_t *status) {
  if (!buffers || !status)
    return E_POINTER;
  if (count != 1 || !buffers[0].pBuffer)
    return E_INVALIDARG;
  if (!canceller_)
    return DMO_E_TYPE_NOT_SET;
  *status = 0;
  buffers[0].dwStatus = 0;
  int64_t now = sound_endpoints::SteadyNowUs();
  Capture(now);
  CancelEcho(now);
  uint8_t *data = nullptr;
  uint32_t length = 0, capacity = 0;
  HRESULT hr = buffers[0].pBuffer->GetBufferAndLength(&data, &length);
  if (SUCCEEDED(hr))
    hr = buffers[0].pBuffer->GetMaxLength(&capacity);
  if (FAILED(hr))
    return hr;
  // With a capacity of 640 bytes and 101 in use, 539 are left and 269 samples fit; the odd byte is
  // unused. The inner min keeps the unsigned subtraction from wrapping when length exceeds
  // capacity.
  size_t samples = std::min<size_t>(output_.size(), (capacity - std::min(length, capacity)) / 2);
  for (size_t i = 0; i < samples; ++i) {
    int16_t sample = output_[i];
    std::memcpy(data + length + 2 * i, &sample, 2);
  }
  output_.erase(output_.begin(), output_.begin() + samples);
  hr = buffers[0].pBuffer->SetLength(length + uint32_t(samples * 2));
  if (FAILED(hr))
    return hr;
  // With 480 samples queued and 269 taken, 211 remain and the flag tells the caller to poll again.
  if (!output_.empty())
    buffers[0].dwStatus |= DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
  return S_OK;
}

} // namespace core_audio
