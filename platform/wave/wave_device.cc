// Wave output and input devices over the sound layer's endpoints.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_endpoints/endpoint_registry.h"
#include "platform/com/string_conversion.h"
#include "platform/wave/wave_api.h"
#include "platform/wave/wave_endpoint.h"

using sound_endpoints::EndpointFormat;
using sound_endpoints::EndpointKind;
using sound_endpoints::EndpointRegistry;
using sound_endpoints::SteadyNowUs;
using sound_endpoints::VirtualEndpoint;
using wave::CopyName;
using wave::EndpointFor;

// One open device, shared between the program's calls and the device thread that runs RunDevice.
// Calls queue headers and switch streaming; the thread moves the due frames between the endpoint
// and the front header, then marks full or played headers done. The lock guards the queue,
// front_offset, position, streaming and stopping. The headers belong to the program, so the queue
// holds bare pointers and nothing here frees them.
struct WaveDevice {
  EndpointKind kind;
  std::shared_ptr<VirtualEndpoint> endpoint;
  EndpointFormat format;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<WAVEHDR *> queue;
  uint32_t front_offset = 0; // bytes of the front header already played or filled
  uint64_t position = 0;     // frames played or captured
  bool streaming = false;
  bool stopping = false;
  std::thread thread;
};

namespace {

// Only the wake-up interval: how many frames move is decided by FramesDue. At 48000 Hz a tick is
// about 240 frames.
constexpr int kTickUs = 5000;

// Guards the set of open devices. It is not recursive, and EndpointFor takes it too, so callers
// must not hold it when they call EndpointFor.
std::mutex &HandlesLock() {
  static std::mutex lock;
  return lock;
}
std::set<WaveDevice *> &Handles() {
  static std::set<WaveDevice *> handles;
  return handles;
}

// Looks the pointer up by address without dereferencing it, so a null, closed or made-up handle is
// answered with false.
bool Valid(WaveDevice *device) {
  std::lock_guard<std::mutex> hold(HandlesLock());
  return device && Handles().count(device) > 0;
}

// Accepts format tag 1 with 16-bit samples, and only if the derived fields agree: 2 channels at
// 48000 Hz need a block align of 4 and 192000 bytes per second. The rest of the file relies on
// this when it counts 2 bytes per sample.
bool ToFormat(const WAVEFORMATEX *wave, EndpointFormat *format) {
  if (!wave || wave->wFormatTag != 1 || wave->wBitsPerSample != 16 || wave->nChannels == 0 ||
      wave->nBlockAlign != wave->nChannels * 2 ||
      wave->nAvgBytesPerSec != wave->nSamplesPerSec * wave->nBlockAlign)
    return false;
  format->sample_rate = int(wave->nSamplesPerSec);
  format->channels = wave->nChannels;
  return true;
}

// The program polls its headers while the device thread fills and returns them: the fields
// the device changes are written atomically, after the data they describe.
uint32_t Flags(const WAVEHDR *header) {
  // The acquire load pairs with the release store in SetFlags: whoever sees WHDR_DONE also sees
  // the samples and the recorded length written before it.
  return __atomic_load_n(&header->dwFlags, __ATOMIC_ACQUIRE);
}
void SetFlags(WAVEHDR *header, uint32_t flags) {
  __atomic_store_n(&header->dwFlags, flags, __ATOMIC_RELEASE);
}
void SetRecorded(WAVEHDR *header, uint32_t bytes) {
  __atomic_store_n(&header->dwBytesRecorded, bytes, __ATOMIC_RELEASE);
}

// Swaps the two bits in a single store, so a polling program finds the header either queued or
// done. WHDR_PREPARED survives, so the block can be queued again without a new prepare. From here
// on the program may reuse the header, so its fields must not be read afterwards.
void MarkDone(WAVEHDR *header) { SetFlags(header, (Flags(header) & ~WHDR_INQUEUE) | WHDR_DONE); }

// Render: queued frames go out as real time makes them due; a starved device plays silence,
// which its position does not count.
void PlayDue(WaveDevice *device, size_t due) {
  const size_t frame_bytes = size_t(device->format.channels) * 2;
  // With 240 frames due and 100 left in the front header, the first pass plays 100 and returns
  // that header, and the second takes 140 from the next. A header of zero length has nothing left
  // and is returned at once.
  while (due > 0 && !device->queue.empty()) {
    WAVEHDR *header = device->queue.front();
    size_t left = (header->dwBufferLength - device->front_offset) / frame_bytes;
    size_t frames = std::min(left, due);
    device->endpoint->Write(
        reinterpret_cast<const int16_t *>(header->lpData + device->front_offset), frames);
    device->front_offset += uint32_t(frames * frame_bytes);
    device->position += frames;
    due -= frames;
    // The header is finished when all its remaining frames went out, even if that also used up the
    // due frames. The offset must restart at 0 because it always refers to the front header.
    if (frames == left) {
      MarkDone(header);
      device->queue.pop_front();
      device->front_offset = 0;
    }
  }
  if (due > 0) {
    std::vector<int16_t> silence(due * device->format.channels);
    device->endpoint->Write(silence.data(), due);
  }
}

// Capture: frames fill the queued blocks in order; a block shows its recorded bytes only once it
// is full (or handed back by a stop). Frames without a block are lost, as on a device without
// buffers.
void CaptureDue(WaveDevice *device, size_t due) {
  // Frames are read before looking at the queue, so they are taken from the endpoint even when no
  // block waits for them.
  std::vector<int16_t> samples(due * device->format.channels);
  if (!device->endpoint->Read(samples.data(), due))
    return;
  // Counts all frames read, including those lost for want of a block, so the capture position
  // follows the endpoint and not the filled bytes.
  device->position += due;
  const uint8_t *from = reinterpret_cast<const uint8_t *>(samples.data());
  size_t bytes = samples.size() * 2;
  while (bytes > 0 && !device->queue.empty()) {
    WAVEHDR *header = device->queue.front();
    // A read may span blocks: 960 bytes with 400 free in the front block fill it, and the other
    // 560 go on to the next one.
    size_t taken = std::min(size_t(header->dwBufferLength - device->front_offset), bytes);
    std::memcpy(header->lpData + device->front_offset, from, taken);
    device->front_offset += uint32_t(taken);
    from += taken;
    bytes -= taken;
    if (device->front_offset == header->dwBufferLength) {
      // The length goes in before the done flag, because a program that sees the flag reads the
      // length next.
      SetRecorded(header, header->dwBufferLength);
      MarkDone(header);
      device->queue.pop_front();
      device->front_offset = 0;
    }
  }
}

// Hands the front capture block back with what it holds so far.
void ReturnPartialBlock(WaveDevice *device) {
  // Does nothing for output devices or for a front block that is still empty; such a block stays
  // queued. The caller must hold the device lock.
  if (device->kind != EndpointKind::kCapture || device->queue.empty() || device->front_offset == 0)
    return;
  WAVEHDR *header = device->queue.front();
  SetRecorded(header, device->front_offset);
  MarkDone(header);
  device->queue.pop_front();
  device->front_offset = 0;
}

// Moves the frames real time has made due between the endpoint and the queued headers.
void RunDevice(WaveDevice *device) {
  auto next = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> hold(device->lock);
  while (!device->stopping) {
    // The deadline advances from the previous deadline, not from the current time, so the time
    // spent moving frames does not add up to drift.
    next += std::chrono::microseconds(kTickUs);
    // The wait releases the lock, which lets program calls in between ticks. The predicate ends it
    // early only for stopping; other wake-ups go back to waiting.
    if (device->wake.wait_until(hold, next, [device] { return device->stopping; }))
      break;
    if (!device->streaming)
      continue;
    // A late tick loses nothing by itself, since the count comes from the current time and not
    // from the number of ticks.
    int64_t due = device->endpoint->FramesDue(SteadyNowUs());
    if (due <= 0)
      continue;
    if (device->kind == EndpointKind::kRender)
      PlayDue(device, size_t(due));
    else
      CaptureDue(device, size_t(due));
  }
}

// Checks run from flags to endpoint to format, and a format query ends before the out pointer is
// examined, so a query may pass null there. The device is created only after all checks pass.
MMRESULT Open(EndpointKind kind, WaveDevice **out, uint32_t index, const WAVEFORMATEX *wave,
              uint32_t flags) {
  // Any other flag is refused, including those asking for a callback; the open functions ignore
  // their callback and instance arguments, and programs poll the header flags instead.
  if (flags & ~(WAVE_FORMAT_QUERY | WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE))
    return MMSYSERR_INVALFLAG;
  if ((flags & WAVE_MAPPED_DEFAULT_COMMUNICATION_DEVICE) && index != WAVE_MAPPER)
    return MMSYSERR_INVALFLAG;
  std::shared_ptr<VirtualEndpoint> endpoint = EndpointFor(kind, index);
  // A missing mapper means there is no default endpoint of this kind, while a missing index means
  // the number itself is bad.
  if (!endpoint)
    return index == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
  EndpointFormat format;
  if (!ToFormat(wave, &format) ||
      endpoint->CheckFormat(format, nullptr) != sound_endpoints::FormatSupport::kExact)
    return WAVERR_BADFORMAT;
  if (flags & WAVE_FORMAT_QUERY)
    return MMSYSERR_NOERROR;
  if (!out)
    return MMSYSERR_INVALPARAM;
  auto *device = new WaveDevice;
  device->kind = kind;
  device->endpoint = std::move(endpoint);
  device->format = format;
  // The thread starts last because it reads the fields set above. It idles until a write or a
  // start turns streaming on.
  device->thread = std::thread(RunDevice, device);
  {
    std::lock_guard<std::mutex> hold(HandlesLock());
    Handles().insert(device);
  }
  *out = device;
  return MMSYSERR_NOERROR;
}

// Ends streaming and hands every queued header back as done.
void Reset(WaveDevice *device) {
  std::lock_guard<std::mutex> hold(device->lock);
  // Must come before the loop: it records how many bytes the partly filled capture block holds.
  // The blocks after it keep the 0 that Queue gave them.
  ReturnPartialBlock(device);
  for (WAVEHDR *header : device->queue)
    MarkDone(header);
  device->queue.clear();
  device->front_offset = 0;
  if (device->streaming)
    device->endpoint->Stop();
  device->streaming = false;
}

// Refuses while headers are queued, so a program has to wait for them or reset first. Otherwise it
// stops the thread, waits for its end and frees the device.
MMRESULT Close(WaveDevice *device) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(device->lock);
    if (!device->queue.empty())
      return WAVERR_STILLPLAYING;
    // Set under the lock, so the thread cannot miss it between testing its predicate and going to
    // sleep.
    device->stopping = true;
  }
  {
    std::lock_guard<std::mutex> hold(HandlesLock());
    // Removed from the set before the device is freed, so later lookups of this handle fail.
    Handles().erase(device);
  }
  device->wake.notify_all();
  // The device lock must not be held here: the thread needs it to leave its wait, and joining with
  // it held would never return. After the join, streaming can be read without the lock.
  device->thread.join();
  if (device->streaming)
    device->endpoint->Stop();
  delete device;
  return MMSYSERR_NOERROR;
}

