/*
 * Plays and records through WASAPI in shared mode, as 16-bit PCM exchanged with the attached
 * AudioDeviceBuffer in 10 ms blocks. A device is selected, InitPlayout or InitRecording opens its
 * stream, and the start call launches a worker thread and waits for its started event. The stop
 * call signals shutdown and joins the thread, after which the stream must be initialised again.
 * With the built-in echo canceller the recording comes from a DMO instead. Two helper threads
 * carry the microphone level to and from the gain control. Where both locks are held, lock_ is
 * taken before volume_lock_.
 */
#include "audio/device/audio_device_windows_core.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/device/audio_device_buffer.h"
#include "audio/device/device_text.h"
#include "audio/device/media_buffer_impl.h"

namespace webrtc {

namespace {

// As a device index in DeviceName this asks for the default communications device; it is what -1
// becomes in a uint16_t.
constexpr uint16_t kDefaultIndex = 0xFFFF;
// The kind that selects the console default device; other kinds select the communications default,
// see RoleForKind.
constexpr int kDefaultDevice = -2;
// With a fixed buffer PlayoutBuffer returns the size that was set; with an adaptive one it returns
// the current playout delay.
constexpr int kFixedBufferSize = 0;
constexpr int kAdaptiveBufferSize = 1;
constexpr uint32_t kStartTimeoutMs = 1000;
// A running stream signals far more often than this, so the render thread treats a timeout as a
// failed device.
constexpr uint32_t kRenderWaitMs = 500;
// About one block. Here a timeout is no error: the capture thread looks for packets anyway, so a
// missed signal costs little.
constexpr uint32_t kCaptureWaitMs = 10;
// Half of a 10 ms block, so a finished block waits briefly at most before it is fetched.
constexpr uint32_t kDmoPollMs = 5;
constexpr uint32_t kMicLevelPollMs = 1000;
// In order of preference: the first rate the device accepts is used, so moving an entry changes
// what most devices run at.
constexpr uint32_t kCandidateRates[] = {48000, 44100, 16000, 96000, 32000, 8000};
constexpr const char *kNotAvailable = "<Device not available>";
// Volumes are 0..255 to the caller and 0.0..1.0 to the system; this factor converts between them.
// It must stay equal to the maximum the constant getters below return.
constexpr float kMaxVolume = 255.0f;

// The failure text the system would give; there is no log to put it in.
void DropError(HRESULT hr) {
  // The text takes 36 characters and a terminator, so it fits; snprintf would cut it otherwise.
  char details[64];
  std::snprintf(details, sizeof details, "Error details: error code 0x%08X", unsigned(hr));
  (void)details;
}

// Returns the placeholder text when the property can't be read, so the result is never empty
// through a failed call and a device list still has an entry to show.
std::string FriendlyName(IMMDevice *endpoint) {
  IPropertyStore *store = nullptr;
  std::string name = kNotAvailable;
  if (SUCCEEDED(endpoint->OpenPropertyStore(STGM_READ, &store))) {
    PROPVARIANT value;
    PropVariantInit(&value);
    // GetValue can succeed with an empty variant when the property is missing, so the type is
    // checked before the string pointer is used. The text is converted before PropVariantClear
    // frees it.
    if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR)
      name = WideToUtf8(value.pwszVal);
    PropVariantClear(&value);
    store->Release();
  }
  return name;
}

std::string EndpointId(IMMDevice *endpoint) {
  std::wstring id;
  if (FAILED(endpoint->GetId(&id)))
    return kNotAvailable;
  return WideToUtf8(id);
}

ERole RoleForKind(int kind) { return kind == kDefaultDevice ? eConsole : eCommunications; }

// Reset works only on a stopped stream, hence the order. It drops the data still queued, which an
// ordinary stop leaves alone.
void StopAndReset(IAudioClient *client) {
  if (client) {
    client->Stop();
    client->Reset();
  }
}

} // namespace

// One shutdown event serves three capture threads (the recorder and both level helpers). It
// therefore has to stay set until StopRecording resets it, whereas the playout shutdown event has
// a single waiter and is used up by its wait.
AudioDeviceWindowsCore::AudioDeviceWindowsCore(int32_t /*id*/)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()),
      volume_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      render_samples_ready_(CreateEvent(false)), render_started_(CreateEvent(false)),
      render_shutdown_(CreateEvent(false)), capture_samples_ready_(CreateEvent(false)),
      capture_started_(CreateEvent(false)), capture_shutdown_(CreateEvent(true)),
      set_mic_volume_(CreateEvent(false)) {
  // The result is kept because the destructor may balance only a successful call. S_FALSE, for a
  // thread already initialised, counts as success and needs its CoUninitialize too.
  com_init_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // The multimedia scheduler is looked up at run time and optional: without the library or one of
  // its functions the audio threads run at their normal priority.
  avrt_library_ = LoadLibraryA("Avrt.dll");
  if (avrt_library_) {
    revert_mm_thread_ = reinterpret_cast<AvRevertMmThreadCharacteristicsFn>(
        GetProcAddress(avrt_library_, "AvRevertMmThreadCharacteristics"));
    set_mm_thread_ = reinterpret_cast<AvSetMmThreadCharacteristicsAFn>(
        GetProcAddress(avrt_library_, "AvSetMmThreadCharacteristicsA"));
    set_mm_priority_ = reinterpret_cast<AvSetMmThreadPriorityFn>(
        GetProcAddress(avrt_library_, "AvSetMmThreadPriority"));
    // All three functions or none: a thread that joined but could not leave again would hold its
    // task past its end.
    mmcss_available_ = revert_mm_thread_ && set_mm_thread_ && set_mm_priority_;
  }
  // The result is not checked here. Without an enumerator RefreshDeviceCount returns -1 and
  // DefaultEndpoint null, so selecting a device fails and the later steps with it.
  CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IMMDeviceEnumerator::kIid,
                   reinterpret_cast<void **>(&enumerator_));
  // Without the DMO the built-in echo canceller can't be switched on.
  CoCreateInstance(CLSID_CWMAudioAEC, nullptr, CLSCTX_INPROC_SERVER, IMediaObject::kIid,
                   reinterpret_cast<void **>(&dmo_));
}

// The order matters: threads are joined before the events they wait on are closed and before the
// interfaces they use are released, and COM is left last, after the final Release.
AudioDeviceWindowsCore::~AudioDeviceWindowsCore() {
  // This takes the stream clients away under the main lock. A thread still running finds a null
  // client at its next check and leaves its loop.
  Terminate();
  // Threads a failed start left running end with their shutdown event.
  SetEvent(render_shutdown_);
  SetEvent(capture_shutdown_);
  StopThread(playout_thread_);
  StopThread(recording_thread_);
  StopThread(get_mic_volume_thread_);
  StopThread(set_mic_volume_thread_);
  // Terminate leaves recording_initialized_ as it was, so a recording opened on the DMO and not
  // stopped is still recognised here and its resources are given back.
  if (dmo_ && recording_initialized_ && builtin_aec_enabled_)
    dmo_->FreeStreamingResources();
  SafeRelease(&output_client_);
  SafeRelease(&input_client_);
  SafeRelease(&render_client_);
  SafeRelease(&capture_client_);
  // Not owned, so it is only forgotten.
  buffer_ = nullptr;
  SafeRelease(&dmo_);
  SafeRelease(&media_buffer_);
  for (HANDLE event :
       {render_samples_ready_, render_started_, render_shutdown_, capture_samples_ready_,
        capture_started_, capture_shutdown_, set_mic_volume_})
    CloseHandle(event);
  SafeRelease(&enumerator_);
  if (avrt_library_)
    FreeLibrary(avrt_library_);
  if (SUCCEEDED(com_init_))
    CoUninitialize();
}

// First checks that the device enumerator can be created, then takes a throwaway instance through
// every recording and playout device. Failures are added up rather than returned at once; a single
// one, in a single device, makes the answer false.
bool AudioDeviceWindowsCore::CheckSupport() {
  HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IMMDeviceEnumerator *enumerator = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL,
                                IMMDeviceEnumerator::kIid, reinterpret_cast<void **>(&enumerator));
  SafeRelease(&enumerator);
  // Balanced before the trial object is made, since its constructor initialises COM for itself.
  if (SUCCEEDED(init))
    CoUninitialize();
  if (FAILED(hr))
    return false;
  std::unique_ptr<AudioDeviceWindowsCore> trial(new AudioDeviceWindowsCore(-1));
  int failures = trial->Init() != 0 ? 1 : 0;
  bool available = false;
  // The count is enumerated again on each pass, so a device unplugged meanwhile shortens the loop.
  for (int16_t i = 0; i < trial->RecordingDevices(); ++i) {
    failures += trial->SetRecordingDevice(uint16_t(i)) != 0;
    // This opens the stream and closes it again. The closing matters: with the recording left
    // initialised, SetRecordingDevice would refuse the next index.
    failures += trial->RecordingIsAvailable(&available) != 0;
    if (!available)
      ++failures;
    else
      failures += trial->InitMicrophone() != 0;
  }
  for (int16_t i = 0; i < trial->PlayoutDevices(); ++i) {
    failures += trial->SetPlayoutDevice(uint16_t(i)) != 0;
    failures += trial->PlayoutIsAvailable(&available) != 0;
    if (!available)
      ++failures;
    else
      failures += trial->InitSpeaker() != 0;
  }
  failures += trial->Terminate() != 0;
  return failures == 0;
}

int32_t AudioDeviceWindowsCore::ActiveAudioLayer(int *layer) const {
  *layer = kCoreAudioLayer;
  return 0;
}

// Sets no more than the flag, as the constructor has already made the COM objects.
int32_t AudioDeviceWindowsCore::Init() {
  CriticalSectionScoped lock(lock_.get());
  initialized_ = true;
  return 0;
}

