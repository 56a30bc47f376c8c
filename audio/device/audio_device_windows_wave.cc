/*
 * Plays and records 16-bit audio at 48 kHz through the Windows wave API, polling the devices from
 * one thread on a 2 ms timer instead of using driver callbacks. A side goes from selecting a
 * device through Init to Start, which merely raises a request that the audio thread carries out.
 * Each tick then tops up the output queue and drains filled input blocks into the attached buffer.
 * Two further threads read and set the microphone level, keeping those mixer calls off the audio
 * thread. lock_ guards the stream state but is released around buffer callbacks, so handles are
 * checked again afterwards.
 */
#include "audio/device/audio_device_windows_wave.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "audio/device/audio_device_buffer.h"
#include "audio/device/audio_device_module.h"
#include "audio/device/device_text.h"
#include "base/tick_time.h"

namespace webrtc {
namespace {

constexpr uint32_t kSampleRate = 48000;
// Positions are counted in frames, so dividing by 48 turns them into milliseconds: 480 frames are
// one 10 ms block, which takes 960 bytes per channel.
constexpr uint32_t kFramesPerMs = 48;
constexpr uint32_t kTimerMs = 2;
constexpr uint32_t kStartTimeoutMs = 10000;
constexpr uint32_t kLevelWorkerStopMs = 2000;
// Upper limit in milliseconds for the adaptive playout threshold, and so for the latency that
// repeated underruns can build up.
constexpr uint16_t kMaxAdaptiveThreshold = 150;
// Limit in blocks. The index arithmetic in RecProc needs the delay to stay no larger than
// kHeaders, or the slot number could turn negative.
constexpr uint16_t kMaxPutBackDelay = 50;
constexpr uint32_t kTwoTo31 = 0x80000000u;

// The cut to 32 bits is harmless because callers only subtract two readings as unsigned values,
// which gives the right interval across a wrap.
uint32_t NowMs() { return uint32_t(TickTime::MillisecondTimestamp()); }

// The device fills and returns headers from its own thread while they are queued.
uint32_t HeaderFlags(const WAVEHDR &header) {
  return __atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE);
}
uint32_t RecordedBytes(const WAVEHDR &header) {
  // The acquire order keeps later reads of the samples from moving ahead of the read of the count
  // that announces them.
  return __atomic_load_n(&header.dwBytesRecorded, __ATOMIC_ACQUIRE);
}


// A position counter that went back by more than a second's worth, from below 2^31, wrapped at
// the power of two just above its last reading: the amount to take off the count kept beside it.
uint32_t WrapAmount(uint32_t last, uint32_t now) {
  // The signed cast makes forward movement negative, so an advancing counter gives 0. With last =
  // 134217000 and now = 500 the step back is large, the loop finds 2^26 as the highest power below
  // last, and 2^27 = 134217728 is returned. Readings above 2^31 need no correction, since 32-bit
  // subtraction already handles a wrap at 2^32.
  if (int32_t(last - now) <= 64000 || last > kTwoTo31)
    return 0;
  for (int i = 30; i >= 15; --i) {
    if (last > (1u << i))
      return 1u << (i + 1);
  }
  return 0;
}

// Progress of a counter that may have wrapped at the smallest power of two not below `last`.
uint32_t Progress(uint32_t last, uint32_t now) {
  if (now >= last)
    return now - last;
  // With last = 1000 and now = 10 the wrap point becomes 1024 and the progress 1024 - 1000 + 10 =
  // 34. The 64-bit type lets the loop reach 2^32 when last is above 2^31; a 32-bit value would
  // become 0 and never end it.
  uint64_t wrap = 1;
  while (wrap < last)
    wrap <<= 1;
  return uint32_t(wrap - last + now);
}

} // namespace

AudioDeviceWindowsWave::AudioDeviceWindowsWave(int32_t id)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()), time_event_(EventWrapper::Create()),
      recording_started_(EventWrapper::Create()), playout_started_(EventWrapper::Create()),
      reader_shutdown_(CreateEvent(false)), writer_shutdown_(CreateEvent(false)),
      reader_exited_(CreateEvent(true)), writer_exited_(CreateEvent(true)),
      set_mic_volume_(CreateEvent(false)), mixer_manager_(id) {
  std::memset(input_headers_, 0, sizeof input_headers_);
  std::memset(output_headers_, 0, sizeof output_headers_);
  // A frequency of 0 marks the counter as unusable, and ThreadProcess then skips the CPU load
  // calculation that would divide by it.
  if (!QueryPerformanceFrequency(&counter_frequency_))
    counter_frequency_ = 0;
}

// Threads are ended first, then the devices are closed, and the events go last because the threads
// wait on them or signal them.
AudioDeviceWindowsWave::~AudioDeviceWindowsWave() {
  if (Terminate() != 0) {
    // A level worker that outlived its bounded wait still uses this object: wait it out.
    SetEvent(reader_shutdown_);
    SetEvent(writer_shutdown_);
    if (level_reader_.joinable())
      level_reader_.join();
    if (level_writer_.joinable())
      level_writer_.join();
  }
  for (auto &thread : unstopped_threads_) {
    // Wakes a thread that may be sleeping on the timer event, so that it can notice that it was
    // told to end.
    time_event_->Set();
    thread->WaitUntilEnded();
  }
  // The devices hold headers inside this object: they must be closed before it goes.
  StopRecording();
  StopPlayout();
  CloseHandle(reader_shutdown_);
  CloseHandle(writer_shutdown_);
  CloseHandle(reader_exited_);
  CloseHandle(writer_exited_);
  CloseHandle(set_mic_volume_);
}

// Raw performance counter ticks; they become seconds only when divided by counter_frequency_.
int64_t AudioDeviceWindowsWave::Counter() const {
  int64_t now = 0;
  QueryPerformanceCounter(&now);
  return now;
}

int32_t AudioDeviceWindowsWave::ActiveAudioLayer(int *layer) const {
  *layer = kWaveAudioLayer;
  return 0;
}

bool AudioDeviceWindowsWave::ThreadFunc(void *object) {
  return static_cast<AudioDeviceWindowsWave *>(object)->ThreadProcess();
}

void AudioDeviceWindowsWave::RestartTimer() {
  time_event_->StopTimer();
  time_event_->StartTimer(true, kTimerMs);
}