// Only sets or clears WHDR_PREPARED, since no memory needs pinning. A queued header is refused in
// both directions because the device thread still uses it.
MMRESULT Prepare(WaveDevice *device, WAVEHDR *header, bool prepare) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  if (!header || !header->lpData)
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(device->lock);
  if (Flags(header) & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  SetFlags(header, prepare ? Flags(header) | WHDR_PREPARED : Flags(header) & ~WHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

// Shared by output and capture. A header must be prepared and not already queued, which keeps the
// same pointer from standing in the queue twice.
MMRESULT Queue(WaveDevice *device, WAVEHDR *header) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  if (!header)
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(device->lock);
  if (!(Flags(header) & WHDR_PREPARED))
    return WAVERR_UNPREPARED;
  if (Flags(header) & WHDR_INQUEUE)
    return WAVERR_STILLPLAYING;
  size_t frame_bytes = size_t(device->format.channels) * 2;
  // Blocks must hold whole frames: for stereo, 1024 bytes pass and 1022 do not. PlayDue counts in
  // whole frames and would leave a remainder unplayed.
  if (header->dwBufferLength % frame_bytes != 0)
    return MMSYSERR_INVALPARAM;
  if (device->kind == EndpointKind::kCapture)
    SetRecorded(header, 0);
  // Clears a done flag left from an earlier round, so a program polling a reused header does not
  // take the old result for the new one.
  SetFlags(header, (Flags(header) & ~WHDR_DONE) | WHDR_INQUEUE);
  device->queue.push_back(header);
  // Output starts with its first block; time before it is not owed to the endpoint.
  if (device->kind == EndpointKind::kRender && !device->streaming) {
    if (!device->endpoint->Start(device->format, SteadyNowUs()))
      return MMSYSERR_ERROR;
    device->streaming = true;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT Position(WaveDevice *device, MMTIME *time) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  if (!time)
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(device->lock);
  // Sample counters are 32 bits wide, or narrower on some drivers, and wrap.
  const int bits = device->endpoint->position_bits();
  // Narrow counters wrap before the unit is converted, so bytes and milliseconds wrap at the same
  // frame. With 27 bits, frame 134217828 reads as 100. The 32-bit test also keeps the shift below
  // 64.
  uint64_t frames = bits >= 32 ? device->position : device->position & ((uint64_t(1) << bits) - 1);
  if (time->wType == TIME_BYTES) {
    time->u.cb = uint32_t(frames * uint64_t(device->format.channels) * 2);
  } else if (time->wType == TIME_MS) {
    // Multiplies before dividing to keep the fraction of a second: 24000 frames at 48000 Hz give
    // 500 ms.
    time->u.ms = uint32_t(frames * 1000 / uint64_t(device->format.sample_rate));
  } else {
    // Any other requested unit is answered in samples, and wType is rewritten to say so; callers
    // must check it before they read the union.
    time->wType = TIME_SAMPLES;
    time->u.sample = uint32_t(frames);
  }
  return MMSYSERR_NOERROR;
}

} // namespace

namespace wave {

// Cuts names to 31 characters so that the terminator fits. Elements after the terminator are left
// as they were.
void CopyName(const std::string &name, wchar_t target[MAXPNAMELEN]) {
  std::wstring wide = WideFromUtf8(name);
  size_t length = std::min(wide.size(), MAXPNAMELEN - 1);
  std::wmemcpy(target, wide.data(), length);
  target[length] = L'\0';
}

} // namespace wave

namespace {

// Answers the two queries for the endpoint's id string. A program asks for the size first, then
// passes a buffer of at least that many bytes.
MMRESULT Message(EndpointKind kind, uintptr_t device, uint32_t message, uintptr_t param1,
                 uintptr_t param2) {
  std::shared_ptr<VirtualEndpoint> endpoint = EndpointFor(kind, device);
  if (!endpoint)
    return MMSYSERR_BADDEVICEID;
  std::wstring id = WideFromUtf8(endpoint->id());
  // The size is in bytes and includes the terminator: an id of 10 characters with a 4-byte wchar_t
  // takes 44.
  uint32_t bytes = uint32_t((id.size() + 1) * sizeof(wchar_t));
  if (message == DRV_QUERYFUNCTIONINSTANCEIDSIZE) {
    if (!param1)
      return MMSYSERR_INVALPARAM;
    *reinterpret_cast<uint32_t *>(param1) = bytes;
    return MMSYSERR_NOERROR;
  }
  if (message == DRV_QUERYFUNCTIONINSTANCEID) {
    if (!param1 || param2 < bytes)
      return MMSYSERR_INVALPARAM;
    std::memcpy(reinterpret_cast<void *>(param1), id.c_str(), bytes);
    return MMSYSERR_NOERROR;
  }
  return MMSYSERR_NOTSUPPORTED;
}

// The capabilities both directions report: the endpoint's name and two channels.
template <class Caps>
MMRESULT DevCaps(EndpointKind kind, uintptr_t device, Caps *caps, uint32_t size) {
  // A caller's structure that is too small is refused, not partly filled.
  if (!caps || size < sizeof *caps)
    return MMSYSERR_INVALPARAM;
  std::shared_ptr<VirtualEndpoint> endpoint = EndpointFor(kind, device);
  if (!endpoint)
    return MMSYSERR_BADDEVICEID;
  *caps = Caps();
  CopyName(endpoint->friendly_name(), caps->szPname);
  caps->wChannels = 2;
  return MMSYSERR_NOERROR;
}

MMRESULT ErrorText(MMRESULT error, char *text, uint32_t size) {
  if (!text || size == 0)
    return MMSYSERR_INVALPARAM;
  std::string message = "wave error " + std::to_string(error);
  // Cuts the text to the buffer and always terminates it: error 32 reads "wave error 32", or "wave
  // er" in 8 bytes.
  std::snprintf(text, size, "%s", message.c_str());
  return MMSYSERR_NOERROR;
}

} // namespace

uint32_t waveOutGetNumDevs() {
  return uint32_t(EndpointRegistry::Instance().Endpoints(EndpointKind::kRender).size());
}

MMRESULT waveOutGetDevCapsW(uintptr_t device, WAVEOUTCAPSW *caps, uint32_t size) {
  const MMRESULT result = DevCaps(EndpointKind::kRender, device, caps, size);
  // Added only on success, since a failed DevCaps leaves caps unwritten and possibly null.
  if (result == MMSYSERR_NOERROR)
    caps->dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
  return result;
}

MMRESULT waveOutOpen(HWAVEOUT *out, uint32_t device, const WAVEFORMATEX *format, uintptr_t,
                     uintptr_t, uint32_t flags) {
  return Open(EndpointKind::kRender, out, device, format, flags);
}

MMRESULT waveOutClose(HWAVEOUT device) { return Close(device); }

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR *header, uint32_t) {
  return Prepare(device, header, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR *header, uint32_t) {
  return Prepare(device, header, false);
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR *header, uint32_t) { return Queue(device, header); }

MMRESULT waveOutReset(HWAVEOUT device) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  Reset(device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME *time, uint32_t) {
  return Position(device, time);
}

MMRESULT waveOutGetVolume(HWAVEOUT device, uint32_t *volume) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  if (!volume)
    return MMSYSERR_INVALPARAM;
  // Scales 0.0 to 1.0 onto 16 bits with rounding, then repeats the level for left and right: 0.5
  // becomes 32768, reported as 0x80008000.
  uint32_t level = uint32_t(device->endpoint->Volume() * 65535.0f + 0.5f);
  *volume = (level << 16) | level;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, uint32_t volume) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  // One level for the endpoint: the louder channel's.
  uint32_t level = std::max(volume & 0xFFFF, volume >> 16);
  device->endpoint->SetVolume(float(level) / 65535.0f);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutMessage(uintptr_t device, uint32_t message, uintptr_t param1, uintptr_t param2) {
  return Message(EndpointKind::kRender, device, message, param1, param2);
}