// Joins no thread and leaves playout_initialized_ and recording_initialized_ alone, so the streams
// should be stopped first. The selected devices are dropped too: after another Init a device has
// to be selected again.
int32_t AudioDeviceWindowsCore::Terminate() {
  CriticalSectionScoped lock(lock_.get());
  if (!initialized_)
    return 0;
  initialized_ = false;
  speaker_initialized_ = false;
  microphone_initialized_ = false;
  playing_ = false;
  recording_ = false;
  SafeRelease(&render_collection_);
  SafeRelease(&capture_collection_);
  SafeRelease(&output_endpoint_);
  SafeRelease(&input_endpoint_);
  SafeRelease(&output_client_);
  SafeRelease(&input_client_);
  SafeRelease(&render_client_);
  SafeRelease(&capture_client_);
  SafeRelease(&capture_volume_);
  SafeRelease(&render_session_volume_);
  return 0;
}

bool AudioDeviceWindowsCore::Initialized() const { return initialized_; }

IMMDeviceCollection *AudioDeviceWindowsCore::Collection(EDataFlow flow) const {
  return flow == eRender ? render_collection_ : capture_collection_;
}

// Enumerates the active devices anew, keeps the list for later index lookups and returns its
// length, or -1. After a failure the earlier list stays in place. Callers may already hold lock_,
// so the lock has to be re-entrant.
int16_t AudioDeviceWindowsCore::RefreshDeviceCount(EDataFlow flow) {
  CriticalSectionScoped lock(lock_.get());
  if (!enumerator_)
    return -1;
  IMMDeviceCollection *collection = nullptr;
  HRESULT hr = enumerator_->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &collection);
  uint32_t count = 0;
  if (SUCCEEDED(hr))
    hr = collection->GetCount(&count);
  if (FAILED(hr)) {
    DropError(hr);
    SafeRelease(&collection);
    return -1;
  }
  // A reference to the pointer itself, so releasing and replacing act on the right member. The
  // cached list takes over the reference EnumAudioEndpoints handed out.
  IMMDeviceCollection *&cached = flow == eRender ? render_collection_ : capture_collection_;
  SafeRelease(&cached);
  cached = collection;
  return int16_t(count);
}

int16_t AudioDeviceWindowsCore::PlayoutDevices() { return RefreshDeviceCount(eRender); }

int16_t AudioDeviceWindowsCore::RecordingDevices() { return RefreshDeviceCount(eCapture); }

// The caller owns the returned reference. Null covers both a missing enumerator and a system
// without a default device for this role.
IMMDevice *AudioDeviceWindowsCore::DefaultEndpoint(EDataFlow flow, ERole role) {
  IMMDevice *endpoint = nullptr;
  if (!enumerator_ || FAILED(enumerator_->GetDefaultAudioEndpoint(flow, role, &endpoint)))
    return nullptr;
  return endpoint;
}

// Looks the index up in a fresh enumeration, so it refers to the devices present now. Either
// output pointer may be null to skip that text.
int32_t AudioDeviceWindowsCore::DeviceName(EDataFlow flow, uint16_t index, char *name, char *guid) {
  int16_t count = RefreshDeviceCount(flow);
  // The default index is checked as if it were 0, which asks that at least one device exists; with
  // a count of 0 both forms return -1.
  uint16_t checked = index == kDefaultIndex ? 0 : index;
  if (count < 0 || checked >= count)
    return -1;
  // Cleared up front, so a failure further down leaves empty strings instead of old text.
  if (name)
    name[0] = '\0';
  if (guid)
    guid[0] = '\0';
  // The lock was free between the refresh and here, so the list may have been dropped or replaced;
  // the lookup below checks the list and the item again.
  CriticalSectionScoped lock(lock_.get());
  std::string friendly, id;
  IMMDevice *endpoint = nullptr;
  if (index == kDefaultIndex) {
    endpoint = DefaultEndpoint(flow, eCommunications);
    if (!endpoint)
      return -1;
  } else if (!Collection(flow) || FAILED(Collection(flow)->Item(index, &endpoint))) {
    return -1;
  }
  friendly = FriendlyName(endpoint);
  id = EndpointId(endpoint);
  endpoint->Release();
  if (name)
    CopyToDeviceField(friendly, name, kAdmMaxDeviceNameSize);
  if (guid)
    CopyToDeviceField(id, guid, kAdmMaxGuidSize);
  return 0;
}

int32_t AudioDeviceWindowsCore::PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                                  char guid[kAdmMaxGuidSize]) {
  return DeviceName(eRender, index, name, guid);
}

int32_t AudioDeviceWindowsCore::RecordingDeviceName(uint16_t index,
                                                    char name[kAdmMaxDeviceNameSize],
                                                    char guid[kAdmMaxGuidSize]) {
  return DeviceName(eCapture, index, name, guid);
}

// Selects by role instead of position. The kind is remembered so that RetakeEndpoint can ask for
// the default again later and follow a changed system default. Refused while the stream of this
// direction is initialised, because that stream belongs to the old device.
int32_t AudioDeviceWindowsCore::SelectDefault(EDataFlow flow, int kind) {
  bool render = flow == eRender;
  if (render ? playout_initialized_ : recording_initialized_)
    return -1;
  if (RefreshDeviceCount(flow) < 0)
    return -1;
  CriticalSectionScoped lock(lock_.get());
  IMMDevice *&selected = render ? output_endpoint_ : input_endpoint_;
  // The old device is given up before the new one is known: when no default exists, nothing is
  // selected and the next initialisation fails.
  SafeRelease(&selected);
  selected = DefaultEndpoint(flow, RoleForKind(kind));
  if (!selected)
    return -1;
  (render ? using_output_index_ : using_input_index_) = false;
  (render ? output_kind_ : input_kind_) = kind;
  return 0;
}

// The index must lie below the count of a fresh enumeration: with 2 devices 0 and 1 are valid and
// 2 is refused, still keeping the earlier selection. Refused as well while the stream is
// initialised.
int32_t AudioDeviceWindowsCore::SelectByIndex(EDataFlow flow, uint16_t index) {
  bool render = flow == eRender;
  if (render ? playout_initialized_ : recording_initialized_)
    return -1;
  int16_t count = RefreshDeviceCount(flow);
  if (count < 0 || index >= count)
    return -1;
  CriticalSectionScoped lock(lock_.get());
  IMMDevice *&selected = render ? output_endpoint_ : input_endpoint_;
  // From here on a failed lookup leaves no device selected. The index and its flag change only
  // after success.
  SafeRelease(&selected);
  if (!Collection(flow) || FAILED(Collection(flow)->Item(index, &selected)))
    return -1;
  (render ? using_output_index_ : using_input_index_) = true;
  (render ? output_index_ : input_index_) = index;
  return 0;
}

int32_t AudioDeviceWindowsCore::SetPlayoutDeviceKind(int kind) {
  return SelectDefault(eRender, kind);
}

int32_t AudioDeviceWindowsCore::SetPlayoutDevice(uint16_t index) {
  return SelectByIndex(eRender, index);
}

int32_t AudioDeviceWindowsCore::SetRecordingDeviceKind(int kind) {
  return SelectDefault(eCapture, kind);
}

int32_t AudioDeviceWindowsCore::SetRecordingDevice(uint16_t index) {
  return SelectByIndex(eCapture, index);
}

// Takes the selected endpoint again (by role or from a fresh enumeration), so that a device
// that went away is noticed before its volumes are opened. Main lock held.
int32_t AudioDeviceWindowsCore::RetakeEndpoint(EDataFlow flow) {
  bool render = flow == eRender;
  IMMDevice *&selected = render ? output_endpoint_ : input_endpoint_;
  if (!selected)
    return -1;
  bool by_index = render ? using_output_index_ : using_input_index_;
  uint16_t index = render ? output_index_ : input_index_;
  int16_t count = RefreshDeviceCount(flow);
  // With index 2 selected and one of three devices unplugged, the count is 2 and the call fails,
  // leaving the old endpoint in place. A device chosen by role is not tested here; the default
  // lookup below decides.
  if (by_index && (count < 0 || index >= count))
    return -1;
  // After this a failure leaves the selection null. That is why InitPlayout and InitRecording look
  // at the endpoint a second time after setting up the volume.
  SafeRelease(&selected);
  if (by_index) {
    if (FAILED(Collection(flow)->Item(index, &selected)))
      return -1;
  } else {
    selected = DefaultEndpoint(flow, RoleForKind(render ? output_kind_ : input_kind_));
  }
  return selected ? 0 : -1;
}

// Opens the volume of the program's default audio session, not of the device. The caller releases
// the interface.
int32_t AudioDeviceWindowsCore::ActivateSessionVolume(IMMDevice *endpoint,
                                                      ISimpleAudioVolume **volume) {
  IAudioSessionManager *manager = nullptr;
  HRESULT hr = endpoint->Activate(IAudioSessionManager::kIid, CLSCTX_ALL, nullptr,
                                  reinterpret_cast<void **>(&manager));
  if (FAILED(hr)) {
    DropError(hr);
    return -1;
  }
  hr = manager->GetSimpleAudioVolume(nullptr, false, volume);
  manager->Release();
  return SUCCEEDED(hr) ? 0 : -1;
}

// Opens the volume of the device itself, so what is set through it applies to other programs as
// well. The caller releases the interface.
int32_t AudioDeviceWindowsCore::ActivateEndpointVolume(IMMDevice *endpoint,
                                                       IAudioEndpointVolume **volume) {
  HRESULT hr = endpoint->Activate(IAudioEndpointVolume::kIid, CLSCTX_ALL, nullptr,
                                  reinterpret_cast<void **>(volume));
  if (FAILED(hr)) {
    DropError(hr);
    return -1;
  }
  return 0;
}