// Starts the audio thread, then its timer, then the two level workers. A failure undoes the
// earlier steps and leaves initialized_ false, so the call can be repeated.
int32_t AudioDeviceWindowsWave::Init() {
  CriticalSectionScoped hold(lock_.get());
  if (initialized_)
    return 0;
  const uint32_t now = NowMs();
  recorded_bytes_ = 0;
  recorded_bytes_check_ = last_recording_time_ = last_playout_time_ = last_timer_check_ = now;
  if (thread_)
    return 0;
  thread_.reset(CreateNamedThreadWrapper(&ThreadFunc, this, "a.playrec"));
  unsigned int thread_id = 0;
  if (!thread_ || !thread_->Start(thread_id)) {
    thread_.reset();
    return -1;
  }
  if (!time_event_->StartTimer(true, kTimerMs)) {
    // A thread that did not stop still uses this object, so it is parked for the destructor to
    // wait for instead of being destroyed here.
    if (!thread_->Stop())
      unstopped_threads_.push_back(std::move(thread_));
    thread_.reset();
    return -1;
  }
  level_reader_ = std::thread([this] {
    LevelReader();
    // Signalled as the worker's last act. std::thread::join has no timeout, so StopLevelWorker
    // waits on this event first to keep its wait bounded.
    SetEvent(reader_exited_);
  });
  level_writer_ = std::thread([this] {
    LevelWriter();
    SetEvent(writer_exited_);
  });
  initialized_ = true;
  return 0;
}

// After a failure initialized_ stays true, so a further call goes on with whatever has not ended
// yet. Success also clears both device selections, which must be made again before the next
// InitPlayout or InitRecording.
int32_t AudioDeviceWindowsWave::Terminate() {
  if (!initialized_)
    return 0;
  lock_->Enter();
  mixer_manager_.Close();
  // The thread is taken out under the lock but stopped without it: ThreadProcess needs lock_ on
  // its ticks and could not finish while it was held here.
  std::unique_ptr<ThreadWrapper> thread = std::move(thread_);
  lock_->Leave();
  if (thread) {
    thread->SetNotAlive();
    time_event_->Set();
    if (!thread->Stop()) {
      CriticalSectionScoped hold(lock_.get());
      unstopped_threads_.push_back(std::move(thread));
      return -1;
    }
  }
  // A worker that was already joined counts as stopped, so a repeated Terminate waits only for the
  // ones that remain.
  if (StopLevelWorker(&level_reader_, reader_shutdown_, reader_exited_) != 0 ||
      StopLevelWorker(&level_writer_, writer_shutdown_, writer_exited_) != 0)
    return -1;
  time_event_->StopTimer();
  initialized_ = false;
  output_specified_ = false;
  input_specified_ = false;
  return 0;
}

int32_t AudioDeviceWindowsWave::StopLevelWorker(std::thread *worker, HANDLE shutdown,
                                                HANDLE exited) {
  if (!worker->joinable())
    return 0;
  SetEvent(shutdown);
  // A worker that has not ended in time is kept, not dropped: it still uses this object.
  if (WaitForSingleObject(exited, kLevelWorkerStopMs) != WAIT_OBJECT_0)
    return -1;
  worker->join();
  // Without this the next Init and Terminate cycle would see the old signal and go straight to a
  // join without a time limit.
  ResetEvent(exited);
  return 0;
}

bool AudioDeviceWindowsWave::Initialized() const { return initialized_; }

int16_t AudioDeviceWindowsWave::PlayoutDevices() { return int16_t(waveOutGetNumDevs()); }

int16_t AudioDeviceWindowsWave::RecordingDevices() { return int16_t(waveInGetNumDevs()); }

// Serves both directions. Index 0xFFFF stands for device 0, and guid may be null when the caller
// wants just the name.
int32_t AudioDeviceWindowsWave::DeviceName(bool output, uint16_t index, char *name, char *guid) {
  const uint32_t device = index == 0xFFFF ? 0 : index;
  if (device >= (output ? waveOutGetNumDevs() : waveInGetNumDevs()))
    return -1;
  std::wstring product;
  if (output) {
    WAVEOUTCAPSW caps{};
    if (waveOutGetDevCapsW(device, &caps, sizeof caps) != MMSYSERR_NOERROR)
      return -1;
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    product.assign(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN));
  } else {
    WAVEINCAPSW caps{};
    if (waveInGetDevCapsW(device, &caps, sizeof caps) != MMSYSERR_NOERROR)
      return -1;
    product.assign(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN));
  }
  auto message = output ? waveOutMessage : waveInMessage;
  // The product name serves as the identifier unless the driver supplies an instance id below.
  std::wstring id = product;
  uint32_t size = 0;
  if (message(device, DRV_QUERYFUNCTIONINSTANCEIDSIZE, reinterpret_cast<uintptr_t>(&size), 0) ==
          MMSYSERR_NOERROR &&
      size >= sizeof(wchar_t)) {
    // The driver reports the size in bytes, while the vector counts characters: 80 bytes make room
    // for 40 two-byte characters.
    std::vector<wchar_t> text(size / sizeof(wchar_t));
    if (message(device, DRV_QUERYFUNCTIONINSTANCEID, reinterpret_cast<uintptr_t>(text.data()),
                size) == MMSYSERR_NOERROR)
      id.assign(text.data(), wcsnlen(text.data(), text.size()));
  }
  CopyToDeviceField(WideToUtf8(product), name, kAdmMaxDeviceNameSize);
  if (guid)
    CopyToDeviceField(WideToUtf8(id), guid, kAdmMaxGuidSize);
  return 0;
}

int32_t AudioDeviceWindowsWave::PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                                  char guid[kAdmMaxGuidSize]) {
  return DeviceName(true, index, name, guid);
}

int32_t AudioDeviceWindowsWave::RecordingDeviceName(uint16_t index,
                                                    char name[kAdmMaxDeviceNameSize],
                                                    char guid[kAdmMaxGuidSize]) {
  return DeviceName(false, index, name, guid);
}

// A kind and an index exclude each other, and the last setter called wins. The choice is refused
// once playout is initialized, because OpenSelected reads it only when the device is opened.
int32_t AudioDeviceWindowsWave::SetPlayoutDeviceKind(int kind) {
  if (playout_initialized_)
    return -1;
  using_output_index_ = false;
  output_kind_ = kind;
  output_specified_ = true;
  return 0;
}

int32_t AudioDeviceWindowsWave::SetPlayoutDevice(uint16_t index) {
  if (playout_initialized_ || index >= waveOutGetNumDevs())
    return -1;
  using_output_index_ = true;
  output_index_ = index;
  output_specified_ = true;
  return 0;
}

int32_t AudioDeviceWindowsWave::SetRecordingDeviceKind(int kind) {
  if (recording_initialized_)
    return -1;
  using_input_index_ = false;
  input_kind_ = kind;
  input_specified_ = true;
  return 0;
}

int32_t AudioDeviceWindowsWave::SetRecordingDevice(uint16_t index) {
  if (recording_initialized_ || index >= waveInGetNumDevs())
    return -1;
  using_input_index_ = true;
  input_index_ = index;
  input_specified_ = true;
  return 0;
}

// Availability is found by really opening the device through InitPlayout and then closing it
// again, so a failure to open is reported in the flag and not in the return value.
int32_t AudioDeviceWindowsWave::PlayoutIsAvailable(bool *available) {
  *available = InitPlayout() == 0;
  StopPlayout();
  return 0;
}

int32_t AudioDeviceWindowsWave::RecordingIsAvailable(bool *available) {
  *available = InitRecording() == 0;
  StopRecording();
  return 0;
}

