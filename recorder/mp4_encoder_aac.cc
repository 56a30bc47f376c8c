/*
 * Turns 10 ms blocks of 16-bit sound into AAC LC frames of one channel at 48 kHz and writes them
 * as samples of an MP4 track. Encode checks a block, mixes it to mono, resamples it and appends it
 * to buffered_; whenever more than one frame is waiting, EncodeFrame levels the sound, runs the
 * codec and passes the result to the mux. Create opens the codec and adds the track first, so an
 * object exists only when both worked. The mux is used through a plain pointer and must outlive
 * the encoder.
 */
#include "recorder/mp4_encoder_aac.h"

#include <cstring>

#include <vo-aacenc/cmnMemory.h>
#include <vo-aacenc/voAAC.h>

namespace voip2 {
namespace {

constexpr int kBitRate = 128000;
constexpr float kMaxGainDb = 20.0f;
// AudioSpecificConfig: object type 2 (AAC LC), sampling index 3 (48 kHz), one channel.
constexpr uint8_t kDecoderConfig[2] = {0x11, 0x88};
// A raw AAC frame of one channel stays below 6144 bits.
constexpr size_t kMaxFrameBytes = 768 * 2;

// Static because the codec goes on using this table after Init, up to the freeing in Uninit.
VO_MEM_OPERATOR g_memory_operator = {cmnMemAlloc, cmnMemFree,    cmnMemSet, cmnMemCopy,
                                     cmnMemCheck, cmnMemCompare, cmnMemMove};

} // namespace

// Owns the codec handle, so each early return in Create closes what was opened. A null handle
// means there is nothing to close.
struct Mp4EncoderAAC::Codec {
  ~Codec() {
    if (handle)
      api.Uninit(handle);
  }
  VO_AUDIO_CODECAPI api = {};
  VO_HANDLE handle = nullptr;
};

bool DownmixToMono(const int16_t *samples, size_t count, int channels, int16_t *mono) {
  if (channels == 1) {
    std::memcpy(mono, samples, count * sizeof(int16_t));
    return true;
  }
  if (channels != 2)
    return false;
  // The sum is made in 32 bits: 32767 + 32767 would not fit in 16. The shift rounds down, so -1
  // and 0 give -1.
  for (size_t i = 0; i < count; ++i)
    mono[i] = static_cast<int16_t>((int32_t{samples[2 * i]} + samples[2 * i + 1]) >> 1);
  return true;
}

std::unique_ptr<Mp4EncoderAAC> Mp4EncoderAAC::Create(Mp4Mux *mux) {
  auto codec = std::make_unique<Codec>();
  if (voGetAACEncAPI(&codec->api) != VO_ERR_NONE)
    return nullptr;
  VO_CODEC_INIT_USERDATA user_data = {};
  user_data.memflag = VO_IMF_USERMEMOPERATOR;
  user_data.memData = &g_memory_operator;
  if (codec->api.Init(&codec->handle, VO_AUDIO_CodingAAC, &user_data) != VO_ERR_NONE) {
    // Keeps the destructor from closing a handle that Init did not finish.
    codec->handle = nullptr;
    return nullptr;
  }
  AACENC_PARAM params = {};
  params.sampleRate = kSampleRate;
  params.bitRate = kBitRate;
  params.nChannels = 1;
  // Raw frames without ADTS headers; the track's decoder config carries that information once for
  // the file.
  params.adtsUsed = 0;
  if (codec->api.SetParam(codec->handle, VO_PID_AAC_ENCPARAM, &params) != VO_ERR_NONE)
    return nullptr;
  const Mp4TrackDesc desc = {
      0x40, {'u', 'n', 'd', '\0'}, kMp4TrackAudio, kSampleRate, kFrameSamples, 1, 0};
  const int32_t track = Mp4MuxAddTrack(mux, &desc);
  if (track < 0 ||
      Mp4MuxAddDecoderConfig(mux, track, kDecoderConfig, sizeof(kDecoderConfig)) != kMp4MuxOk)
    return nullptr;
  return std::unique_ptr<Mp4EncoderAAC>(new Mp4EncoderAAC(mux, track, std::move(codec)));
}

Mp4EncoderAAC::Mp4EncoderAAC(Mp4Mux *mux, int32_t track, std::unique_ptr<Codec> codec)
    : mux_(mux), track_(track), codec_(std::move(codec)), gain_(kMaxGainDb, kSampleRate),
      output_(kMaxFrameBytes) {
  // At most one frame stays behind after Encode, so with one more block on top the buffer never
  // has to grow.
  buffered_.reserve(kFrameSamples + kMaxBlockSamples);
}

Mp4EncoderAAC::~Mp4EncoderAAC() = default;

// A block has to last exactly 10 ms, so the rate must be 100 times the count per channel: 480 goes
// with 48000, 160 with 16000.
bool Mp4EncoderAAC::Encode(const int16_t *samples, size_t count, int channels, int rate_hz) {
  if (!samples || count == 0 || count > kMaxBlockSamples ||
      rate_hz != static_cast<int>(count) * 100)
    return false;
  int16_t mono[kMaxBlockSamples];
  if (!DownmixToMono(samples, count, channels, mono))
    return false;
  int16_t resampled[kMaxBlockSamples];
  const int produced = resampler_.Resample10Msec(mono, rate_hz, resampled, kSampleRate, 1);
  if (produced < 0 || produced > static_cast<int>(kMaxBlockSamples))
    return false;
  buffered_.insert(buffered_.end(), resampled, resampled + produced);
  bool ok = true;
  // Exactly 1024 samples stay until more arrive. Three blocks of 480 make 1440: one frame is
  // encoded and 416 samples remain.
  while (buffered_.size() > kFrameSamples) {
    // The call stands before `&& ok`, so an earlier failure does not skip a frame. A frame that
    // failed is erased too and not tried again.
    ok = EncodeFrame() && ok;
    buffered_.erase(buffered_.begin(), buffered_.begin() + kFrameSamples);
  }
  return ok;
}

bool Mp4EncoderAAC::EncodeFrame() {
  // Changes the samples in place. They are erased after this frame, so none goes through the gain
  // twice.
  gain_.Process(buffered_.data(), kFrameSamples);
  VO_CODECBUFFER input = {};
  input.Buffer = reinterpret_cast<VO_PBYTE>(buffered_.data());
  input.Length = kFrameSamples * sizeof(int16_t);
  if (codec_->api.SetInputData(codec_->handle, &input) != VO_ERR_NONE)
    return false;
  bool ok = true;
  // One frame in gives at most one frame out; the bound only guards against a codec that never
  // says it wants more input.
  for (int round = 0; round < 4; ++round) {
    VO_CODECBUFFER output = {};
    output.Buffer = output_.data();
    output.Length = static_cast<VO_U32>(output_.size());
    VO_AUDIO_OUTPUTINFO info = {};
    // The codec's request for more input ends here too, which is the normal way out and leaves
    // `ok` as it is.
    if (codec_->api.GetOutputData(codec_->handle, &output, &info) != VO_ERR_NONE)
      break;
    if (output.Length > 0 && Mp4MuxPutSample(mux_, track_, output_.data(), output.Length,
                                             kFrameSamples, kMp4SampleStartSync) != kMp4MuxOk)
      ok = false;
  }
  return ok;
}

} // namespace voip2