// Prepares the volume control of the selected speaker. Failing to reach the session manager is an
// error, but failing to get the volume interface is not: the speaker then counts as initialised
// and the volume calls return -1.
int32_t AudioDeviceWindowsCore::InitSpeaker() {
  CriticalSectionScoped lock(lock_.get());
  if (playing_ || !output_endpoint_)
    return -1;
  // May replace output_endpoint_ with a new object, so nothing read from the old one may be kept
  // across this call.
  if (RetakeEndpoint(eRender) != 0)
    return -1;
  CriticalSectionScoped volume_lock(volume_lock_.get());
  IAudioSessionManager *manager = nullptr;
  HRESULT hr = output_endpoint_->Activate(IAudioSessionManager::kIid, CLSCTX_ALL, nullptr,
                                          reinterpret_cast<void **>(&manager));
  if (FAILED(hr)) {
    DropError(hr);
    return -1;
  }
  // The program's session joins the default session's group, so both show as one.
  bool grouped = false;
  IAudioSessionControl *default_control = nullptr;
  IAudioSessionControl *own_control = nullptr;
  GUID grouping = GUID_NULL;
  // Each step needs the one before it, and && stops at the first failure with the remaining
  // controls still null, which SafeRelease can take.
  if (SUCCEEDED(manager->GetAudioSessionControl(&GUID_NULL, 0, &default_control)) &&
      SUCCEEDED(default_control->GetGroupingParam(&grouping)) &&
      SUCCEEDED(manager->GetAudioSessionControl(&kAudioSessionId, 0, &own_control)) &&
      SUCCEEDED(own_control->SetGroupingParam(grouping, nullptr)))
    grouped = true;
  SafeRelease(&default_control);
  SafeRelease(&own_control);
  // A repeated call replaces the interface, so the earlier one is released first.
  SafeRelease(&render_session_volume_);
  // If the grouping failed, the volume is taken from the default session instead of the program's
  // own.
  if (FAILED(manager->GetSimpleAudioVolume(grouped ? &kAudioSessionId : &GUID_NULL, false,
                                           &render_session_volume_)))
    render_session_volume_ = nullptr;
  manager->Release();
  speaker_initialized_ = true;
  return 0;
}

bool AudioDeviceWindowsCore::SpeakerIsInitialized() const { return speaker_initialized_; }

// Opens the volume of the selected microphone. It goes through the device and not a session, so
// the gain control moves the real input level.
int32_t AudioDeviceWindowsCore::InitMicrophone() {
  CriticalSectionScoped lock(lock_.get());
  if (recording_ || !input_endpoint_)
    return -1;
  if (RetakeEndpoint(eCapture) != 0)
    return -1;
  CriticalSectionScoped volume_lock(volume_lock_.get());
  SafeRelease(&capture_volume_);
  // Not fatal: recording works without a volume control, and MicrophoneVolume and
  // SetMicrophoneVolume then return -1.
  if (ActivateEndpointVolume(input_endpoint_, &capture_volume_) != 0)
    capture_volume_ = nullptr;
  microphone_initialized_ = true;
  return 0;
}

bool AudioDeviceWindowsCore::MicrophoneIsInitialized() const { return microphone_initialized_; }

// Tries the volume on a temporary interface, so it can be asked before InitSpeaker. A device that
// opens but can't tell its level gives false with result 0; one that can't be opened gives -1.
int32_t AudioDeviceWindowsCore::SpeakerVolumeIsAvailable(bool *available) {
  CriticalSectionScoped lock(lock_.get());
  ISimpleAudioVolume *volume = nullptr;
  if (!output_endpoint_ || ActivateSessionVolume(output_endpoint_, &volume) != 0)
    return -1;
  float level = 0;
  *available = SUCCEEDED(volume->GetMasterVolume(&level));
  volume->Release();
  return 0;
}

int32_t AudioDeviceWindowsCore::SpeakerMuteIsAvailable(bool *available) {
  CriticalSectionScoped lock(lock_.get());
  ISimpleAudioVolume *volume = nullptr;
  if (!output_endpoint_ || ActivateSessionVolume(output_endpoint_, &volume) != 0)
    return -1;
  bool mute = false;
  *available = SUCCEEDED(volume->GetMute(&mute));
  volume->Release();
  return 0;
}

// Like the speaker's check, but on the device volume, the interface that InitMicrophone keeps.
int32_t AudioDeviceWindowsCore::MicrophoneVolumeIsAvailable(bool *available) {
  CriticalSectionScoped lock(lock_.get());
  IAudioEndpointVolume *volume = nullptr;
  if (!input_endpoint_ || ActivateEndpointVolume(input_endpoint_, &volume) != 0)
    return -1;
  float level = 0;
  *available = SUCCEEDED(volume->GetMasterVolumeLevelScalar(&level));
  volume->Release();
  return 0;
}

int32_t AudioDeviceWindowsCore::MicrophoneMuteIsAvailable(bool *available) {
  CriticalSectionScoped lock(lock_.get());
  IAudioEndpointVolume *volume = nullptr;
  if (!input_endpoint_ || ActivateEndpointVolume(input_endpoint_, &volume) != 0)
    return -1;
  bool mute = false;
  *available = SUCCEEDED(volume->GetMute(&mute));
  volume->Release();
  return 0;
}

// This back-end has no boost control, so the answer is a plain no and not an error.
int32_t AudioDeviceWindowsCore::MicrophoneBoostIsAvailable(bool *available) {
  *available = false;
  return 0;
}

// The main lock covers just the state check and is given back before the system is called, so a
// slow volume call does not hold up the audio threads. A volume of 51 becomes 51 / 255 = 0.2.
int32_t AudioDeviceWindowsCore::SetSpeakerVolume(uint32_t volume) {
  {
    CriticalSectionScoped lock(lock_.get());
    if (!speaker_initialized_ || !output_endpoint_)
      return -1;
  }
  if (volume > uint32_t(kMaxVolume))
    return -1;
  CriticalSectionScoped volume_lock(volume_lock_.get());
  if (!render_session_volume_ ||
      FAILED(render_session_volume_->SetMasterVolume(float(volume) / kMaxVolume, nullptr)))
    return -1;
  return 0;
}

// The level is cut to a whole number, not rounded: 0.5 times 255 is 127.5 and comes back as 127.
int32_t AudioDeviceWindowsCore::SpeakerVolume(uint32_t *volume) const {
  {
    CriticalSectionScoped lock(lock_.get());
    if (!speaker_initialized_ || !output_endpoint_)
      return -1;
  }
  CriticalSectionScoped volume_lock(volume_lock_.get());
  float level = 0;
  if (!render_session_volume_ || FAILED(render_session_volume_->GetMasterVolume(&level)))
    return -1;
  *volume = uint32_t(level * kMaxVolume);
  return 0;
}

// Called by users and by the level writer thread. The state check and the device call use
// different locks for the same reason as in SetSpeakerVolume: the recording thread needs lock_ for
// each packet.
int32_t AudioDeviceWindowsCore::SetMicrophoneVolume(uint32_t volume) {
  {
    CriticalSectionScoped lock(lock_.get());
    if (!microphone_initialized_ || !input_endpoint_)
      return -1;
  }
  if (volume > uint32_t(kMaxVolume))
    return -1;
  CriticalSectionScoped volume_lock(volume_lock_.get());
  if (!capture_volume_ ||
      FAILED(capture_volume_->SetMasterVolumeLevelScalar(float(volume) / kMaxVolume, nullptr)))
    return -1;
  return 0;
}

// Also used by ReadMicLevel. On failure the output is left unwritten, so callers must look at the
// result first.
int32_t AudioDeviceWindowsCore::MicrophoneVolume(uint32_t *volume) const {
  {
    CriticalSectionScoped lock(lock_.get());
    if (!microphone_initialized_ || !input_endpoint_)
      return -1;
  }
  CriticalSectionScoped volume_lock(volume_lock_.get());
  float level = 0;
  if (!capture_volume_ || FAILED(capture_volume_->GetMasterVolumeLevelScalar(&level)))
    return -1;
  *volume = uint32_t(level * kMaxVolume);
  return 0;
}

// Makes a getter for a fixed value that still fails until the speaker is initialised, and then
// leaves the output untouched.
#define SPEAKER_CONSTANT(name, type, value)                                                        \
  int32_t AudioDeviceWindowsCore::name(type *out) const {                                          \
    if (!speaker_initialized_)                                                                     \
      return -1;                                                                                   \
    *out = value;                                                                                  \
    return 0;                                                                                      \
  }
// The same, tied to the microphone's state.
#define MICROPHONE_CONSTANT(name, type, value)                                                     \
  int32_t AudioDeviceWindowsCore::name(type *out) const {                                          \
    if (!microphone_initialized_)                                                                  \
      return -1;                                                                                   \
    *out = value;                                                                                  \
    return 0;                                                                                      \
  }
// Range and step of the volumes above: 0 to 255 in steps of 1. The upper end has to match
// kMaxVolume, which the setters check against.
SPEAKER_CONSTANT(MaxSpeakerVolume, uint32_t, 255)
SPEAKER_CONSTANT(MinSpeakerVolume, uint32_t, 0)
SPEAKER_CONSTANT(SpeakerVolumeStepSize, uint16_t, 1)
MICROPHONE_CONSTANT(MaxMicrophoneVolume, uint32_t, 255)
MICROPHONE_CONSTANT(MinMicrophoneVolume, uint32_t, 0)
MICROPHONE_CONSTANT(MicrophoneVolumeStepSize, uint16_t, 1)
#undef SPEAKER_CONSTANT
#undef MICROPHONE_CONSTANT