// Opens the chosen device and stores its handle in output_ or input_. On failure that handle is
// null, which the other methods take to mean that there is no open device.
int32_t AudioDeviceWindowsWave::OpenSelected(bool output, const WAVEFORMATEX &format) {
  const bool by_index = output ? using_output_index_ : using_input_index_;
  const int kind = output ? output_kind_ : input_kind_;
  uint32_t device = WAVE_MAPPER;
  // No callback is registered, so finished blocks are noticed only by polling the headers.
  uint32_t flags = CALLBACK_NULL;
  // WAVE_FORMAT_QUERY asks whether the device supports the format without opening it, which is why
  // a null handle pointer is allowed.
  auto query = [&](uint32_t id, uint32_t extra) {
    return (output ? waveOutOpen(nullptr, id, &format, 0, 0, WAVE_FORMAT_QUERY | extra)
                   : waveInOpen(nullptr, id, &format, 0, 0, WAVE_FORMAT_QUERY | extra)) ==
           MMSYSERR_NOERROR;
  };
  if (by_index) {
    device = output ? output_index_ : input_index_;
    if (!query(device, 0))
      return -1;
  } else if (kind == AudioDeviceModule::kDefaultCommunicationDevice) {
    // If the communications device cannot take the format, the flag is left out and the plain
    // mapper is opened instead of failing.
    if (query(WAVE_MAPPER, WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE))
      flags |= WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE;
  } else if (kind == AudioDeviceModule::kDefaultDevice) {
    if (!query(WAVE_MAPPER, 0))
      return -1;
  } else {
    return -1;
  }
  MMRESULT result = output ? waveOutOpen(&output_, device, &format, 0, 0, flags)
                           : waveInOpen(&input_, device, &format, 0, 0, flags);
  if (result != MMSYSERR_NOERROR) {
    (output ? output_ : input_) = nullptr;
    return -1;
  }
  return 0;
}

// InitSpeaker takes lock_ again while it is held here, so the lock has to be re-entrant. Calling
// this on an initialized side that is not yet playing does nothing and returns 0.
int32_t AudioDeviceWindowsWave::InitPlayout() {
  CriticalSectionScoped hold(lock_.get());
  if (playing_ || !output_specified_)
    return -1;
  if (playout_initialized_)
    return 0;
  // The result is ignored: playout can run without a mixer, just without volume and mute control.
  InitSpeaker();
  if (output_) {
    waveOutReset(output_);
    waveOutClose(output_);
    output_ = nullptr;
  }
  const WAVEFORMATEX format = WavePcmFormat(playout_channels_);
  if (OpenSelected(true, format) != 0)
    return -1;
  output_format_ = format;
  // Output headers are prepared once here and reused until StopPlayout; Write only refills their
  // memory and queues them again.
  for (int n = 0; n < kHeaders; ++n) {
    WAVEHDR &header = output_headers_[n];
    std::memset(output_buffers_[n], 0, kBlockBytes);
    header = WAVEHDR();
    header.lpData = reinterpret_cast<char *>(output_buffers_[n]);
    // 480 frames of two bytes for each channel, or 10 ms; stereo gives 1920 bytes, which
    // kBlockBytes has to hold.
    header.dwBufferLength = 960u * playout_channels_;
    waveOutPrepareHeader(output_, &header, sizeof header);
  }
  playout_initialized_ = true;
  output_header_index_ = 0;
  check_interval_ = 10;
  // Thresholds are in milliseconds of queued audio. PlayProc moves the adaptive one between the
  // minimum and kMaxAdaptiveThreshold.
  adaptive_threshold_ = 80;
  minimum_threshold_ = 25;
  maximum_minimum_threshold_ = 65;
  empty_buffers_ = 0;
  intro_ = 1;
  // Already above 30, so the first underrun is acted on at once. Without any underrun the first
  // lowering of the threshold, past 2000, comes on the 301st PlayProc call.
  wait_counter_ = 1700;
  frames_written_ = 0;
  header_mode_ = 0;
  // The new output counts from zero; an old reading left here would look like a counter wrap to
  // WrapAmount.
  last_written_reading_ = last_played_reading_ = 0;
  playout_delay_ = recording_delay_ = 0;
  return 0;
}

// Opens the device and readies the bookkeeping; the input headers are prepared later, in
// PrepareStartRecording. Unlike playout, this side fails if the mixer cannot give the microphone's
// volume range.
int32_t AudioDeviceWindowsWave::InitRecording() {
  CriticalSectionScoped hold(lock_.get());
  if (recording_ || !input_specified_)
    return -1;
  if (recording_initialized_)
    return 0;
  cpu_load_ = 0;
  render_time_ = 0;
  InitMicrophone();
  if (input_) {
    waveInReset(input_);
    waveInClose(input_);
    input_ = nullptr;
  }
  const WAVEFORMATEX format = WavePcmFormat(recording_channels_);
  if (OpenSelected(false, format) != 0)
    return -1;
  uint32_t max_volume = 0, min_volume = 0;
  if (mixer_manager_.MaxMicrophoneVolume(&max_volume) != 0 ||
      mixer_manager_.MinMicrophoneVolume(&min_volume) != 0) {
    waveInClose(input_);
    input_ = nullptr;
    return -1;
  }
  input_format_ = format;
  // The limits are kept so that MaxMicrophoneVolume and MinMicrophoneVolume can answer without
  // asking the mixer again.
  max_mic_volume_ = max_volume;
  min_mic_volume_ = min_volume;
  recording_initialized_ = true;
  input_header_index_ = 0;
  headers_out_ = 0;
  return 0;
}

bool AudioDeviceWindowsWave::PlayoutIsInitialized() const { return playout_initialized_; }
bool AudioDeviceWindowsWave::RecordingIsInitialized() const { return recording_initialized_; }

// Hands the start to the audio thread and waits for its answer. The lock must not be held during
// the wait, since that thread needs it to see the request.
int32_t AudioDeviceWindowsWave::WaitForStart(bool *requested, EventWrapper *started,
                                             bool playout) {
  {
    CriticalSectionScoped hold(lock_.get());
    *requested = true;
  }
  if (started->Wait(kStartTimeoutMs) != kEventSignaled) {
    {
      // The request is withdrawn before the side is closed, so the audio thread cannot act on it
      // after the caller was told that the start failed.
      CriticalSectionScoped hold(lock_.get());
      *requested = false;
    }
    playout ? StopPlayout() : StopRecording();
    return -1;
  }
  CriticalSectionScoped hold(lock_.get());
  // Another thread may have stopped the side between the signal and this point, so the actual
  // state decides the result.
  return (playout ? playing_ : recording_) ? 0 : -1;
}

int32_t AudioDeviceWindowsWave::StartPlayout() {
  if (!playout_initialized_)
    return -1;
  if (playing_)
    return 0;
  return WaitForStart(&start_playout_, playout_started_.get(), true);
}

