/*
 * Plays the part of a sound card without hardware. Two threads, each paced by its own 10 ms timer,
 * run a record cycle that feeds WAV data or silence to the attached AudioDeviceBuffer, and a
 * playout cycle that fetches audio and drops it. Init() starts the threads, but a cycle moves
 * audio only once a buffer is attached and its direction has been initialised and started. One
 * lock guards the state shared with the callers and is released while the transport is called.
 */
#include "audio/device/audio_device_dummy.h"

#include <algorithm>
#include <cstring>

#include "audio/device/audio_device_buffer.h"

namespace webrtc {

namespace {

constexpr int kDummyLayer = 6;
constexpr uint32_t kBlockMs = 10;
// A hundred times the tick, so a silent timer holds a cycle for a second at most before its thread
// function returns.
constexpr uint32_t kMaxWaitMs = 1000;
constexpr uint32_t kDefaultRecordingRate = 16000;

} // namespace

AudioDeviceDummy::AudioDeviceDummy(int32_t /*id*/)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()), record_timer_(EventWrapper::Create()),
      playout_timer_(EventWrapper::Create()), source_(WavReader::Create()) {}

// The threads hold a plain pointer to this object, so they must end before its members are
// destroyed.
AudioDeviceDummy::~AudioDeviceDummy() { Terminate(); }

int32_t AudioDeviceDummy::ActiveAudioLayer(int *layer) const {
  *layer = kDummyLayer;
  return 0;
}

bool AudioDeviceDummy::Initialized() const { return initialized_; }

// A second call while initialised does nothing and succeeds. The start-up chain stops at the first
// step that fails, and the clean-up below copes with whatever part of it was reached.
int32_t AudioDeviceDummy::Init() {
  CriticalSectionScoped lock(lock_.get());
  if (initialized_)
    return 0;
  record_thread_.reset(CreateNamedThreadWrapper(RecordThreadFunc, this, "a.record"));
  playout_thread_.reset(CreateNamedThreadWrapper(PlayThreadFunc, this, "a.playout"));
  unsigned int thread_id = 0;
  const bool started = record_thread_ && record_thread_->Start(thread_id) &&
                       record_timer_->StartTimer(true, kBlockMs) && playout_thread_ &&
                       playout_thread_->Start(thread_id) &&
                       playout_timer_->StartTimer(true, kBlockMs);
  if (!started) {
    // A thread that did start may be waiting for this lock, so it is released while the threads
    // are stopped. It is entered again because the scoped lock will leave it once more on return.
    lock_->Leave();
    StopThread(record_thread_, *record_timer_);
    StopThread(playout_thread_, *playout_timer_);
    lock_->Enter();
    return -1;
  }
  initialized_ = true;
  return 0;
}

// Accepts a thread that was never made and then only stops the timer. Call it without holding the
// lock, which the cycles need in order to finish.
void AudioDeviceDummy::StopThread(std::unique_ptr<ThreadWrapper> &thread, EventWrapper &timer) {
  std::unique_ptr<ThreadWrapper> stopping = std::move(thread);
  if (stopping) {
    // Marked first and woken second, so that the thread is already flagged to end when it comes
    // out of its wait. Without Set() it could sit there until the next tick or the timeout.
    stopping->SetNotAlive();
    timer.Set();
    stopping->Stop();
  }
  timer.StopTimer();
}

int32_t AudioDeviceDummy::Terminate() {
  CriticalSectionScoped lock(lock_.get());
  if (!initialized_)
    return 0;
  // The cycles take the lock: release it while each thread ends.
  lock_->Leave();
  StopThread(record_thread_, *record_timer_);
  StopThread(playout_thread_, *playout_timer_);
  // Taken back for the changes below and to match the scoped lock's own release.
  lock_->Enter();
  source_->Close();
  initialized_ = false;
  return 0;
}

int32_t AudioDeviceDummy::PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                            char guid[kAdmMaxGuidSize]) {
  // There is exactly one pretend device in each direction, at index 0.
  if (index != 0)
    return -1;
  name[0] = '\0';
  guid[0] = '\0';
  return 0;
}

int32_t AudioDeviceDummy::RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                                              char guid[kAdmMaxGuidSize]) {
  return PlayoutDeviceName(index, name, guid);
}

int32_t AudioDeviceDummy::SetPlayoutDevice(uint16_t index) {
  CriticalSectionScoped lock(lock_.get());
  // The device can't be chosen again between InitPlayout() and StopPlayout(), even with index 0.
  if (playout_initialized_)
    return -1;
  return index == 0 ? 0 : -1;
}