int32_t AudioDeviceWindowsCore::SetSpeakerMute(bool enable) {
  // Muting touches the program's session only, so other programs stay audible. Unmuting has to
  // clear the device's mute as well.
  CriticalSectionScoped lock(lock_.get());
  if (!speaker_initialized_ || !output_endpoint_ || !render_session_volume_)
    return -1;
  if (!enable) {
    // A muted endpoint would keep the speaker silent whatever the session says.
    IAudioEndpointVolume *endpoint_volume = nullptr;
    if (ActivateEndpointVolume(output_endpoint_, &endpoint_volume) != 0)
      return -1;
    bool muted = false;
    HRESULT hr = endpoint_volume->GetMute(&muted);
    // The device is changed only when it really is muted, which avoids a needless change that
    // other programs would see.
    if (SUCCEEDED(hr) && muted)
      hr = endpoint_volume->SetMute(false, nullptr);
    endpoint_volume->Release();
    if (FAILED(hr))
      return -1;
  }
  CriticalSectionScoped volume_lock(volume_lock_.get());
  return SUCCEEDED(render_session_volume_->SetMute(enable, nullptr)) ? 0 : -1;
}

// The speaker counts as muted if either the device or the program's session is, since each of them
// alone silences it.
int32_t AudioDeviceWindowsCore::SpeakerMute(bool *enabled) const {
  CriticalSectionScoped lock(lock_.get());
  if (!speaker_initialized_ || !output_endpoint_ || !render_session_volume_)
    return -1;
  IAudioEndpointVolume *endpoint_volume = nullptr;
  // The helper is a non-const method although it changes no member, hence the cast.
  if (const_cast<AudioDeviceWindowsCore *>(this)->ActivateEndpointVolume(output_endpoint_,
                                                                         &endpoint_volume) != 0)
    return -1;
  bool endpoint_muted = false, session_muted = false;
  HRESULT hr = endpoint_volume->GetMute(&endpoint_muted);
  endpoint_volume->Release();
  CriticalSectionScoped volume_lock(volume_lock_.get());
  if (FAILED(hr) || FAILED(render_session_volume_->GetMute(&session_muted)))
    return -1;
  *enabled = endpoint_muted || session_muted;
  return 0;
}

// Acts on the device, so the microphone is muted for other programs too. A fresh interface is
// opened, so this works even if InitMicrophone got no volume control.
int32_t AudioDeviceWindowsCore::SetMicrophoneMute(bool enable) {
  CriticalSectionScoped lock(lock_.get());
  if (!microphone_initialized_ || !input_endpoint_)
    return -1;
  IAudioEndpointVolume *volume = nullptr;
  if (ActivateEndpointVolume(input_endpoint_, &volume) != 0)
    return -1;
  HRESULT hr = volume->SetMute(enable, nullptr);
  volume->Release();
  return SUCCEEDED(hr) ? 0 : -1;
}

// Asks the device directly, so a mute set in the system's own mixer is seen here.
int32_t AudioDeviceWindowsCore::MicrophoneMute(bool *enabled) const {
  CriticalSectionScoped lock(lock_.get());
  if (!microphone_initialized_ || !input_endpoint_)
    return -1;
  IAudioEndpointVolume *volume = nullptr;
  if (const_cast<AudioDeviceWindowsCore *>(this)->ActivateEndpointVolume(input_endpoint_,
                                                                         &volume) != 0)
    return -1;
  bool muted = false;
  HRESULT hr = volume->GetMute(&muted);
  volume->Release();
  if (FAILED(hr))
    return -1;
  *enabled = muted;
  return 0;
}

// Stereo is a wish and not a promise: NegotiateFormat falls back to mono when the device refuses
// two channels.
int32_t AudioDeviceWindowsCore::StereoPlayoutIsAvailable(bool *available) {
  *available = true;
  return 0;
}

// Sets the order in which channel counts are tried: {2, 1} for stereo, {1, 2} for mono. It takes
// effect at the next InitPlayout, which overwrites play_channels_ with the accepted count, so
// StereoPlayout may say false on a mono device after stereo was asked for.
int32_t AudioDeviceWindowsCore::SetStereoPlayout(bool enable) {
  CriticalSectionScoped lock(lock_.get());
  play_channel_list_[0] = enable ? 2 : 1;
  play_channel_list_[1] = enable ? 1 : 2;
  play_channels_ = enable ? 2 : 1;
  return 0;
}

int32_t AudioDeviceWindowsCore::StereoPlayout(bool *enabled) const {
  *enabled = play_channels_ == 2;
  return 0;
}

int32_t AudioDeviceWindowsCore::StereoRecordingIsAvailable(bool *available) {
  *available = true;
  return 0;
}

// The same order of preference for recording, used by the next InitRecording. The built-in echo
// canceller ignores it and records in mono.
int32_t AudioDeviceWindowsCore::SetStereoRecording(bool enable) {
  CriticalSectionScoped lock(lock_.get());
  rec_channel_list_[0] = enable ? 2 : 1;
  rec_channel_list_[1] = enable ? 1 : 2;
  rec_channels_ = enable ? 2 : 1;
  return 0;
}

int32_t AudioDeviceWindowsCore::StereoRecording(bool *enabled) const {
  *enabled = rec_channels_ == 2;
  return 0;
}

// The size is kept for the fixed type only; for other types it is ignored and the earlier fixed
// size stays.
int32_t AudioDeviceWindowsCore::SetPlayoutBuffer(int type, uint16_t size_ms) {
  CriticalSectionScoped lock(lock_.get());
  playout_buffer_type_ = type;
  if (type == kFixedBufferSize)
    fixed_playout_buffer_ms_ = size_ms;
  return 0;
}

// For a type that is neither fixed nor adaptive, size_ms is left unwritten.
int32_t AudioDeviceWindowsCore::PlayoutBuffer(int *type, uint16_t *size_ms) const {
  CriticalSectionScoped lock(lock_.get());
  *type = playout_buffer_type_;
  if (playout_buffer_type_ == kFixedBufferSize)
    *size_ms = fixed_playout_buffer_ms_;
  else if (playout_buffer_type_ == kAdaptiveBufferSize)
    *size_ms = uint16_t(playout_delay_ms_);
  return 0;
}

// The render thread sets a first estimate when it starts; while recording runs, the capture thread
// replaces it with a measured value for each packet.
int32_t AudioDeviceWindowsCore::PlayoutDelay(uint16_t *delay_ms) const {
  CriticalSectionScoped lock(lock_.get());
  *delay_ms = uint16_t(playout_delay_ms_);
  return 0;
}

// Updated by the capture thread for each packet, and lowered by 10 for each block it hands on.
int32_t AudioDeviceWindowsCore::RecordingDelay(uint16_t *delay_ms) const {
  CriticalSectionScoped lock(lock_.get());
  *delay_ms = uint16_t(recording_delay_ms_);
  return 0;
}

int32_t AudioDeviceWindowsCore::CPULoad(uint16_t *load) const {
  *load = uint16_t(average_cpu_load_ * 100);
  return 0;
}

int32_t AudioDeviceWindowsCore::SetAGC(bool enable) {
  CriticalSectionScoped lock(lock_.get());
  agc_ = enable;
  return 0;
}

bool AudioDeviceWindowsCore::AGC() const {
  CriticalSectionScoped lock(lock_.get());
  return agc_;
}

// The buffer is not owned and must not be null. Rates and channels start at 0, meaning not
// negotiated yet; the init calls fill them in once a format is accepted.
void AudioDeviceWindowsCore::AttachAudioBuffer(AudioDeviceBuffer *buffer) {
  CriticalSectionScoped lock(lock_.get());
  buffer_ = buffer;
  buffer_->SetRecordingSampleRate(0);
  buffer_->SetPlayoutSampleRate(0);
  buffer_->SetRecordingChannels(0);
  buffer_->SetPlayoutChannels(0);
}

// Can't change while recording is initialised: the flag decides which kind of stream InitRecording
// opens, which loop the capture thread runs and what StopRecording frees, and all three have to
// agree.
int32_t AudioDeviceWindowsCore::EnableBuiltInAEC(bool enable) {
  CriticalSectionScoped lock(lock_.get());
  if (recording_initialized_ || !dmo_)
    return -1;
  builtin_aec_enabled_ = enable;
  return 0;
}

bool AudioDeviceWindowsCore::BuiltInAECIsEnabled() const { return builtin_aec_enabled_; }

// Tries each rate with both channel counts before going to the next rate, so the rate outweighs
// the channels: if stereo is preferred and the device takes 48000 Hz in mono only, mono at 48000
// wins over stereo at 44100. Returns -1 if no pair is accepted, with result and format untouched.
int32_t AudioDeviceWindowsCore::NegotiateFormat(IAudioClient *client,
                                                const uint16_t channel_list[2], Negotiated *result,
                                                WAVEFORMATEX *format) {
  for (uint32_t rate : kCandidateRates) {
    for (int i = 0; i < 2; ++i) {
      WAVEFORMATEX candidate = {};
      candidate.wFormatTag = WAVE_FORMAT_PCM;
      candidate.nChannels = channel_list[i];
      candidate.nSamplesPerSec = rate;
      candidate.wBitsPerSample = 16;
      // Two bytes per sample and channel: stereo has frames of 4 bytes, which at 48000 Hz makes
      // 192000 bytes a second.
      candidate.nBlockAlign = uint16_t(candidate.nChannels * 2);
      candidate.nAvgBytesPerSec = rate * candidate.nBlockAlign;
      candidate.cbSize = 0;
      WAVEFORMATEX closest = {};
      // A closest-match answer is a refusal: only the format asked for is used.
      if (client->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, &candidate, &closest) != S_OK)
        continue;
      result->frame_bytes = candidate.nBlockAlign;
      result->rate_used = result->device_rate = rate;
      // The frames in 10 ms, for example 480 at 48000 Hz and 160 at 16000 Hz.
      result->block_used = result->device_block = rate / 100;
      // 44.1 kHz runs as 44 kHz blocks of 440 for the engine; the device keeps 441.
      if (result->block_used == 441) {
        result->rate_used = 44000;
        result->block_used = 440;
      }
      result->channels = candidate.nChannels;
      *format = candidate;
      return 0;
    }
  }
  return -1;
}