MMRESULT waveOutGetErrorTextA(MMRESULT error, char *text, uint32_t size) {
  return ErrorText(error, text, size);
}

uint32_t waveInGetNumDevs() {
  return uint32_t(EndpointRegistry::Instance().Endpoints(EndpointKind::kCapture).size());
}

MMRESULT waveInGetDevCapsW(uintptr_t device, WAVEINCAPSW *caps, uint32_t size) {
  return DevCaps(EndpointKind::kCapture, device, caps, size);
}

MMRESULT waveInOpen(HWAVEIN *out, uint32_t device, const WAVEFORMATEX *format, uintptr_t, uintptr_t,
                    uint32_t flags) {
  return Open(EndpointKind::kCapture, out, device, format, flags);
}

MMRESULT waveInClose(HWAVEIN device) { return Close(device); }

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR *header, uint32_t) {
  return Prepare(device, header, true);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR *header, uint32_t) {
  return Prepare(device, header, false);
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR *header, uint32_t) {
  return Queue(device, header);
}

MMRESULT waveInStart(HWAVEIN device) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(device->lock);
  // A second start changes nothing; in particular it does not restart the endpoint's clock.
  if (device->streaming)
    return MMSYSERR_NOERROR;
  if (!device->endpoint->Start(device->format, SteadyNowUs()))
    return MMSYSERR_ERROR;
  // Capture begins here and not with the first queued block, unlike output. Frames due before a
  // block is added are read and lost.
  device->streaming = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN device) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(device->lock);
  // Only a partly filled front block comes back. Untouched blocks remain queued for the next
  // start, whereas a reset returns them all.
  ReturnPartialBlock(device);
  if (device->streaming)
    device->endpoint->Stop();
  device->streaming = false;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN device) {
  if (!Valid(device))
    return MMSYSERR_INVALHANDLE;
  Reset(device);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN device, MMTIME *time, uint32_t) {
  return Position(device, time);
}