int32_t AudioDeviceWindowsWave::StartRecording() {
  if (!recording_initialized_)
    return -1;
  if (recording_)
    return 0;
  // The first blocks carry the level too: the reader's first poll is a second away, and a
  // gain control told level 0 takes the microphone for muted and sets it to its floor.
  ReadMicLevel();
  return WaitForStart(&start_recording_, recording_started_.get(), false);
}

// Returns 0 when playout is not initialized, so it can be called at any time, as the destructor
// does.
int32_t AudioDeviceWindowsWave::StopPlayout() {
  CriticalSectionScoped hold(lock_.get());
  if (!playout_initialized_)
    return 0;
  if (!output_)
    return -1;
  playout_initialized_ = false;
  playing_ = false;
  playout_delay_ = recording_delay_ = 0;
  // The reset hands back all queued blocks. Headers can be unprepared only once the driver has let
  // go of them, and the device can be closed only when none are queued.
  waveOutReset(output_);
  for (WAVEHDR &header : output_headers_)
    waveOutUnprepareHeader(output_, &header, sizeof header);
  waveOutClose(output_);
  output_ = nullptr;
  return 0;
}

int32_t AudioDeviceWindowsWave::StopRecording() {
  CriticalSectionScoped hold(lock_.get());
  if (!recording_initialized_)
    return 0;
  if (!input_)
    return -1;
  // Read before the flag is cleared: input headers are prepared only when recording starts, so
  // only then is there something to unprepare.
  const bool was_recording = recording_;
  recording_initialized_ = false;
  recording_ = false;
  waveInStop(input_);
  // Returns the blocks still waiting to be filled, which the unprepare calls and the close below
  // depend on.
  waveInReset(input_);
  if (was_recording) {
    for (WAVEHDR &header : input_headers_)
      waveInUnprepareHeader(input_, &header, sizeof header);
  }
  waveInClose(input_);
  input_ = nullptr;
  return 0;
}

bool AudioDeviceWindowsWave::Playing() const { return playing_; }
bool AudioDeviceWindowsWave::Recording() const { return recording_; }

int32_t AudioDeviceWindowsWave::SetAGC(bool enable) {
  agc_ = enable;
  return 0;
}

bool AudioDeviceWindowsWave::AGC() const { return agc_; }

int32_t AudioDeviceWindowsWave::SetWaveOutVolume(uint16_t left, uint16_t right) {
  CriticalSectionScoped hold(lock_.get());
  WAVEOUTCAPSW caps{};
  // An open handle may be passed here in place of a device number, so the capabilities are those
  // of the device in use.
  if (waveOutGetDevCapsW(reinterpret_cast<uintptr_t>(output_), &caps, sizeof caps) !=
          MMSYSERR_NOERROR ||
      !(caps.dwSupport & WAVECAPS_VOLUME))
    return -1;
  // The left level goes in the low half and the right in the high half: left 0x4000 and right
  // 0x8000 make 0x80004000.
  return waveOutSetVolume(output_, uint32_t(right) << 16 | left) == MMSYSERR_NOERROR ? 0 : -1;
}

int32_t AudioDeviceWindowsWave::WaveOutVolume(uint16_t *left, uint16_t *right) const {
  CriticalSectionScoped hold(lock_.get());
  WAVEOUTCAPSW caps{};
  uint32_t volume = 0;
  if (waveOutGetDevCapsW(reinterpret_cast<uintptr_t>(output_), &caps, sizeof caps) !=
          MMSYSERR_NOERROR ||
      !(caps.dwSupport & WAVECAPS_VOLUME) || waveOutGetVolume(output_, &volume) != MMSYSERR_NOERROR)
    return -1;
  *left = uint16_t(volume & 0xFFFF);
  *right = uint16_t(volume >> 16);
  return 0;
}

// Opens the mixer line that matches the selected playout device, by number or by kind. It is
// refused while playing, so the line cannot change under a running stream.
int32_t AudioDeviceWindowsWave::InitSpeaker() {
  CriticalSectionScoped hold(lock_.get());
  if (playing_ || mixer_manager_.EnumerateSpeakers() != 0)
    return -1;
  return using_output_index_
             ? mixer_manager_.OpenSpeaker(output_index_)
             : mixer_manager_.OpenSpeaker(AudioDeviceModule::WindowsDeviceType(output_kind_));
}

int32_t AudioDeviceWindowsWave::InitMicrophone() {
  CriticalSectionScoped hold(lock_.get());
  if (recording_ || mixer_manager_.EnumerateMicrophones() != 0)
    return -1;
  return using_input_index_
             ? mixer_manager_.OpenMicrophone(input_index_)
             : mixer_manager_.OpenMicrophone(AudioDeviceModule::WindowsDeviceType(input_kind_));
}

bool AudioDeviceWindowsWave::SpeakerIsInitialized() const {
  return mixer_manager_.SpeakerIsInitialized();
}

bool AudioDeviceWindowsWave::MicrophoneIsInitialized() const {
  return mixer_manager_.MicrophoneIsInitialized();
}

// The availability queries open that side's mixer, read one flag and close it again.
int32_t AudioDeviceWindowsWave::QueryMixer(bool speaker, MixerFlag flag, bool *available) {
  // A mixer that cannot be opened means the control is unavailable; that is an answer, not an
  // error, so 0 is returned.
  if ((speaker ? InitSpeaker() : InitMicrophone()) != 0) {
    *available = false;
    return 0;
  }
  (mixer_manager_.*flag)(available);
  speaker ? mixer_manager_.CloseSpeaker() : mixer_manager_.CloseMicrophone();
  return 0;
}

int32_t AudioDeviceWindowsWave::SpeakerVolumeIsAvailable(bool *available) {
  return QueryMixer(true, &WaveMixerManager::SpeakerVolumeIsAvailable, available);
}
int32_t AudioDeviceWindowsWave::SpeakerMuteIsAvailable(bool *available) {
  return QueryMixer(true, &WaveMixerManager::SpeakerMuteIsAvailable, available);
}
int32_t AudioDeviceWindowsWave::MicrophoneVolumeIsAvailable(bool *available) {
  return QueryMixer(false, &WaveMixerManager::MicrophoneVolumeIsAvailable, available);
}
int32_t AudioDeviceWindowsWave::MicrophoneMuteIsAvailable(bool *available) {
  return QueryMixer(false, &WaveMixerManager::MicrophoneMuteIsAvailable, available);
}
int32_t AudioDeviceWindowsWave::MicrophoneBoostIsAvailable(bool *available) {
  return QueryMixer(false, &WaveMixerManager::MicrophoneBoostIsAvailable, available);
}