// Run by both init calls, because the drift depends on the pair of rates and either call may
// change one. The remainder starts at zero again. Two streams both at 44000 need no correction,
// and neither do two others.
void AudioDeviceWindowsCore::SetUpClockDrift() {
  drift_per_block_ = 0.0f;
  drift_remainder_ = 0.0f;
  if (play_rate_ == 44000 && rec_rate_ != 44000)
    drift_per_block_ = 48000.0f / 44000.0f;
  else if (rec_rate_ == 44000 && play_rate_ != 44000)
    drift_per_block_ = -48000.0f / 44100.0f;
}

// Finds out by really opening the stream and closing it again. Ask before InitPlayout: a stream
// that was already initialised is closed as well, and while playing the answer is false.
int32_t AudioDeviceWindowsCore::PlayoutIsAvailable(bool *available) {
  *available = false;
  if (InitPlayout() == 0) {
    *available = true;
    StopPlayout();
  }
  return 0;
}

// Opens and closes the recording in the same way, through the DMO if the built-in echo canceller
// is on, so the same order applies.
int32_t AudioDeviceWindowsCore::RecordingIsAvailable(bool *available) {
  *available = false;
  if (InitRecording() == 0) {
    *available = true;
    StopRecording();
  }
  return 0;
}

// Opens the selected speaker: volume, format, client, event and render service, in that order. A
// failing step sets hr and the later ones are skipped, so the clean-up sits in one place. A second
// call while initialised returns 0 without touching the stream; while playing it is refused.
int32_t AudioDeviceWindowsCore::InitPlayout() {
  CriticalSectionScoped lock(lock_.get());
  if (playing_)
    return -1;
  if (playout_initialized_)
    return 0;
  if (!output_endpoint_)
    return -1;
  // The result is ignored on purpose, as playout can do without a volume control. What matters is
  // whether the endpoint survived being taken again, which the next check finds out.
  InitSpeaker();
  if (!output_endpoint_)
    return -1;
  // The DMO follows a speaker chosen after the microphone.
  if (builtin_aec_enabled_ && recording_initialized_ && SetDmoProperties() != 0)
    return -1;
  SafeRelease(&output_client_);
  HRESULT hr = output_endpoint_->Activate(IAudioClient::kIid, CLSCTX_ALL, nullptr,
                                          reinterpret_cast<void **>(&output_client_));
  Negotiated negotiated = {};
  WAVEFORMATEX format = {};
  if (SUCCEEDED(hr) &&
      NegotiateFormat(output_client_, play_channel_list_, &negotiated, &format) != 0) {
    SafeRelease(&output_client_);
    return -1;
  }
  if (SUCCEEDED(hr)) {
    play_frame_bytes_ = negotiated.frame_bytes;
    play_rate_ = negotiated.rate_used;
    play_device_rate_ = negotiated.device_rate;
    play_block_ = negotiated.block_used;
    play_device_block_ = negotiated.device_block;
    play_channels_ = negotiated.channels;
    SetUpClockDrift();
    // In units of 100 ns, so 300000 asks for a 30 ms buffer at 44100 Hz. 0 leaves the size to the
    // system.
    REFERENCE_TIME duration = play_device_rate_ == 44100 ? 300000 : 0;
    hr = output_client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                    duration, 0, &format, &kAudioSessionId);
  }
  // The engine's side is told the rate it works with, 44000 for a 44100 Hz device, not the
  // device's own.
  if (SUCCEEDED(hr) && buffer_) {
    buffer_->SetPlayoutSampleRate(play_rate_);
    buffer_->SetPlayoutChannels(uint8_t(play_channels_));
  }
  // An event-driven stream needs its handle after Initialize and before Start; without it Start
  // fails.
  if (SUCCEEDED(hr))
    hr = output_client_->SetEventHandle(render_samples_ready_);
  if (SUCCEEDED(hr)) {
    SafeRelease(&render_client_);
    hr = output_client_->GetService(IAudioRenderClient::kIid,
                                    reinterpret_cast<void **>(&render_client_));
  }
  if (FAILED(hr)) {
    DropError(hr);
    SafeRelease(&output_client_);
    SafeRelease(&render_client_);
    return -1;
  }
  // Set last, so a failed attempt leaves the direction uninitialised and another device can be
  // selected.
  playout_initialized_ = true;
  return 0;
}

bool AudioDeviceWindowsCore::PlayoutIsInitialized() const { return playout_initialized_; }

// Opens the selected microphone, either as a WASAPI client or through the DMO. As with playout, a
// second call returns 0 and a call while recording is refused.
int32_t AudioDeviceWindowsCore::InitRecording() {
  CriticalSectionScoped lock(lock_.get());
  if (recording_)
    return -1;
  if (recording_initialized_)
    return 0;
  // The capture thread turns counter ticks into delays with this frequency and divides by it, so
  // recording is refused without a usable value.
  if (!QueryPerformanceFrequency(&counter_frequency_) || counter_frequency_ <= 0)
    return -1;
  // Packet times come in units of 100 ns. With a counter of 2500000 ticks a second one tick is 4.0
  // such units.
  ticks_to_100ns_ = 10000000.0 / double(counter_frequency_);
  if (!input_endpoint_)
    return -1;
  // Ignored like InitSpeaker above: a missing volume control does not prevent recording, a lost
  // endpoint does.
  InitMicrophone();
  if (!input_endpoint_)
    return -1;
  // The DMO opens the microphone by itself, so no input client is made on this path.
  if (builtin_aec_enabled_)
    return InitRecordingDmo();
  SafeRelease(&input_client_);
  HRESULT hr = input_endpoint_->Activate(IAudioClient::kIid, CLSCTX_ALL, nullptr,
                                         reinterpret_cast<void **>(&input_client_));
  Negotiated negotiated = {};
  WAVEFORMATEX format = {};
  if (SUCCEEDED(hr) &&
      NegotiateFormat(input_client_, rec_channel_list_, &negotiated, &format) != 0) {
    SafeRelease(&input_client_);
    return -1;
  }
  if (SUCCEEDED(hr)) {
    rec_frame_bytes_ = negotiated.frame_bytes;
    rec_rate_ = negotiated.rate_used;
    rec_block_ = negotiated.block_used;
    rec_channels_ = negotiated.channels;
    SetUpClockDrift();
    // The no-persist flag keeps the session's volume and mute from being remembered by the system
    // for the next run.
    hr = input_client_->Initialize(
        AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST,
        0, 0, &format, &kAudioSessionId);
  }
  if (SUCCEEDED(hr) && buffer_) {
    buffer_->SetRecordingSampleRate(rec_rate_);
    buffer_->SetRecordingChannels(uint8_t(rec_channels_));
  }
  if (SUCCEEDED(hr))
    hr = input_client_->SetEventHandle(capture_samples_ready_);
  if (SUCCEEDED(hr)) {
    SafeRelease(&capture_client_);
    hr = input_client_->GetService(IAudioCaptureClient::kIid,
                                   reinterpret_cast<void **>(&capture_client_));
  }
  // The shared end for failures: both interfaces are dropped, so the next attempt starts from
  // nothing.
  if (FAILED(hr)) {
    DropError(hr);
    SafeRelease(&input_client_);
    SafeRelease(&capture_client_);
    return -1;
  }
  recording_initialized_ = true;
  return 0;
}

bool AudioDeviceWindowsCore::RecordingIsInitialized() const { return recording_initialized_; }

// The DMO wants positions in the device list, while a default device is found by role only. The
// two are matched by comparing endpoint ids against the cached list, so that list must have been
// enumerated already.
int32_t AudioDeviceWindowsCore::GetDefaultDeviceIndex(EDataFlow flow, ERole role, int *index) {
  IMMDevice *endpoint = DefaultEndpoint(flow, role);
  if (!endpoint)
    return -1;
  std::string default_id = EndpointId(endpoint);
  endpoint->Release();
  IMMDeviceCollection *collection = Collection(flow);
  uint32_t count = 0;
  if (!collection || FAILED(collection->GetCount(&count)))
    return -1;
  for (uint32_t i = 0; i < count; ++i) {
    IMMDevice *item = nullptr;
    // An entry that can't be opened is passed over; the wanted device may still follow.
    if (FAILED(collection->Item(i, &item)))
      continue;
    std::string id = EndpointId(item);
    item->Release();
    if (id == default_id) {
      *index = int(i);
      return 0;
    }
  }
  *index = -1;
  return -1;
}

// Tells the DMO which devices to use and how to work. Called when recording is initialised, and
// again from InitPlayout because the speaker may have been chosen later. A missing store, device
// or refused property gives -1.
int32_t AudioDeviceWindowsCore::SetDmoProperties() {
  IPropertyStore *store = nullptr;
  if (!dmo_ ||
      FAILED(dmo_->QueryInterface(IPropertyStore::kIid, reinterpret_cast<void **>(&store))))
    return -1;
  int capture_index = input_index_, render_index = output_index_;
  // Devices selected by role have no index of their own, so their current position is looked up.
  // input_index_ and output_index_ count only while their flags are set.
  if (!using_input_index_ &&
      GetDefaultDeviceIndex(eCapture, RoleForKind(input_kind_), &capture_index) != 0) {
    store->Release();
    return -1;
  }
  if (!using_output_index_ &&
      GetDefaultDeviceIndex(eRender, RoleForKind(output_kind_), &render_index) != 0) {
    store->Release();
    return -1;
  }
  auto integer = [](int32_t value) {
    PROPVARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
  };
  auto boolean = [](bool value) {
    PROPVARIANT v;
    v.vt = VT_BOOL;
    // A COM boolean is true as -1, with all bits set, and not as 1.
    v.boolVal = value ? -1 : 0;
    return v;
  };
  // In source mode the DMO captures from the devices itself instead of being fed. Feature mode has
  // to come before the settings that it unlocks, so the order stays. The last entry packs both
  // indexes into one number, speaker in the upper 16 bits: speaker 1 and microphone 2 give 65536 +
  // 2 = 65538.
  const std::pair<PROPERTYKEY, PROPVARIANT> properties[] = {
      {MFPKEY_WMAAECMA_SYSTEM_MODE, integer(0)},
      {MFPKEY_WMAAECMA_DMO_SOURCE_MODE, boolean(true)},
      {MFPKEY_WMAAECMA_FEATURE_MODE, boolean(true)},
      {MFPKEY_WMAAECMA_MIC_GAIN_BOUNDER, boolean(false)},
      {MFPKEY_WMAAECMA_FEATR_NS, integer(0)},
      {MFPKEY_WMAAECMA_DEVICE_INDEXES, integer((render_index << 16) + capture_index)},
  };
  int32_t result = 0;
  for (const auto &property : properties) {
    HRESULT hr = store->SetValue(property.first, property.second);
    if (FAILED(hr)) {
      DropError(hr);
      result = -1;
      break;
    }
  }
  store->Release();
  return result;
}