int32_t AudioDeviceDummy::SetRecordingDevice(uint16_t index) {
  CriticalSectionScoped lock(lock_.get());
  if (recording_initialized_)
    return -1;
  return index == 0 ? 0 : -1;
}

int32_t AudioDeviceDummy::PlayoutIsAvailable(bool *available) {
  *available = true;
  return 0;
}

int32_t AudioDeviceDummy::RecordingIsAvailable(bool *available) {
  *available = true;
  return 0;
}

// Refused while playing, but harmless to repeat before the start. It marks the speaker as
// initialised too, so a separate InitSpeaker() isn't required.
int32_t AudioDeviceDummy::InitPlayout() {
  CriticalSectionScoped lock(lock_.get());
  if (playing_)
    return -1;
  if (!playout_initialized_) {
    speaker_initialized_ = true;
    playout_initialized_ = true;
  }
  return 0;
}

int32_t AudioDeviceDummy::InitRecording() {
  CriticalSectionScoped lock(lock_.get());
  if (recording_)
    return -1;
  if (!recording_initialized_) {
    microphone_initialized_ = true;
    recording_initialized_ = true;
  }
  return 0;
}

bool AudioDeviceDummy::PlayoutIsInitialized() const { return playout_initialized_; }
bool AudioDeviceDummy::RecordingIsInitialized() const { return recording_initialized_; }

int32_t AudioDeviceDummy::StartPlayout() {
  CriticalSectionScoped lock(lock_.get());
  if (!playout_initialized_)
    return -1;
  playing_ = true;
  return 0;
}

int32_t AudioDeviceDummy::StopPlayout() {
  // Under the lock too: the playout cycle reads the flag from its own thread.
  CriticalSectionScoped lock(lock_.get());
  if (playout_initialized_) {
    // Stopping also undoes the initialisation: InitPlayout() is needed again before the next
    // StartPlayout(). Recording follows the same rule.
    playout_initialized_ = false;
    playing_ = false;
  }
  return 0;
}

bool AudioDeviceDummy::Playing() const { return playing_; }

int32_t AudioDeviceDummy::StartRecording() {
  CriticalSectionScoped lock(lock_.get());
  if (!recording_initialized_)
    return -1;
  recording_ = true;
  return 0;
}

int32_t AudioDeviceDummy::StopRecording() {
  CriticalSectionScoped lock(lock_.get());
  if (recording_initialized_) {
    recording_initialized_ = false;
    recording_ = false;
  }
  return 0;
}

bool AudioDeviceDummy::Recording() const { return recording_; }

int32_t AudioDeviceDummy::InitSpeaker() {
  CriticalSectionScoped lock(lock_.get());
  if (playing_)
    return -1;
  speaker_initialized_ = true;
  return 0;
}

int32_t AudioDeviceDummy::InitMicrophone() {
  CriticalSectionScoped lock(lock_.get());
  if (recording_)
    return -1;
  microphone_initialized_ = true;
  return 0;
}

bool AudioDeviceDummy::SpeakerIsInitialized() const { return speaker_initialized_; }
bool AudioDeviceDummy::MicrophoneIsInitialized() const { return microphone_initialized_; }

int32_t AudioDeviceDummy::PlayoutBuffer(int *type, uint16_t *size_ms) const {
  *type = 1;
  *size_ms = 0;
  return 0;
}

// Null closes the source and recording goes on as silence in the format last set. The new file is
// opened and checked as a separate reader, so a failure leaves the current source running.
int32_t AudioDeviceDummy::SetMicrophoneSourceFile(const char *path) {
  CriticalSectionScoped lock(lock_.get());
  if (path == nullptr) {
    source_->Close();
    return 0;
  }
  std::unique_ptr<WavReader> candidate(WavReader::Create());
  if (!candidate || candidate->Open(path) != 0)
    return -1;
  // Bytes in 10 ms of 16-bit audio: 48000 Hz stereo gives 480 x 2 x 2 = 1920. The result is 0 for
  // a file without channels or with a rate below 100, and such a file is refused, as is a block
  // too large for the record buffer.
  const uint32_t block_bytes = candidate->SampleRate() / 100 * candidate->Channels() * 2;
  if (block_bytes == 0 || block_bytes > kRecordBufferBytes)
    return -1;
  source_ = std::move(candidate);
  if (buffer_ != nullptr) {
    buffer_->SetRecordingSampleRate(source_->SampleRate());
    buffer_->SetRecordingChannels(static_cast<uint8_t>(source_->Channels()));
  }
  // The same as a hundredth of the rate: 16000 gives 160 samples per channel, 44100 gives 441.
  record_samples_per_block_ = source_->SampleRate() * 80 / 8000;
  return 0;
}