int32_t AudioDeviceWindowsWave::SetSpeakerVolume(uint32_t volume) {
  return mixer_manager_.SetSpeakerVolume(volume);
}
int32_t AudioDeviceWindowsWave::SpeakerVolume(uint32_t *volume) const {
  return mixer_manager_.SpeakerVolume(volume);
}
int32_t AudioDeviceWindowsWave::MaxSpeakerVolume(uint32_t *volume) const {
  return mixer_manager_.MaxSpeakerVolume(volume);
}
int32_t AudioDeviceWindowsWave::MinSpeakerVolume(uint32_t *volume) const {
  return mixer_manager_.MinSpeakerVolume(volume);
}
int32_t AudioDeviceWindowsWave::SpeakerVolumeStepSize(uint16_t *step) const {
  return mixer_manager_.SpeakerVolumeStepSize(step);
}
int32_t AudioDeviceWindowsWave::SetMicrophoneVolume(uint32_t volume) {
  return mixer_manager_.SetMicrophoneVolume(volume);
}
int32_t AudioDeviceWindowsWave::MicrophoneVolume(uint32_t *volume) const {
  return mixer_manager_.MicrophoneVolume(volume);
}
// Gives the value stored by the last successful InitRecording, not a fresh reading.
int32_t AudioDeviceWindowsWave::MaxMicrophoneVolume(uint32_t *volume) const {
  *volume = max_mic_volume_;
  return 0;
}
int32_t AudioDeviceWindowsWave::MinMicrophoneVolume(uint32_t *volume) const {
  *volume = min_mic_volume_;
  return 0;
}
int32_t AudioDeviceWindowsWave::MicrophoneVolumeStepSize(uint16_t *step) const {
  return mixer_manager_.MicrophoneVolumeStepSize(step);
}
int32_t AudioDeviceWindowsWave::SetSpeakerMute(bool enable) {
  return mixer_manager_.SetSpeakerMute(enable);
}
int32_t AudioDeviceWindowsWave::SpeakerMute(bool *enabled) const {
  return mixer_manager_.SpeakerMute(enabled);
}
int32_t AudioDeviceWindowsWave::SetMicrophoneMute(bool enable) {
  return mixer_manager_.SetMicrophoneMute(enable);
}
int32_t AudioDeviceWindowsWave::MicrophoneMute(bool *enabled) const {
  return mixer_manager_.MicrophoneMute(enabled);
}
int32_t AudioDeviceWindowsWave::SetMicrophoneBoost(bool enable) {
  return mixer_manager_.SetMicrophoneBoost(enable);
}
int32_t AudioDeviceWindowsWave::MicrophoneBoost(bool *enabled) const {
  return mixer_manager_.MicrophoneBoost(enabled);
}

int32_t AudioDeviceWindowsWave::StereoPlayoutIsAvailable(bool *available) {
  *available = true;
  return 0;
}
int32_t AudioDeviceWindowsWave::SetStereoPlayout(bool enable) {
  // The count sets the format and block size in InitPlayout and the copy size in Write, so it has
  // to stay the same from InitPlayout until StopPlayout.
  playout_channels_ = enable ? 2 : 1;
  return 0;
}
int32_t AudioDeviceWindowsWave::StereoPlayout(bool *enabled) const {
  *enabled = playout_channels_ == 2;
  return 0;
}
int32_t AudioDeviceWindowsWave::StereoRecordingIsAvailable(bool *available) {
  *available = true;
  return 0;
}
int32_t AudioDeviceWindowsWave::SetStereoRecording(bool enable) {
  // Used for the format, the header size and the frame count of each block, so it must not change
  // between InitRecording and StopRecording.
  recording_channels_ = enable ? 2 : 1;
  return 0;
}
int32_t AudioDeviceWindowsWave::StereoRecording(bool *enabled) const {
  *enabled = recording_channels_ == 2;
  return 0;
}

// The size matters only for the fixed type; the adaptive type keeps its own threshold and ignores
// it.
int32_t AudioDeviceWindowsWave::SetPlayoutBuffer(int type, uint16_t size_ms) {
  CriticalSectionScoped hold(lock_.get());
  playout_buffer_type_ = type;
  if (type == AudioDeviceModule::kFixedBufferSize)
    fixed_threshold_ = size_ms;
  return 0;
}

int32_t AudioDeviceWindowsWave::PlayoutBuffer(int *type, uint16_t *size_ms) const {
  CriticalSectionScoped hold(lock_.get());
  *type = playout_buffer_type_;
  *size_ms = playout_buffer_type_ == AudioDeviceModule::kAdaptiveBufferSize ? adaptive_threshold_
                                                                             : fixed_threshold_;
  return 0;
}

int32_t AudioDeviceWindowsWave::PlayoutDelay(uint16_t *delay_ms) const {
  CriticalSectionScoped hold(lock_.get());
  *delay_ms = uint16_t(playout_delay_);
  return 0;
}

int32_t AudioDeviceWindowsWave::RecordingDelay(uint16_t *delay_ms) const {
  CriticalSectionScoped hold(lock_.get());
  *delay_ms = uint16_t(recording_delay_);
  return 0;
}

int32_t AudioDeviceWindowsWave::CPULoad(uint16_t *load) const {
  *load = uint16_t(cpu_load_ * 100);
  return 0;
}

// The pointer is kept but not owned. It must not be null, has to be attached before either side
// starts, and must outlive the streams, because the audio thread uses it without a check.
void AudioDeviceWindowsWave::AttachAudioBuffer(AudioDeviceBuffer *buffer) {
  CriticalSectionScoped hold(lock_.get());
  audio_buffer_ = buffer;
  audio_buffer_->SetRecordingSampleRate(kSampleRate);
  audio_buffer_->SetPlayoutSampleRate(kSampleRate);
  audio_buffer_->SetRecordingChannels(1);
  audio_buffer_->SetPlayoutChannels(2);
}

// "a.playrec": one step per 2 ms tick.
bool AudioDeviceWindowsWave::ThreadProcess() {
  // All paths return true, so ending the thread is left to its wrapper. A timeout does no work,
  // and an error in the wait restarts the timer.
  switch (time_event_->Wait(1000)) {
  case kEventSignaled:
    break;
  case kEventError:
    RestartTimer();
    return true;
  case kEventTimeout:
    return true;
  }
  const uint32_t time = NowMs();
  CriticalSectionScoped hold(lock_.get());
  // If the preparation fails, the request stays set and is tried again on the next tick, until
  // WaitForStart gives up and withdraws it.
  if (start_playout_ && PrepareStartPlayout() == 0) {
    last_timer_check_ = last_playout_time_ = time;
    start_playout_ = false;
    playing_ = true;
    playout_started_->Set();
  }
  if (start_recording_ && PrepareStartRecording() == 0) {
    last_timer_check_ = last_recording_time_ = recorded_bytes_check_ = time;
    start_recording_ = false;
    recording_ = true;
    recording_started_->Set();
  }
  // Both lags are measured before any work, so the second playout check below still sees the
  // original lag although PlayStep has updated last_playout_time_.
  const uint32_t play_diff = playing_ ? time - last_playout_time_ : 0;
  const uint32_t rec_diff = recording_ ? time - last_recording_time_ : 0;
  if (playing_ || recording_)
    TimerCheck(time);
  // Playout may fall behind by a tick: then it is topped up twice.
  if (playing_ && play_diff >= check_interval_)
    PlayStep(time);
  // playing_ is tested again because PlayStep releases the lock for the callback, during which
  // StopPlayout may have run.
  if (playing_ && play_diff > 12)
    PlayStep(time);
  if (recording_ && rec_diff > 4) {
    int64_t callback_time = 0;
    int32_t bytes = 0;
    // Takes all blocks that are ready, so a late tick catches up. Zero means nothing is ready and
    // a negative value means the input failed or was closed; both end the loop.
    while ((bytes = RecProc(&callback_time)) > 0) {
      recorded_bytes_ += uint32_t(bytes);
      if (callback_time != 0 && counter_frequency_ != 0) {
        // Adds the seconds spent in callbacks for this block to a sum that fades by 1 percent per
        // block. With 1 ms of work per 10 ms block the sum settles at 0.001 / 0.01 = 0.1, which
        // CPULoad reports as 10 percent.
        cpu_load_ = float(double(callback_time + render_time_) / double(counter_frequency_)) +
                    0.99f * cpu_load_;
        render_time_ = 0;
      }
    }
    last_recording_time_ = time;
    MonitorRecordedBytes(time);
  }
  if (!recording_) {
    recorded_bytes_check_ = time;
    cpu_load_ = 0;
  }
  return true;
}