// The properties come first, then the output format, then the streaming resources; the DMO expects
// its set-up complete before it allocates. recording_initialized_ is set only at the very end.
int32_t AudioDeviceWindowsCore::InitRecordingDmo() {
  if (SetDmoProperties() != 0)
    return -1;
  DMO_MEDIA_TYPE type = {};
  // Allocates the format block that the memcpy below fills. MoFreeMediaType frees it straight
  // after use, before the result is looked at, so both outcomes are covered.
  HRESULT hr = MoInitMediaType(&type, sizeof(WAVEFORMATEX));
  if (FAILED(hr))
    return -1;
  type.majortype = MEDIATYPE_Audio;
  type.subtype = MEDIASUBTYPE_PCM;
  type.formattype = FORMAT_WaveFormatEx;
  type.bFixedSizeSamples = false;
  type.bTemporalCompression = false;
  type.lSampleSize = 0;
  // Mono at 16000 Hz with 16 bits: 2 bytes a frame and 32000 bytes a second. These figures and the
  // rec_ fields set below must agree.
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
  std::memcpy(type.pbFormat, &format, sizeof format);
  hr = dmo_->SetOutputType(0, &type, 0);
  MoFreeMediaType(&type);
  if (FAILED(hr)) {
    DropError(hr);
    return -1;
  }
  rec_frame_bytes_ = 2;
  rec_rate_ = 16000;
  rec_block_ = 160;
  rec_channels_ = 1;
  if (buffer_) {
    buffer_->SetRecordingSampleRate(rec_rate_);
    buffer_->SetRecordingChannels(uint8_t(rec_channels_));
  }
  // A buffer from an earlier initialisation is given back first.
  SafeRelease(&media_buffer_);
  // Holds 2 x 160 = 320 bytes, one block of 10 ms. Longer output is marked incomplete by the DMO
  // and fetched in further calls.
  media_buffer_ = new MediaBufferImpl(rec_frame_bytes_ * rec_block_);
  hr = dmo_->AllocateStreamingResources();
  if (FAILED(hr)) {
    DropError(hr);
    return -1;
  }
  recording_initialized_ = true;
  return 0;
}

// If the thread can't be made or started, the pointer is cleared again, because the start calls
// take a non-null pointer to mean the thread is there.
int32_t AudioDeviceWindowsCore::StartThread(std::unique_ptr<ThreadWrapper> &thread,
                                            ThreadRunFunction run, const char *name) {
  thread.reset(CreateNamedThreadWrapper(run, this, name));
  unsigned int thread_id = 0;
  if (!thread || !thread->Start(thread_id)) {
    thread.reset();
    return -1;
  }
  return 0;
}

// A missing thread counts as stopped. The shutdown event must be set beforehand and lock_ must not
// be held, as the threads take that lock before they can leave.
bool AudioDeviceWindowsCore::StopThread(std::unique_ptr<ThreadWrapper> &thread) {
  if (!thread)
    return true;
  bool stopped = thread->Stop();
  thread.reset();
  return stopped;
}

// Needs InitPlayout first. If a thread exists already it returns 0 without starting another.
int32_t AudioDeviceWindowsCore::StartPlayout() {
  if (!playout_initialized_)
    return -1;
  if (playout_thread_ || playing_)
    return 0;
  {
    CriticalSectionScoped lock(lock_.get());
    if (StartThread(playout_thread_, RenderThreadFunc, "a.playout") != 0)
      return -1;
  }
  // Waited for without the lock: the render thread needs lock_ to start the stream before it sets
  // this event, so holding it here would run into the timeout.
  if (WaitForSingleObject(render_started_, kStartTimeoutMs) != WAIT_OBJECT_0)
    return -1;
  playing_ = true;
  return 0;
}

// Stops the thread if there is one and closes the stream in each case, so InitPlayout has to come
// before the next start. An uninitialised playout returns 0.
int32_t AudioDeviceWindowsCore::StopPlayout() {
  if (!playout_initialized_)
    return 0;
  lock_->Enter();
  // Initialised but never started: there is nobody to signal, and setting the event now would end
  // the next playout as soon as it began.
  if (!playout_thread_) {
    SafeRelease(&output_client_);
    SafeRelease(&render_client_);
    playout_initialized_ = false;
    playing_ = false;
    lock_->Leave();
    return 0;
  }
  SetEvent(render_shutdown_);
  // Given back before the join, because the render thread takes lock_ to stop the client.
  lock_->Leave();
  if (!playout_thread_->Stop()) {
    CriticalSectionScoped lock(lock_.get());
    playout_thread_.reset();
    playout_initialized_ = false;
    playing_ = false;
    return -1;
  }
  CriticalSectionScoped lock(lock_.get());
  // The thread may have ended through an error without using up the signal. Left set, it would
  // stop the next playout at once.
  ResetEvent(render_shutdown_);
  SafeRelease(&output_client_);
  SafeRelease(&render_client_);
  playout_initialized_ = false;
  playing_ = false;
  playout_thread_.reset();
  return 0;
}

bool AudioDeviceWindowsCore::Playing() const { return playing_; }

// Needs InitRecording first. Starts the recorder and the two helpers for the microphone level,
// then waits for the recorder to report that the stream runs.
int32_t AudioDeviceWindowsCore::StartRecording() {
  if (!recording_initialized_)
    return -1;
  if (recording_thread_ || recording_)
    return 0;
  // The first blocks carry the level too: the reader's first poll is a second away, and a
  // gain control told level 0 takes the microphone for muted and sets it to its floor.
  ReadMicLevel();
  {
    CriticalSectionScoped lock(lock_.get());
    // The canceller removes what the speaker plays, so with it switched on playout has to be
    // running already.
    if (builtin_aec_enabled_ && !playing_)
      return -1;
    ThreadRunFunction capture = CaptureThreadFunc;
    if (StartThread(recording_thread_, capture, "a.record") != 0 ||
        StartThread(get_mic_volume_thread_, GetMicVolumeThreadFunc, "a.r.mic.vol") != 0 ||
        StartThread(set_mic_volume_thread_, SetMicVolumeThreadFunc, "a.w.mic.vol") != 0)
      return -1;
  }
  // Outside the lock for the same reason as in StartPlayout: the capture thread takes lock_ before
  // it signals.
  if (WaitForSingleObject(capture_started_, kStartTimeoutMs) != WAIT_OBJECT_0)
    return -1;
  CriticalSectionScoped lock(lock_.get());
  average_cpu_load_ = 0;
  // Playout may have run alone for long; its ticks so far must not count towards the load of the
  // first recorded block.
  render_callback_ticks_ = 0;
  recording_ = true;
  return 0;
}

// One event ends all three capture threads. The WASAPI loop releases its clients itself when it
// leaves, so after a join there are no clients to release here.
int32_t AudioDeviceWindowsCore::StopRecording() {
  if (!recording_initialized_)
    return 0;
  lock_->Enter();
  // Initialised but never started, so the clients are still there and are closed on this path.
  if (!recording_thread_) {
    SafeRelease(&input_client_);
    SafeRelease(&capture_client_);
    recording_initialized_ = false;
    recording_ = false;
    lock_->Leave();
    return 0;
  }
  SetEvent(capture_shutdown_);
  lock_->Leave();
  bool stopped = StopThread(recording_thread_);
  // The call stands before the && so that each thread is joined even if an earlier one failed to
  // stop.
  stopped = StopThread(get_mic_volume_thread_) && stopped;
  stopped = StopThread(set_mic_volume_thread_) && stopped;
  CriticalSectionScoped lock(lock_.get());
  // Only after all three joins: reset sooner, a helper that had not yet looked would miss the
  // signal and go on waiting.
  ResetEvent(capture_shutdown_);
  recording_initialized_ = false;
  recording_ = false;
  int32_t result = stopped ? 0 : -1;
  // The DMO's resources were allocated by InitRecordingDmo and are returned for each stop, as the
  // next initialisation allocates them again.
  if (builtin_aec_enabled_ && dmo_ && FAILED(dmo_->FreeStreamingResources()))
    result = -1;
  return result;
}

bool AudioDeviceWindowsCore::Recording() const { return recording_; }

// Returning false tells the thread wrapper not to call again; the whole loop ran inside the one
// call.
bool AudioDeviceWindowsCore::RenderThreadFunc(void *self) {
  static_cast<AudioDeviceWindowsCore *>(self)->DoRenderThread();
  return false;
}

// Chooses the loop that fits the stream InitRecording opened. The flag can't have changed since,
// as EnableBuiltInAEC refuses while recording is initialised.
bool AudioDeviceWindowsCore::CaptureThreadFunc(void *self) {
  auto *core = static_cast<AudioDeviceWindowsCore *>(self);
  if (core->builtin_aec_enabled_)
    core->DoCaptureThreadPollDMO();
  else
    core->DoCaptureThread();
  return false;
}

