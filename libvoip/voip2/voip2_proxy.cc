/*
 * Turns raw caller arguments, such as nullable C strings, pointer and length pairs and output
 * buffers, into owned C++ values and passes them to Voip2Impl, which does the call work. Results
 * travel back the other way: strings and lists from the base are copied into caller buffers or
 * handed out as a block, and output is written only on success. Avatar pictures take a longer
 * path, in which pixels are loaded or copied, optionally rounded, and only then given to the base.
 * The statistics setters go to the object returned by CallStat() instead.
 */
#include "libvoip/voip2/voip2_proxy.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "libvoip/voip2/caller_buffers.h"

namespace voip2 {
namespace {

// Every text may arrive as null; it is then empty.
std::string Text(const char *text) { return text ? std::string(text) : std::string(); }

// Copies the caller's memory, so nothing passed on refers to it after the call returns. A null
// pointer gives an empty vector even with a nonzero length; otherwise data must be readable for
// length bytes.
std::vector<uint8_t> Bytes(const void *data, unsigned length) {
  if (!data || length == 0)
    return {};
  const auto *bytes = static_cast<const uint8_t *>(data);
  return std::vector<uint8_t>(bytes, bytes + length);
}

// A null pointer gives an empty vector whatever count says. With a valid pointer, count is in
// elements, not bytes: a count of 3 copies three unsigned values, and 0 copies none.
std::vector<unsigned> Values(const unsigned *values, unsigned count) {
  if (!values)
    return {};
  return std::vector<unsigned>(values, values + count);
}

} // namespace

// After the move the components parameter must not be relied on; later code reaches the callbacks
// through components().
Voip2Proxy::Voip2Proxy(VoipConnection *connection, VoipObserver *observer,
                       void *render_view_context, EngineComponents components)
    : Voip2Impl(connection, observer, render_view_context, std::move(components)) {}

// StopThreads() is called in the destructor body because members and the Voip2Impl base are
// destroyed after it. Leaving this to the base destructor would stop the threads when the derived
// part is already gone.
Voip2Proxy::~Voip2Proxy() { StopThreads(); }

bool Voip2Proxy::Init(bool unused_flag, const CreatePrms *create_prms) {
  // The explicit Voip2Impl:: matters here and in the other forwarders that share a name and
  // arguments with the base: an unqualified call would pick this method again and recurse without
  // end.
  return Voip2Impl::Init(unused_flag, create_prms);
}

void Voip2Proxy::SetAccount(const char *account_id, AccountType type) {
  Voip2Impl::SetAccount(Text(account_id), type);
}

void Voip2Proxy::EnableMessageAcks() { Voip2Impl::EnableMessageAcks(); }

bool Voip2Proxy::StartServiceThread() { return Voip2Impl::StartServiceThread(); }

void Voip2Proxy::DisableAllocRequest() { Voip2Impl::DisableAllocRequest(); }

void Voip2Proxy::EnableOsStateQuery(bool notify) { Voip2Impl::EnableOsStateQuery(notify); }

void Voip2Proxy::DisableCameraAutoStop() { Voip2Impl::DisableCameraAutoStop(); }

void Voip2Proxy::SetSoundMgrFlag() { Voip2Impl::SetSoundMgrFlag(); }

void Voip2Proxy::SetCodecMgrSeconds(unsigned seconds) { Voip2Impl::SetCodecMgrSeconds(seconds); }

void Voip2Proxy::SetMinimalBandwidthMode(bool on) { Voip2Impl::SetMinimalBandwidthMode(on); }

void Voip2Proxy::EnableRtpDump(bool on) { Voip2Impl::EnableRtpDump(on); }

void Voip2Proxy::SetLayoutOption(bool on) { Voip2Impl::SetLayoutOption(on); }

unsigned Voip2Proxy::GetDeviceCount(DeviceType type) { return Voip2Impl::GetDeviceCount(type); }

// Both strings are fetched first, so a false return leaves name and id untouched.
bool Voip2Proxy::GetDevice(DeviceType type, unsigned index, char *name, char *id) {
  std::string device_name, device_id;
  if (!Voip2Impl::GetDevice(type, index, &device_name, &device_id))
    return false;
  // The limits are constants, not caller arguments, so name must have room for kMaxDeviceNameSize
  // and id for kMaxDeviceIdSize.
  CopyToCallerBuffer(device_name, name, kMaxDeviceNameSize);
  CopyToCallerBuffer(device_id, id, kMaxDeviceIdSize);
  return true;
}

// The result goes into a local first, so on failure the caller's variable keeps its old value. A
// null type is allowed and still reports through the return value whether the lookup worked.
bool Voip2Proxy::GetVideoDeviceType(const char *device_id, voip::VideoCaptureType *type) {
  voip::VideoCaptureType capture_type = voip::kVideoCaptureCamera;
  if (!Voip2Impl::GetVideoDeviceType(Text(device_id), &capture_type))
    return false;
  if (type)
    *type = capture_type;
  return true;
}

// A null device_id is forwarded as an empty string, so the base cannot tell the two apart.
void Voip2Proxy::SetDevice(DeviceType type, const char *device_id) {
  Voip2Impl::SetDevice(type, Text(device_id));
}

void Voip2Proxy::SetDeviceMute(DeviceType type, bool mute) { Voip2Impl::SetDeviceMute(type, mute); }

bool Voip2Proxy::GetDeviceMute(DeviceType type) { return Voip2Impl::GetDeviceMute(type); }

void Voip2Proxy::SetDeviceVolume(DeviceType type, float volume) {
  Voip2Impl::SetDeviceVolume(type, volume);
}

float Voip2Proxy::GetDeviceVolume(DeviceType type) { return Voip2Impl::GetDeviceVolume(type); }

void Voip2Proxy::SetProxy(voip::ProxyType type, const char *address, const char *user,
                          const char *password) {
  Voip2Impl::SetProxy(type, Text(address), Text(user), Text(password));
}

void Voip2Proxy::SetSound(SoundEvent event, const char *path, const unsigned *vibration,
                          unsigned vibration_count) {
  Voip2Impl::SetSound(event, Text(path), Values(vibration, vibration_count));
}

// The sound data and the vibration values are both copied, so the caller may release its buffers
// once this returns.
void Voip2Proxy::SetSoundFromMemory(SoundEvent event, const void *data, unsigned length,
                                    const unsigned *vibration, unsigned vibration_count,
                                    unsigned value) {
  Voip2Impl::SetSoundFromMemory(event, Bytes(data, length), Values(vibration, vibration_count),
                                value);
}

void Voip2Proxy::SetUserSoundOption(const char *peer_id, bool muted) {
  Voip2Impl::SetUserSoundOption(Text(peer_id), muted);
}

void Voip2Proxy::EnableSounds(bool mute_all) { Voip2Impl::EnableSounds(mute_all); }

void Voip2Proxy::SetSoundMode(bool mode_one) { Voip2Impl::SetSoundMode(mode_one); }

// Null or zero-length data is not filtered out here: the base still gets the call, with an empty
// vector.
void Voip2Proxy::ReadVoipMsg(VoipIncomingMsg kind, const void *data, unsigned length,
                             const char *sender) {
  Voip2Impl::ReadVoipMsg(kind, Bytes(data, length), Text(sender));
}

void Voip2Proxy::ReadVoipBlob(const void *data, unsigned length, const char *text) {
  Voip2Impl::ReadVoipBlob(Bytes(data, length), Text(text));
}

void Voip2Proxy::SetMessageResult(unsigned message_index, bool delivered) {
  Voip2Impl::SetMessageResult(message_index, delivered);
}

void Voip2Proxy::EnableOutgoingAudio(bool on) { Voip2Impl::EnableOutgoingAudio(on); }

void Voip2Proxy::EnableOutgoingVideo(bool on) { Voip2Impl::EnableOutgoingVideo(on); }

void Voip2Proxy::CallStart(const char *peer_id, const void * /*unused_a*/,
                           const void * /*unused_b*/) {
  // Writes one line to standard output on every call start, before the base sees the request.
  std::puts("call start pp hello :)");
  Voip2Impl::CallStart(Text(peer_id));
}

void Voip2Proxy::CallAccept(const char *peer_id) { Voip2Impl::CallAccept(Text(peer_id)); }

void Voip2Proxy::CallDecline(const char *peer_id, bool busy) {
  // The last argument is fixed to true, so callers of this method cannot choose it.
  Voip2Impl::CallDecline(Text(peer_id), busy, true);
}

void Voip2Proxy::CallStopAll() { Voip2Impl::CallStopAll(); }

void Voip2Proxy::SetVideoCaptureSize(unsigned width, unsigned height) {
  Voip2Impl::SetVideoCaptureSize(width, height);
}

void Voip2Proxy::SetVideoSendSize(unsigned width, unsigned height) {
  Voip2Impl::SetVideoSendSize(width, height);
}

void Voip2Proxy::EnableVideoOption(bool on) { Voip2Impl::EnableVideoOption(on); }

void Voip2Proxy::SnapStart(const char *peer_id, bool flag, voip::VoipSnapMode mode, int value) {
  Voip2Impl::SnapStart(Text(peer_id), flag, mode, value);
}

void Voip2Proxy::SnapStop(const char *peer_id, bool flag) {
  Voip2Impl::SnapStop(Text(peer_id), flag);
}

void Voip2Proxy::RefreshCameraState() { Voip2Impl::RefreshCameraState(); }

void Voip2Proxy::SetVideoDeviceFlags(VideoDeviceFlashFlags flash, VideoDeviceTorchFlags torch,
                                     bool flag_a, bool flag_b) {
  Voip2Impl::SetVideoDeviceFlags(flash, torch, flag_a, flag_b);
}

// Nothing is returned to signal an empty list, and *peers is then left as it was, so the caller
// should set it to null beforehand. On success the block's pointer is stored only in *peers; no
// copy is kept here.
void Voip2Proxy::GetSessionPeers(const char *peer_id, char **peers) {
  const std::vector<std::string> list = Voip2Impl::GetSessionPeers(Text(peer_id));
  // Testing peers before building the block avoids creating one that nobody could reach.
  if (list.empty() || !peers)
    return;
  *peers = NewPeerListBlock(list);
}

void Voip2Proxy::SendDtmf(const char *peer_id, int event_code, int value_a, int value_b) {
  Voip2Impl::SendDtmf(Text(peer_id), event_code, value_a, value_b);
}

// An empty string from the base means there is no result and gives false. With a null sas the
// method only tells whether a text is available.
bool Voip2Proxy::GetSAS(const char *peer_id, char *sas) {
  const std::string text = Voip2Impl::GetSAS(Text(peer_id));
  if (text.empty())
    return false;
  // The buffer must hold kSasBufferSize bytes; longer text is cut to fit, terminator included. The
  // "%s" format keeps percent signs in the text from being interpreted.
  if (sas)
    std::snprintf(sas, kSasBufferSize, "%s", text.c_str());
  return true;
}

// The base takes settings by dereference, so a null pointer drops the request silently and no
// window is added.
void Voip2Proxy::WindowAdd(void *window, const WindowSettings *settings) {
  if (settings)
    Voip2Impl::WindowAdd(window, *settings);
}

void Voip2Proxy::WindowRemove(void *window) { Voip2Impl::WindowRemove(window); }

void Voip2Proxy::WindowSetPicture(void *window, void *bitmap) {
  auto picture = std::make_shared<Picture>();
  const auto &load = components().load_frame_from_bitmap;
  // An unset callback is tested before it is called. If it is unset or reports failure, the base
  // is not called, so this request changes no picture.
  if (!load || !load(bitmap, picture.get()))
    return;
  Voip2Impl::WindowSetPicture(window, std::move(picture));
}

void Voip2Proxy::WindowSetAvatar(const char *peer_id, void *bitmap, AvatarType type,
                                 voip::WindowThemeType theme, int radius, int value,
                                 unsigned softness) {
  auto picture = std::make_shared<Picture>();
  const auto &load = components().load_frame_from_bitmap;
  if (!load || !load(bitmap, picture.get()))
    return;
  // peer_id is still the raw pointer here; SetAvatarPicture turns it into a string.
  SetAvatarPicture(peer_id, std::move(picture), type, theme, radius, value, softness);
}

// Expects tightly packed rows of four bytes per pixel, with no padding between rows.
void Voip2Proxy::WindowSetAvatarRgba(const char *peer_id, const unsigned char *rgba, int width,
                                     int height, AvatarType type, voip::WindowThemeType theme,
                                     int radius, int value, unsigned softness) {
  if (!rgba || width <= 0 || height <= 0)
    return;
  auto picture = std::make_shared<Picture>();
  picture->width = width;
  picture->height = height;
  // The sizes are widened before multiplying, because an int product could overflow: 30000 x 30000
  // x 4 is 3,600,000,000. A 100 x 50 picture copies 20,000 bytes.
  picture->rgba.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  SetAvatarPicture(peer_id, std::move(picture), type, theme, radius, value, softness);
}

// A radius of zero or more is used as given; a negative one asks for the largest rounding that
// fits the picture.
int Voip2Proxy::AvatarRadius(int radius, int width, int height) {
  if (radius >= 0)
    return radius;
  // Clearing the lowest bit rounds each side down to an even number. For 101 x 64 the sides become
  // 100 and 64, giving 32; a side of 1 becomes 0, so the radius is 0.
  return std::min(width & ~1, height & ~1) / 2;
}

// Grows linearly with softness and stops at 100: 0 gives about 0.00186, 50 about 0.00893, and 100
// or more about 0.016.
double Voip2Proxy::AvatarSoftBand(unsigned softness) {
  return 0.0018585859 + 0.00014141414 * std::min(softness, 100u);
}

// Shared last step of both avatar methods. The picture must already be filled, since its width and
// height decide the radius.
void Voip2Proxy::SetAvatarPicture(const char *peer_id, std::shared_ptr<Picture> picture,
                                  AvatarType type, voip::WindowThemeType theme, int radius,
                                  int value, unsigned softness) {
  const int corner = AvatarRadius(radius, picture->width, picture->height);
  // A radius of 0 skips rounding, so square avatars work even without a mask callback. Otherwise
  // the mask edits the picture in place, and if it is unset or fails, the avatar is not set at
  // all.
  if (corner >= 1) {
    const auto &round = components().apply_round_mask;
    if (!round || !round(picture.get(), corner, value, AvatarSoftBand(softness)))
      return;
  }
  Voip2Impl::WindowSetAvatar(Text(peer_id), std::move(picture), type, theme);
}

void Voip2Proxy::SetOrientation(voip::OrientationMode mode) { Voip2Impl::SetOrientation(mode); }

void Voip2Proxy::WindowSetPeerText(void *window, const char *text, bool flag) {
  Voip2Impl::WindowSetPeerText(window, Text(text), flag);
}

void Voip2Proxy::WindowSetPeerCaption(void *window, const char *text, bool flag) {
  Voip2Impl::WindowSetPeerCaption(window, Text(text), flag);
}

void Voip2Proxy::WindowSetLayoutParams(void *window, bool flag, unsigned a, unsigned b, unsigned c,
                                       unsigned d, bool flag_a, bool flag_b) {
  Voip2Impl::WindowSetLayoutParams(window, flag, a, b, c, d, flag_a, flag_b);
}

void Voip2Proxy::SetButtonPosition(voip::ButtonType button, voip::ButtonPosition position, int x,
                                   int y) {
  Voip2Impl::SetButtonPosition(button, position, x, y);
}

void Voip2Proxy::ShowButton(voip::ButtonType button, bool show) {
  Voip2Impl::ShowButton(button, show);
}

void Voip2Proxy::WindowSetTheme(void *window, voip::WindowThemeType theme, bool flag) {
  Voip2Impl::WindowSetTheme(window, theme, flag);
}

void Voip2Proxy::WindowSetCaption(void *window, const char *caption) {
  Voip2Impl::WindowSetCaption(window, Text(caption));
}

void Voip2Proxy::SetCameraOption1(const char *text) { Voip2Impl::SetCameraOption1(Text(text)); }

void Voip2Proxy::Reserved59() {}

void Voip2Proxy::SetCameraOption2(const char *text) { Voip2Impl::SetCameraOption2(Text(text)); }

void Voip2Proxy::SetAudioEffect(int slot, voip::e_AudioEffect effect) {
  Voip2Impl::SetAudioEffect(slot, effect);
}

void Voip2Proxy::SetAudioEffectLevel(float level) { Voip2Impl::SetAudioEffectLevel(level); }

// CallStat() may return null, in which case the value is dropped rather than kept for later; the
// two setters below behave the same way.
void Voip2Proxy::StatSetPeerValue(const char *key, unsigned value, const char *text) {
  if (auto *stat = CallStat())
    stat->SetPeerValue(Text(key), value, Text(text));
}

void Voip2Proxy::StatSetInfo(const char *text) {
  if (auto *stat = CallStat())
    stat->SetInfo(Text(text));
}

void Voip2Proxy::StatSetPair(const char *key, const char *value) {
  if (auto *stat = CallStat())
    stat->SetPair(Text(key), Text(value));
}

void Voip2Proxy::WindowSetEffect(void *window, int a, int b) {
  Voip2Impl::WindowSetEffect(window, a, b);
}

void Voip2Proxy::WindowSetEffectLevel(void *window, int a, int b, float level) {
  Voip2Impl::WindowSetEffectLevel(window, a, b, level);
}

} // namespace voip2