void AudioDeviceWindowsWave::PlayStep(uint32_t time) {
  int64_t callback_time = 0;
  PlayProc(&callback_time);
  // Set even if no block was written, so check_interval_ counts from the last look at the queue
  // and not from the last write.
  last_playout_time_ = time;
  // Playout time is collected until the next recorded block, where ThreadProcess adds it to the
  // load.
  render_time_ += callback_time;
}

// Ticks should come every 2 ms, and a gap of 8 ms or more counts as a fault. The sixth fault in a
// row restarts the timer; the count then starts at -20, so a second restart takes 26 more. After
// two restarts nothing more is done until a tick arrives in time.
void AudioDeviceWindowsWave::TimerCheck(uint32_t time) {
  const uint32_t gap = time - last_timer_check_;
  last_timer_check_ = time;
  if (gap < 8) {
    timer_faults_ = 0;
    timer_restarts_ = 0;
    return;
  }
  if (++timer_faults_ > 5 && timer_restarts_ < 2) {
    RestartTimer();
    timer_faults_ = -20;
    ++timer_restarts_;
  }
}

void AudioDeviceWindowsWave::MonitorRecordedBytes(uint32_t time) {
  const uint32_t frames = recorded_bytes_ / (2u * recording_channels_);
  // The count starts afresh after 240000 frames, 5 seconds of audio, or after more than 8 seconds
  // of time.
  if (frames >= 240000 || time - recorded_bytes_check_ > 8000) {
    recorded_bytes_ = 0;
    recorded_bytes_check_ = time;
  }
}

// Keeps the queued audio near the threshold and adjusts that threshold to the underruns it sees.
// With a threshold of 80 ms, 85 ms queued leads to a new block and a next look in 10 ms, while 95
// ms writes nothing and looks again in 2 ms. At exactly 89 ms neither branch runs and the interval
// stays as it was.
int32_t AudioDeviceWindowsWave::PlayProc(int64_t *callback_time) {
  *callback_time = 0;
  ++wait_counter_;
  uint32_t written = 0, played = 0;
  const int32_t remaining = GetPlayoutBufferDelay(&written, &played);
  const int32_t threshold = playout_buffer_type_ == AudioDeviceModule::kAdaptiveBufferSize
                                ? adaptive_threshold_
                                : fixed_threshold_;
  if (remaining < threshold + 9) {
    check_interval_ = 5;
    // The queue ran dry, so latency is raised in growing steps. From 80 and 25 ms the first
    // underrun gives 95 and 35. The wait counter keeps one dry spell from being counted on every
    // call: after a reset to 0, 31 calls must pass, while 50 allows the next one at once.
    if (remaining == 0 && wait_counter_ > 30) {
      ++empty_buffers_;
      if (empty_buffers_ == 2) {
        adaptive_threshold_ += 15;
        minimum_threshold_ += 20;
        wait_counter_ = 50;
      } else if (empty_buffers_ == 3) {
        adaptive_threshold_ += 30;
        minimum_threshold_ += 25;
        wait_counter_ = 0;
        empty_buffers_ = 0;
      } else {
        minimum_threshold_ += 10;
        adaptive_threshold_ += 15;
        wait_counter_ = 50;
      }
    } else if (remaining < minimum_threshold_) {
      // Low but not empty: the threshold grows by 10 ms. During the intro the counter is not
      // reset, so it can grow on successive calls and find a working level quickly.
      if (wait_counter_ > 30) {
        adaptive_threshold_ += 10;
        if (intro_ == 0)
          wait_counter_ = 0;
      }
    } else {
      empty_buffers_ = 0;
      // Close enough to the target for the normal pace of one block per 10 ms; further below it,
      // the 5 ms interval set above fills the queue faster.
      if (remaining >= threshold - 9)
        check_interval_ = 10;
    }
    // The lock is let go for the callback: what others read meanwhile is already in bounds.
    ClampThresholds();
    int8_t block[kBlockBytes];
    const int64_t before = Counter();
    // The callback may take long or call back into this class, so it must not run under the lock.
    lock_->Leave();
    audio_buffer_->RequestPlayoutData(kFramesPerBlock);
    lock_->Enter();
    // StopPlayout may have closed the device while the lock was free.
    if (!output_)
      return -1;
    audio_buffer_->GetPlayoutData(block);
    *callback_time = Counter() - before;
    Write(block, kFramesPerBlock);
  } else if (remaining > threshold + 9) {
    empty_buffers_ = 0;
    check_interval_ = 2;
  }
  // After a long stretch without trouble the threshold falls by 1 ms. Restarting at 1990 repeats
  // this every 11 calls, so latency comes down slowly until the minimum or a new underrun stops
  // it.
  if (wait_counter_ > 2000) {
    intro_ = 0;
    --adaptive_threshold_;
    wait_counter_ = 1990;
  }
  ClampThresholds();
  return 0;
}

// The order matters: the adaptive threshold is first raised to the minimum and then capped, so the
// cap wins. The minimum has its own limit only in mode 0, because the header modes set it to 80 or
// 100, above that limit of 65.
void AudioDeviceWindowsWave::ClampThresholds() {
  adaptive_threshold_ = std::max(adaptive_threshold_, minimum_threshold_);
  adaptive_threshold_ = std::min(adaptive_threshold_, kMaxAdaptiveThreshold);
  if (header_mode_ == 0)
    minimum_threshold_ = std::min(minimum_threshold_, maximum_minimum_threshold_);
}

// Copies one block into the next ring slot and queues it. The slot and frames_written_ advance
// only when the driver accepts the block, so the delay calculation counts nothing that was
// refused.
int32_t AudioDeviceWindowsWave::Write(const int8_t *data, uint16_t frames) {
  if (!output_)
    return -1;
  if (!playout_initialized_)
    return 0;
  WAVEHDR &header = output_headers_[output_header_index_];
  std::memcpy(output_buffers_[output_header_index_], data, size_t(frames) * 2 * playout_channels_);
  if (waveOutWrite(output_, &header, sizeof header) != MMSYSERR_NOERROR) {
    ++write_errors_;
    return -1;
  }
  write_errors_ = 0;
  frames_written_ += frames;
  output_header_index_ = uint16_t((output_header_index_ + 1) % kHeaders);
  return 0;
}