bool AudioDeviceWindowsCore::GetMicVolumeThreadFunc(void *self) {
  static_cast<AudioDeviceWindowsCore *>(self)->DoGetCaptureVolumeThread();
  return false;
}

bool AudioDeviceWindowsCore::SetMicVolumeThreadFunc(void *self) {
  static_cast<AudioDeviceWindowsCore *>(self)->DoSetCaptureVolumeThread();
  return false;
}

// Raises the calling thread to the system's audio class. Failure is not fatal: null means normal
// scheduling. The handle belongs to this thread, which has to hand it to LeaveMmcss itself.
void *AudioDeviceWindowsCore::JoinMmcss() {
  if (!mmcss_available_)
    return nullptr;
  uint32_t task_index = 0;
  void *task = set_mm_thread_("Pro Audio", &task_index);
  if (!task) {
    DropError(HRESULT(GetLastError()));
    return nullptr;
  }
  // Even without the higher priority the thread stays in the class, so the handle is still
  // returned.
  if (!set_mm_priority_(task, AVRT_PRIORITY_CRITICAL))
    DropError(HRESULT(GetLastError()));
  return task;
}

void AudioDeviceWindowsCore::LeaveMmcss(void *task) {
  if (task && mmcss_available_)
    revert_mm_thread_(task);
}

// Fills the device buffer with silence, starts the stream, then writes blocks from the engine each
// time the device signals room. It ends on the shutdown event or on the first error. COM is set up
// here because each thread that uses it needs its own initialisation.
int32_t AudioDeviceWindowsCore::DoRenderThread() {
  HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(com))
    return -1;
  void *task = JoinMmcss();
  bool failed = false;
  double drain_ms = 0;
  lock_->Enter();
  uint32_t buffer_frames = 0;
  REFERENCE_TIME latency = 0, default_period = 0, minimum_period = 0;
  // Terminate may have released the client before this thread got the lock; the made-up error then
  // takes the ordinary failure path, and StartPlayout times out.
  HRESULT hr = output_client_ ? output_client_->GetBufferSize(&buffer_frames) : E_POINTER;
  if (SUCCEEDED(hr))
    hr = output_client_->GetStreamLatency(&latency);
  if (SUCCEEDED(hr))
    hr = output_client_->GetDevicePeriod(&default_period, &minimum_period);
  uint8_t *data = nullptr;
  if (SUCCEEDED(hr)) {
    // A first estimate in ms from whole blocks and the device's times, which are in 100 ns units.
    // A buffer of 1056 frames with blocks of 480 gives 2 x 10, and a period of 100000 with no
    // latency adds 10, so 30 ms.
    playout_delay_ms_ =
        int32_t(10 * (buffer_frames / play_block_) + (default_period + latency) / 10000);
    frames_written_ = 0;
    // How long a full buffer takes to play: 1056 / 480 x 10 = 22 ms.
    drain_ms = double(buffer_frames) / play_device_block_ * 10.0;
    // The device starts on a buffer of silence.
    hr = render_client_->GetBuffer(buffer_frames, &data);
  }
  // The silent flag makes the system ignore the contents, so nothing has to be written into the
  // buffer.
  if (SUCCEEDED(hr))
    hr = render_client_->ReleaseBuffer(buffer_frames, AUDCLNT_BUFFERFLAGS_SILENT);
  if (SUCCEEDED(hr)) {
    // The silence counts as written, because the device's clock counts it as played. The delay
    // measured by the capture thread is the difference of the two.
    frames_written_ += buffer_frames;
    hr = output_client_->Start();
  }
  lock_->Leave();
  if (FAILED(hr)) {
    DropError(hr);
    failed = true;
  } else {
    SetEvent(render_started_);
  }
  // If both are signalled the wait reports the lower index, so shutdown wins over more samples.
  HANDLE events[] = {render_shutdown_, render_samples_ready_};
  bool holding = false;
  while (!failed) {
    uint32_t wait = WaitForMultipleObjects(2, events, kRenderWaitMs);
    if (wait == WAIT_OBJECT_0) {
      // Let the device play what it holds before it stops.
      Sleep(uint32_t(drain_ms + 0.5));
      CriticalSectionScoped lock(lock_.get());
      if (output_client_)
        output_client_->Stop();
      break;
    }
    // This takes in the timeout: a started stream that stays quiet for 500 ms is treated as lost.
    if (wait != WAIT_OBJECT_0 + 1) {
      failed = true;
      break;
    }
    lock_->Enter();
    // Tells the code after the loop whether lock_ is still held, since some ways out of the loop
    // leave with it and others without.
    holding = true;
    uint32_t queued = 0;
    hr = output_client_ ? output_client_->GetCurrentPadding(&queued) : E_POINTER;
    // Writes whole blocks only. With a buffer of 1056 frames and 96 queued, 960 are free, which
    // makes two blocks of 480. The padding is read again afterwards, as the device went on playing
    // in the meantime.
    while (SUCCEEDED(hr) && buffer_frames - queued >= play_block_) {
      uint32_t blocks = (buffer_frames - queued) / play_block_;
      for (uint32_t n = 0; n < blocks && SUCCEEDED(hr); ++n) {
        hr = render_client_->GetBuffer(play_block_, &data);
        if (FAILED(hr))
          break;
        int64_t before = 0, after = 0;
        QueryPerformanceCounter(&before);
        if (buffer_) {
          // The engine produces the block without the lock, so other calls can get in while it
          // works. They may also have closed the stream, hence the check of both clients once the
          // lock is back.
          lock_->Leave();
          buffer_->RequestPlayoutData(play_block_);
          lock_->Enter();
          if (!render_client_ || !output_client_) {
            hr = E_POINTER;
            break;
          }
          // Copied only after that check, since the memory belongs to the render client.
          buffer_->GetPlayoutData(data);
        }
        QueryPerformanceCounter(&after);
        // Collected for the capture thread, which adds the time to its own and sets the sum back
        // to zero.
        render_callback_ticks_ += after - before;
        hr = render_client_->ReleaseBuffer(play_block_, 0);
        if (SUCCEEDED(hr))
          frames_written_ += play_block_;
      }
      if (SUCCEEDED(hr))
        hr = output_client_->GetCurrentPadding(&queued);
    }
    if (FAILED(hr)) {
      DropError(hr);
      failed = true;
      break;
    }
    lock_->Leave();
    holding = false;
  }
  if (holding)
    lock_->Leave();
  LeaveMmcss(task);
  // On an orderly end the client was stopped above; after an error it is stopped here and its
  // queued data dropped.
  if (failed) {
    CriticalSectionScoped lock(lock_.get());
    StopAndReset(output_client_);
  }
  CoUninitialize();
  return failed ? -1 : 0;
}