MMRESULT waveInMessage(uintptr_t device, uint32_t message, uintptr_t param1, uintptr_t param2) {
  return Message(EndpointKind::kCapture, device, message, param1, param2);
}

MMRESULT waveInGetErrorTextA(MMRESULT error, char *text, uint32_t size) {
  return ErrorText(error, text, size);
}

// Uses the steady clock, so changes to the wall clock do not move it. Unsigned subtraction of two
// readings stays right across one wrap.
uint32_t timeGetTime() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

namespace wave {

// Resolves a handle, the mapper or an index, in that order. Returns null when nothing matches, and
// also when an open handle belongs to the other direction.
std::shared_ptr<VirtualEndpoint> EndpointFor(EndpointKind kind, uintptr_t device) {
  {
    std::lock_guard<std::mutex> hold(HandlesLock());
    for (WaveDevice *open : Handles()) {
      // Compares addresses only, so a plain index is never dereferenced.
      if (reinterpret_cast<uintptr_t>(open) == device)
        return open->kind == kind ? open->endpoint : nullptr;
    }
  }
  EndpointRegistry &registry = EndpointRegistry::Instance();
  // Compares the low 32 bits, so a mapper value widened to 64 bits with its sign, as in a cast
  // from -1, is recognized too.
  if (uint32_t(device) == WAVE_MAPPER)
    return registry.Default(kind);
  auto endpoints = registry.Endpoints(kind);
  // The list is fetched for this call, and the bounds check uses the full width of the argument:
  // with two endpoints, 0 and 1 resolve and 2 gives null.
  return device < endpoints.size() ? endpoints[device] : nullptr;
}

} // namespace wave