int32_t AudioDeviceWindowsWave::PrepareStartPlayout() {
  if (!output_)
    return -1;
  static const int8_t kSilence[kBlockBytes] = {};
  // Three silent blocks give the device a 30 ms lead, so it does not run dry before the first
  // PlayProc call.
  for (int i = 0; i < 3; ++i)
    Write(kSilence, kFramesPerBlock);
  render_time_ = 0;
  // A new output counts from zero; the drift reading must not see that as a wrap.
  drift_played_ = 0;
  drift_mean_ = 0;
  last_position_offset_ = 0;
  // Keeps the first readings out of the drift average, while the position may not yet advance
  // steadily.
  no_play_count_ = 20;
  last_monitor_time_ = 0;
  last_monitor_played_ = 0;
  return 0;
}

int32_t AudioDeviceWindowsWave::PrepareStartRecording() {
  if (!input_)
    return -1;
  render_time_ = 0;
  recorded_bytes_ = 0;
  // Filled blocks go back to the driver four blocks late at first; RecProc raises this when the
  // driver refuses one.
  put_back_delay_ = 4;
  MMTIME position{};
  position.wType = TIME_SAMPLES;
  waveInGetPosition(input_, &position, sizeof position);
  // All counters start from the device's own position, so the difference between recorded and read
  // frames begins at zero even if that position does not.
  frames_read_ = last_read_reading_ = last_device_frames_ = position.u.sample;
  drift_recorded_ = position.u.sample;
  wrap_count_ = 0;
  for (int n = 0; n < kHeaders; ++n) {
    WAVEHDR &header = input_headers_[n];
    header = WAVEHDR();
    header.lpData = reinterpret_cast<char *>(input_buffers_[n]);
    header.dwBufferLength = 960u * recording_channels_;
    std::memset(input_buffers_[n], 0, kBlockBytes);
    waveInPrepareHeader(input_, &header, sizeof header);
    // Every block is queued before the device starts, so there is room for the first samples.
    waveInAddBuffer(input_, &header, sizeof header);
  }
  waveInStart(input_);
  return 0;
}

// Estimates how many milliseconds are still to be played, normally as frames written minus the
// device position: 48000 written and 43200 played give 4800 / 48 = 100 ms. It also updates the
// wrap and drift state, so calling it is not free of side effects.
int32_t AudioDeviceWindowsWave::GetPlayoutBufferDelay(uint32_t *written, uint32_t *played) {
  if (!playing_) {
    *played = 0;
    return 0;
  }
  MMTIME position{};
  position.wType = TIME_SAMPLES;
  waveOutGetPosition(output_, &position, sizeof position);
  *written = frames_written_;
  *played = position.u.sample;
  uint32_t ms = (*written - *played) / kFramesPerMs;
  if (uint32_t wrap = WrapAmount(last_played_reading_, *played)) {
    // Taking the wrap off the written count keeps the difference to the restarted position
    // correct, now and in later calls.
    frames_written_ -= wrap;
    *written = frames_written_;
    ms = (*written - *played) / kFramesPerMs;
  }
  last_written_reading_ = *written;
  last_played_reading_ = *played;

  // A driver whose position stalls or runs slow drifts away from the clock.
  const uint32_t now = timeGetTime();
  // A nearly empty queue or a pause between readings makes the position a poor guide to speed, so
  // the drift average rests for the next 100 readings.
  if (ms < 20 || now - last_monitor_time_ > 40)
    no_play_count_ = 100;
  if (*played != 0) {
    // The device position in milliseconds relative to the clock. A fall from one reading to the
    // next means that the device lost time; each lost millisecond adds -10 to the average, which
    // fades by 1 percent per reading. A sudden loss of 21 ms gives -210 and crosses the limit
    // below.
    const int32_t offset = int32_t(*played / kFramesPerMs - now);
    if (last_position_offset_ != 0 && no_play_count_ == 0)
      drift_mean_ = 990 * drift_mean_ / 1000 + 10 * (offset - last_position_offset_);
    last_position_offset_ = offset;
  }
  if (no_play_count_ != 0)
    --no_play_count_;
  if (drift_mean_ < -200) {
    // From here until the next InitPlayout the position is no longer used for the delay; the
    // queued headers are counted instead. That is accurate only to a block, so a higher minimum is
    // kept, and raised again on a second trip.
    ++header_mode_;
    drift_mean_ = 0;
    if (header_mode_ == 1)
      minimum_threshold_ = 80;
    else if (header_mode_ == 2)
      minimum_threshold_ = 100;
  }
  last_monitor_time_ = now;
  last_monitor_played_ = *played;

  int32_t header_ms = 0;
  for (const WAVEHDR &header : output_headers_) {
    // Each block still held by the driver counts as a full 10 ms.
    if (HeaderFlags(header) & WHDR_INQUEUE)
      header_ms += 10;
  }
  if (int64_t(header_ms) - 50 > int64_t(ms))
    ++position_warnings_;
  if (header_mode_ != 0)
    return header_ms;
  // The position claims more audio than the queue can hold, so the queue is believed, less 6 ms
  // for the block already partly played. Three queued blocks against 45 ms give 30 - 6 = 24 ms.
  // The 64-bit comparison keeps a huge unsigned value from turning negative.
  if (int64_t(header_ms) < int64_t(ms)) {
    ++position_warnings_;
    return std::max(header_ms - 6, 0);
  }
  return int32_t(ms);
}

// Estimates how many milliseconds the device has captured beyond the blocks already taken, and
// corrects or restarts the read count when the two no longer fit together.
int32_t AudioDeviceWindowsWave::GetRecordingBufferDelay(uint32_t *read, uint32_t *recorded) {
  MMTIME position{};
  position.wType = TIME_SAMPLES;
  waveInGetPosition(input_, &position, sizeof position);
  *read = frames_read_;
  *recorded = position.u.sample;
  if (uint32_t wrap = WrapAmount(last_device_frames_, *recorded)) {
    frames_read_ -= wrap;
    *read = frames_read_;
    ++wrap_count_;
  }
  // The device has restarted near zero while the last position or the read count was still above
  // 2^31. No correction is needed then: with 4294966816 read and 480 recorded, 32-bit subtraction
  // gives 960 frames, or 20 ms.
  const bool early_wrap =
      *recorded < 96000 && ((last_device_frames_ > kTwoTo31) ||
                            (last_device_frames_ <= kTwoTo31 && *read > kTwoTo31));
  // The count of wraps is cleared by a normal reading, so more than 200 means that the state does
  // not settle and the restart below takes over.
  if (wrap_count_ <= 200 && early_wrap) {
    last_read_reading_ = *read;
    last_device_frames_ = *recorded;
    ++wrap_count_;
    return int32_t((*recorded - *read) / kFramesPerMs);
  }
  last_read_reading_ = frames_read_;
  last_device_frames_ = *recorded;
  int32_t result = (int32_t(*recorded) - int32_t(frames_read_)) / int32_t(kFramesPerMs);
  if (result < 0 || result > 2000 || wrap_count_ > 200) {
    // Out of step with the device: start counting again from its position.
    waveInGetPosition(input_, &position, sizeof position);
    frames_read_ = last_read_reading_ = last_device_frames_ = position.u.sample;
    // A plausible delay is reported for this one call, since the real one is unknown after the
    // restart.
    result = 20;
  }
  wrap_count_ = 0;
  return result;
}