// Reads the device's packets, joins them in a buffer of its own and hands them to the engine in
// blocks of rec_block_ frames with the delays and the drift. It sets the started event once the
// stream runs, and closes the clients itself when it ends.
int32_t AudioDeviceWindowsCore::DoCaptureThread() {
  frames_read_ = 0;
  HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(com))
    return -1;
  capture_task_ = JoinMmcss();
  bool failed = false;
  std::vector<uint8_t> sync_buffer;
  uint32_t fill = 0;
  lock_->Enter();
  uint32_t buffer_frames = 0;
  HRESULT hr = input_client_ ? input_client_->GetBufferSize(&buffer_frames) : E_POINTER;
  if (SUCCEEDED(hr)) {
    // Room for twice the device buffer, as the rest of an unfinished block can lie in front of a
    // new packet. With 1056 frames of 2 bytes that is 4224 bytes.
    sync_buffer.resize(size_t(2) * buffer_frames * rec_frame_bytes_);
    REFERENCE_TIME latency = 0, default_period = 0, minimum_period = 0;
    input_client_->GetStreamLatency(&latency);
    input_client_->GetDevicePeriod(&default_period, &minimum_period);
    hr = input_client_->Start();
  }
  lock_->Leave();
  if (FAILED(hr)) {
    DropError(hr);
    failed = true;
  } else {
    SetEvent(capture_started_);
  }
  // Shutdown comes first here too, so a steady flow of packets can't delay the stop.
  HANDLE events[] = {capture_shutdown_, capture_samples_ready_};
  bool holding = false;
  while (!failed) {
    uint32_t wait = WaitForMultipleObjects(2, events, kCaptureWaitMs);
    if (wait == WAIT_OBJECT_0) {
      CriticalSectionScoped lock(lock_.get());
      if (input_client_)
        input_client_->Stop();
      break;
    }
    if (wait != WAIT_OBJECT_0 + 1 && wait != WAIT_TIMEOUT) {
      failed = true;
      break;
    }
    // Drain every packet the device holds.
    for (;;) {
      // Taken anew for each packet, so other calls get their turn between two packets.
      lock_->Enter();
      holding = true;
      if (!capture_client_ || !input_client_) {
        hr = E_POINTER;
        break;
      }
      uint8_t *data = nullptr;
      uint32_t frames = 0, flags = 0;
      uint64_t position = 0, packet_time = 0;
      hr = capture_client_->GetBuffer(&data, &frames, &flags, &position, &packet_time);
      if (FAILED(hr))
        break;
      // This code is a success value, so FAILED above does not catch it. It ends the draining, and
      // hr is put back to plain success for the check after the loop.
      if (hr == AUDCLNT_S_BUFFER_EMPTY) {
        hr = S_OK;
        lock_->Leave();
        holding = false;
        break;
      }
      // A packet that would overflow the buffer can't be kept whole: it fails the thread.
      if (size_t(fill + frames) * rec_frame_bytes_ > sync_buffer.size()) {
        // Each successful GetBuffer needs its ReleaseBuffer, even when the packet is not used.
        capture_client_->ReleaseBuffer(frames);
        hr = AUDCLNT_E_BUFFER_TOO_LARGE;
        break;
      }
      uint8_t *target = sync_buffer.data() + size_t(fill) * rec_frame_bytes_;
      size_t bytes = size_t(frames) * rec_frame_bytes_;
      // For a packet flagged silent the data is not meaningful, so zeros are stored; the time it
      // covers must still be kept.
      if ((flags & AUDCLNT_BUFFERFLAGS_SILENT) || !data)
        std::memset(target, 0, bytes);
      else
        std::memcpy(target, data, bytes);
      // Given back as soon as it is copied, so the device has its memory again while the engine
      // works on the blocks.
      hr = capture_client_->ReleaseBuffer(frames);
      if (FAILED(hr))
        break;
      frames_read_ += frames;
      fill += frames;
      int64_t now = 0;
      QueryPerformanceCounter(&now);
      // Age of the packet in ms plus what is waiting in the buffer, less the one block about to go
      // out. A packet 5 ms old with 960 frames waiting and blocks of 480 gives 5 + 20 - 10 = 15;
      // the first block is sent with 15 and the second with 5.
      recording_delay_ms_ = int32_t((double(now) * ticks_to_100ns_ - double(packet_time)) / 10000) +
                            int32_t(10 * fill / rec_block_) - 10;
      // The playout delay is measured here because it is passed along with each recorded block.
      // Without an open speaker the last value stays.
      if (output_client_) {
        IAudioClock *clock = nullptr;
        hr = output_client_->GetService(IAudioClock::kIid, reinterpret_cast<void **>(&clock));
        if (FAILED(hr))
          break;
        uint64_t play_position = 0, frequency = 1;
        clock->GetPosition(&play_position, nullptr);
        clock->GetFrequency(&frequency);
        clock->Release();
        // Seconds written minus seconds played. At 48000 Hz, 48000 frames written with the clock
        // at 0.95 s leave 50 ms still to be heard.
        double delay = (double(frames_written_) / play_device_rate_ -
                        double(play_position) / double(frequency)) *
                       1000.0;
        // A cast cuts towards zero, so half is added on the matching side to round: -1.6 becomes
        // -2.1 and then -2.
        playout_delay_ms_ = int32_t(delay < 0 ? delay - 0.5 : delay + 0.5);
      }
      while (fill >= rec_block_) {
        if (buffer_) {
          buffer_->SetRecordedBuffer(sync_buffer.data(), rec_block_);
          // The engine takes whole numbers, so the fraction is carried to the next block. At 48000
          // / 44000, about 1.09 a block, most blocks pass 1 and roughly each eleventh passes 2.
          // For negative drift the cast cuts towards zero as well, so the same carry works.
          drift_remainder_ += drift_per_block_;
          int32_t drift = int32_t(drift_remainder_);
          drift_remainder_ -= float(drift);
          // Negative estimates (clock jitter at start-up) are passed as no delay at all.
          buffer_->SetVQEData(uint32_t(std::max(0, playout_delay_ms_)),
                              uint32_t(std::max(0, recording_delay_ms_)), drift);
          int64_t before = 0, after = 0;
          QueryPerformanceCounter(&before);
          // Must come before the delivery, which reads the level, and while lock_ still guards it.
          PassMicLevel();
          // The engine processes the block without the lock. As in the render loop, the clients
          // may be gone afterwards and are checked again.
          lock_->Leave();
          buffer_->DeliverRecordedData();
          lock_->Enter();
          QueryPerformanceCounter(&after);
          average_cpu_load_ =
              float(double(after - before + render_callback_ticks_) / double(counter_frequency_) +
                    0.99 * average_cpu_load_);
          render_callback_ticks_ = 0;
          if (!capture_client_ || !input_client_) {
            hr = E_POINTER;
            break;
          }
        }
        size_t block_bytes = size_t(rec_block_) * rec_frame_bytes_;
        // Moves the unread rest to the front. The ranges can overlap when more than one block
        // waits, so memcpy would not do.
        std::memmove(sync_buffer.data(), sync_buffer.data() + block_bytes,
                     size_t(fill - rec_block_) * rec_frame_bytes_);
        fill -= rec_block_;
        // The next block in the buffer was recorded 10 ms later, so its delay is that much
        // shorter.
        recording_delay_ms_ -= 10;
      }
      if (FAILED(hr))
        break;
      // A level of 0 is taken as no change. The value is left for the writer thread, so a slow
      // volume call does not stop the recording.
      if (agc_ && buffer_) {
        uint32_t level = buffer_->NewMicLevel();
        if (level != 0) {
          pending_mic_level_ = uint16_t(level);
          SetEvent(set_mic_volume_);
        }
      }
      lock_->Leave();
      holding = false;
    }
    // Reached with lock_ still held after an error inside the drain loop; holding is then true and
    // the lock is given back below.
    if (FAILED(hr)) {
      DropError(hr);
      failed = true;
    }
  }
  if (holding)
    lock_->Leave();
  LeaveMmcss(capture_task_);
  capture_task_ = nullptr;
  CriticalSectionScoped lock(lock_.get());
  // Stopping comes before the release that follows; an orderly end has already stopped the client.
  if (failed)
    StopAndReset(input_client_);
  // Recording must be initialised again before the next start.
  SafeRelease(&input_client_);
  SafeRelease(&capture_client_);
  CoUninitialize();
  return failed ? -1 : 0;
}

// Recording loop for the built-in echo canceller. The DMO gives no signal for new data, so it is
// asked each 5 ms, and again at once while it says more is waiting.
int32_t AudioDeviceWindowsCore::DoCaptureThreadPollDMO() {
  HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(com))
    return -1;
  capture_task_ = JoinMmcss();
  // There is no stream to start here, because InitRecordingDmo already allocated the resources, so
  // StartRecording can go on straight away.
  SetEvent(capture_started_);
  int32_t result = 0;
  bool more = false;
  while (result == 0) {
    // While output is pending the wait is skipped, and with it the look at the shutdown event; a
    // stop is noticed once the DMO has been emptied.
    if (!more) {
      uint32_t wait = WaitForSingleObject(capture_shutdown_, kDmoPollMs);
      if (wait == WAIT_OBJECT_0)
        break;
      if (wait != WAIT_TIMEOUT) {
        result = -1;
        break;
      }
    }
    CriticalSectionScoped lock(lock_.get());
    // An extra reference for the time the DMO works with the buffer, dropped again right after the
    // call.
    media_buffer_->AddRef();
    DMO_OUTPUT_DATA_BUFFER output = {media_buffer_, 0, 0, 0};
    uint32_t status = 0;
    HRESULT hr = dmo_->ProcessOutput(0, 1, &output, &status);
    media_buffer_->Release();
    uint8_t *data = nullptr;
    uint32_t length = 0;
    if (SUCCEEDED(hr))
      hr = media_buffer_->GetBufferAndLength(&data, &length);
    // Success with no data is normal when no block is ready yet, so nothing is delivered then.
    if (SUCCEEDED(hr) && length > 0 && buffer_) {
      buffer_->SetRecordedBuffer(data, length / rec_frame_bytes_);
      // The echo has already been removed, so the engine gets no delay and no drift to work with.
      buffer_->SetVQEData(0, 0, 0);
      PassMicLevel();
      // The scoped lock above will leave lock_ once more at the end of the pass, so it has to be
      // entered again after the delivery.
      lock_->Leave();
      buffer_->DeliverRecordedData();
      lock_->Enter();
    }
    // Empties the buffer, so the next output is not appended to data that was already delivered.
    if (SUCCEEDED(hr))
      hr = media_buffer_->SetLength(0);
    if (FAILED(hr)) {
      DropError(hr);
      result = -1;
      break;
    }
    more = (output.dwStatus & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE) != 0;
  }
  LeaveMmcss(capture_task_);
  capture_task_ = nullptr;
  CoUninitialize();
  return result;
}

// The buffer reads the level while it delivers: the reader's level is handed over on the
// recording thread, under the main lock.
void AudioDeviceWindowsCore::PassMicLevel() {
  // Without a new reading the buffer keeps the level it was given last.
  if (!read_mic_level_pending_)
    return;
  buffer_->SetCurrentMicLevel(read_mic_level_);
  read_mic_level_pending_ = false;
}

// The wait is both the one-second timer and the check for shutdown, so the thread ends at once
// when recording stops, without sitting out its second.
int32_t AudioDeviceWindowsCore::DoGetCaptureVolumeThread() {
  for (;;) {
    uint32_t wait = WaitForSingleObject(capture_shutdown_, kMicLevelPollMs);
    if (wait == WAIT_OBJECT_0)
      return 0;
    if (wait != WAIT_TIMEOUT)
      return -1;
    ReadMicLevel();
  }
}

// Does nothing unless the gain control is on and the read succeeds. The device is read without
// lock_ and the result stored under it; PassMicLevel picks it up with the next block.
void AudioDeviceWindowsCore::ReadMicLevel() {
  uint32_t level = 0;
  if (AGC() && MicrophoneVolume(&level) == 0) {
    CriticalSectionScoped lock(lock_.get());
    read_mic_level_ = level;
    read_mic_level_pending_ = true;
  }
}

// Sleeps until the capture thread leaves a new level or recording stops. If several levels arrive
// before it wakes, only the latest is set, which is all that is needed.
int32_t AudioDeviceWindowsCore::DoSetCaptureVolumeThread() {
  HANDLE events[] = {capture_shutdown_, set_mic_volume_};
  for (;;) {
    uint32_t wait = WaitForMultipleObjects(2, events, INFINITE);
    if (wait == WAIT_OBJECT_0)
      return 0;
    if (wait != WAIT_OBJECT_0 + 1)
      return -1;
    // The level is copied under the lock and set without it, so the recording thread is not held
    // up by the device call.
    lock_->Enter();
    uint16_t level = pending_mic_level_;
    lock_->Leave();
    SetMicrophoneVolume(level);
  }
}

} // namespace webrtc