// Works before or after SetMicrophoneSourceFile(): an open source sets the recording format here,
// and a source chosen later updates the attached buffer itself. With no source, recording is 16
// kHz mono.
void AudioDeviceDummy::AttachAudioBuffer(AudioDeviceBuffer *buffer) {
  CriticalSectionScoped lock(lock_.get());
  buffer_ = buffer;
  uint32_t rate = kDefaultRecordingRate;
  uint8_t channels = 1;
  if (source_->IsOpen()) {
    rate = source_->SampleRate();
    channels = static_cast<uint8_t>(source_->Channels());
  }
  buffer_->SetRecordingSampleRate(rate);
  buffer_->SetRecordingChannels(channels);
  playout_samples_per_block_ = kPlayoutSamplesPerBlock;
  record_samples_per_block_ = rate * 80 / 8000;
  buffer_->SetPlayoutSampleRate(kPlayoutSampleRate);
  buffer_->SetPlayoutChannels(1);
}

// True only when the event was signalled, by the timer or by StopThread(). After an error the
// timer is restarted, so that later cycles can tick again.
bool AudioDeviceDummy::WaitForTick(EventWrapper &timer) {
  switch (timer.Wait(kMaxWaitMs)) {
  case kEventSignaled:
    return true;
  case kEventError:
    timer.StopTimer();
    timer.StartTimer(true, kBlockMs);
    return false;
  case kEventTimeout:
    return false;
  }
  return false;
}

// Static, so that it can be handed over as a plain function; `self` is the object that Init()
// passed in.
bool AudioDeviceDummy::RecordThreadFunc(void *self) {
  static_cast<AudioDeviceDummy *>(self)->RecordCycle();
  return true;
}

bool AudioDeviceDummy::PlayThreadFunc(void *self) {
  static_cast<AudioDeviceDummy *>(self)->PlayCycle();
  return true;
}

// The block is prepared under the lock and delivered after its release. Start and stop calls from
// other threads thus don't have to wait for the transport.
void AudioDeviceDummy::RecordCycle() {
  if (!WaitForTick(*record_timer_))
    return;
  lock_->Enter();
  if (!recording_ || buffer_ == nullptr) {
    lock_->Leave();
    return;
  }
  // Once the file has ended, the channel count comes from the buffer, which still has the file's
  // format, so the silence keeps the same layout.
  const uint32_t channels = source_->IsOpen() ? source_->Channels() : buffer_->RecordingChannels();
  const size_t block_bytes = std::min<size_t>(
      static_cast<size_t>(record_samples_per_block_) * channels * 2, kRecordBufferBytes);
  if (source_->IsOpen()) {
    // A short read means the end of the file. The partial block is replaced by silence as a whole,
    // and with the source closed the following cycles deliver silence as well.
    if (source_->Read(record_buffer_, block_bytes) < block_bytes) {
      source_->Close();
      std::memset(record_buffer_, 0, block_bytes);
    }
  } else {
    std::memset(record_buffer_, 0, block_bytes);
  }
  AudioDeviceBuffer *buffer = buffer_;
  buffer->SetRecordedBuffer(record_buffer_, record_samples_per_block_);
  buffer->SetVQEData(0, 0, 0);
  lock_->Leave();
  buffer->DeliverRecordedData();
}

void AudioDeviceDummy::PlayCycle() {
  if (!WaitForTick(*playout_timer_))
    return;
  CriticalSectionScoped lock(lock_.get());
  if (!playing_ || buffer_ == nullptr)
    return;
  AudioDeviceBuffer *buffer = buffer_;
  const uint32_t samples = playout_samples_per_block_;
  // Given up for the request, which calls the transport, then taken again so that the flag can be
  // read and the scoped lock stays balanced.
  lock_->Leave();
  buffer->RequestPlayoutData(samples);
  lock_->Enter();
  // Asked a second time because StopPlayout() may have run while the lock was free.
  if (playing_) {
    // Sized for the largest block GetPlayoutData() can copy. The samples go nowhere, but the call
    // is still needed: it writes the played block to the WAV copy when one is open.
    uint8_t dropped[AudioDeviceBuffer::kMaxBufferSizeBytes];
    buffer->GetPlayoutData(dropped);
  }
}

} // namespace webrtc