// Frames played minus frames recorded since the previous call: 480 played against 470 recorded
// gives 10. It stores both positions, so it should run once per recorded block.
int32_t AudioDeviceWindowsWave::GetClockDrift(uint32_t played, uint32_t recorded) {
  const uint32_t played_progress = Progress(drift_played_, played);
  const uint32_t recorded_progress = Progress(drift_recorded_, recorded);
  drift_played_ = played;
  drift_recorded_ = recorded;
  return int32_t(played_progress - recorded_progress);
}

// Takes at most one filled block from the ring, delivers it with the current delays and gives an
// older one back to the driver. Returns the bytes taken, 0 if none is ready, or -1 on failure.
int32_t AudioDeviceWindowsWave::RecProc(int64_t *callback_time) {
  *callback_time = 0;
  if (input_header_index_ >= kHeaders)
    input_header_index_ = 0;
  WAVEHDR &header = input_headers_[input_header_index_];
  const uint32_t full = 960u * recording_channels_;
  const uint32_t bytes = RecordedBytes(header);
  if (bytes == 0)
    return 0;
  bool deliver = true;
  if (bytes < full) {
    // A short block is waited for; the fifth time it is taken but not passed on.
    if (++partial_buffers_ < 5)
      return 0;
    deliver = false;
  }
  partial_buffers_ = 0;
  const uint32_t frames = bytes / (2u * recording_channels_);
  audio_buffer_->SetRecordedBuffer(input_buffers_[input_header_index_], frames);
  // Counted before the delay is read, so that the recording delay covers only audio captured after
  // this block.
  frames_read_ += frames;

  uint32_t written = 0, played = 0, read = 0, recorded = 0;
  const int32_t play_delay = GetPlayoutBufferDelay(&written, &played);
  const int32_t rec_delay = GetRecordingBufferDelay(&read, &recorded);
  // In a header mode the playout position is unreliable, so no drift is reported rather than a
  // false one.
  const int32_t drift = header_mode_ != 0 ? 0 : GetClockDrift(played, recorded);
  audio_buffer_->SetVQEData(uint32_t(play_delay), uint32_t(rec_delay), drift);
  playout_delay_ = play_delay;
  recording_delay_ = rec_delay;

  int64_t before = 0, after = 0;
  if (deliver) {
    // The buffer reads the level while it delivers: it is handed over on this thread.
    if (read_mic_level_pending_) {
      audio_buffer_->SetCurrentMicLevel(read_mic_level_);
      read_mic_level_pending_ = false;
    }
    before = Counter();
    lock_->Leave();
    audio_buffer_->DeliverRecordedData();
    lock_->Enter();
    after = Counter();
    // StopRecording may have closed the device during the delivery; its headers must then not be
    // touched.
    if (!input_)
      return -1;
  }
  if (agc_ && audio_buffer_->NewMicLevel() != 0) {
    // The level is only noted here. LevelWriter passes it to the mixer, so a slow mixer call does
    // not hold up the audio. A new level of 0 means there is nothing to set.
    pending_mic_level_ = uint16_t(audio_buffer_->NewMicLevel());
    SetEvent(set_mic_volume_);
  }

  // Blocks go back to the device a few steps late, so that a slow driver has spares.
  if (headers_out_ >= put_back_delay_) {
    // With index 2 and a delay of 4 this is the second slot from the end of the ring; adding
    // kHeaders keeps the value from going negative.
    WAVEHDR &back = input_headers_[(input_header_index_ - put_back_delay_ + kHeaders) % kHeaders];
    // Cleared because a nonzero count is what marks a block as filled; the old one would be taken
    // as new audio when the ring comes round again.
    back.dwBytesRecorded = 0;
    waveInUnprepareHeader(input_, &back, sizeof back);
    if (waveInPrepareHeader(input_, &back, sizeof back) != MMSYSERR_NOERROR)
      return -1;
    // When the driver refuses the block, the delay grows by one just as the index does, so the
    // next call picks the same slot and tries it again.
    if (waveInAddBuffer(input_, &back, sizeof back) != MMSYSERR_NOERROR &&
        put_back_delay_ < kMaxPutBackDelay)
      ++put_back_delay_;
  }
  // Counts the blocks taken up to one more than the delay; until it reaches the delay there is no
  // block old enough to give back.
  if (headers_out_ <= put_back_delay_)
    ++headers_out_;
  ++input_header_index_;

  if (deliver) {
    // A negative time or one above a second is not a believable measurement, and 0 keeps it out of
    // the CPU load.
    const int64_t spent = after - before;
    *callback_time = spent < 0 || spent > counter_frequency_ ? 0 : spent;
  }
  return int32_t(bytes);
}

// Polls the level once a second on its own thread until shutdown is signalled; a failed wait ends
// it too, instead of letting it spin.
void AudioDeviceWindowsWave::LevelReader() {
  for (;;) {
    const uint32_t result = WaitForSingleObject(reader_shutdown_, 1000);
    if (result != WAIT_TIMEOUT)
      return;
    ReadMicLevel();
  }
}

void AudioDeviceWindowsWave::ReadMicLevel() {
  uint32_t level = 0;
  // The mixer is asked before the lock is taken, so a slow answer does not block the audio thread.
  // RecProc picks the value up with the next delivered block. Without gain control nothing is
  // read.
  if (agc_ && MicrophoneVolume(&level) == 0) {
    CriticalSectionScoped hold(lock_.get());
    read_mic_level_ = level;
    read_mic_level_pending_ = true;
  }
}

void AudioDeviceWindowsWave::LevelWriter() {
  // Shutdown comes first because the wait reports the lowest signalled index, so it wins over a
  // pending level change. Any result other than the level event ends the thread.
  const HANDLE events[2] = {writer_shutdown_, set_mic_volume_};
  for (;;) {
    if (WaitForMultipleObjects(2, events, INFINITE) != WAIT_OBJECT_0 + 1)
      return;
    uint16_t level = 0;
    {
      CriticalSectionScoped hold(lock_.get());
      // Only the newest level is read, so several requests made before this thread wakes are
      // merged into one. The mixer is then set without the lock.
      level = pending_mic_level_;
    }
    SetMicrophoneVolume(level);
  }
}

} // namespace webrtc
