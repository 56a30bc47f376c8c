/*
 * Holds the fixed list of codecs and answers lookups and validity checks against it. A row is
 * known by its index, which is also what the wrappers keep as their codec row. FindCodecRow
 * matches name, rate and channels; CodecNumber builds on it and also checks the payload type,
 * packet size and bit rate of a full description. The table is constant, so lookups share no
 * changing state.
 */
#include "audio/coding/audio_codec_table.h"

#include <strings.h>

#include <cstring>

namespace webrtc {

namespace {

constexpr size_t kNameLength = sizeof(CodecDescription{}.plname);

// The inner braces hold payload type, name, sampling rate, default packet size, channels and bit
// rate; after them come the count of allowed packet sizes, the sizes, the basic block and the
// channel support. Constants such as kIsacRow are compared with the index, so moving a row means
// changing them too.
constexpr AudioCodecRow kRows[kAudioCodecRowCount] = {
    {6, {103, "ISAC", 16000, 480, 1, 32000}, 2, {480, 960}, 0, 1},
    {8, {105, "L16", 8000, 80, 1, 128000}, 4, {80, 160, 240, 320}, 0, 2},
    {9, {107, "L16", 16000, 160, 1, 256000}, 4, {160, 320, 480, 640}, 0, 2},
    {10, {108, "L16", 32000, 320, 1, 512000}, 2, {320, 640}, 0, 2},
    {12, {109, "L16", 8000, 80, 2, 128000}, 4, {80, 160, 240, 320}, 0, 2},
    {13, {111, "L16", 16000, 160, 2, 256000}, 4, {160, 320, 480, 640}, 0, 2},
    {14, {112, "L16", 32000, 320, 2, 512000}, 2, {320, 640}, 0, 2},
    {1, {0, "PCMU", 8000, 160, 1, 64000}, 6, {80, 160, 240, 320, 400, 480}, 0, 2},
    {2, {8, "PCMA", 8000, 160, 1, 64000}, 6, {80, 160, 240, 320, 400, 480}, 0, 2},
    {3, {110, "PCMU", 8000, 160, 2, 64000}, 6, {80, 160, 240, 320, 400, 480}, 0, 2},
    {4, {118, "PCMA", 8000, 160, 2, 64000}, 6, {80, 160, 240, 320, 400, 480}, 0, 2},
    {5, {102, "ILBC", 8000, 240, 1, 13300}, 4, {160, 240, 320, 480}, 0, 1},
    {15, {9, "G722", 16000, 320, 1, 64000}, 6, {160, 320, 480, 640, 800, 960}, 0, 2},
    {16, {119, "G722", 16000, 320, 2, 64000}, 6, {160, 320, 480, 640, 800, 960}, 0, 2},
    {21, {18, "G729", 8000, 240, 1, 8000}, 6, {80, 160, 240, 320, 400, 480}, 0, 1},
    {33, {121, "opus", 16000, 320, 1, 32000}, 3, {320, 480, 960}, 320, 1},
    {34, {69, "opus-uwb", 32000, 640, 1, 32000}, 2, {320, 640}, 320, 1},
    {35, {113, "speex", 8000, 160, 1, 11000}, 3, {160, 320, 480}, 0, 1},
    {36, {114, "speex", 16000, 320, 1, 22000}, 3, {320, 640, 960}, 0, 1},
    {19, {13, "CN", 8000, 240, 1, 0}, 1, {240}, 240, 1},
    {19, {98, "CN", 16000, 480, 1, 0}, 1, {480}, 480, 1},
    {19, {99, "CN", 32000, 960, 1, 0}, 1, {960}, 960, 1},
    {18, {97, "telephone-event", 8000, 240, 1, 0}, 1, {240}, 240, 1},
    {17, {127, "red", 8000, 0, 1, 0}, 1, {0}, 0, 1},
};

// Case-insensitive, reading at most the record's 32 characters of either name.
bool SameName(const char *name, const char *other) {
  // The bound also stops the comparison in a name that fills its field without a terminator.
  return strncasecmp(name, other, kNameLength) == 0;
}

bool HasName(const CodecDescription &codec, const char *name) {
  return SameName(codec.plname, name);
}

bool IsAllowedPacketSize(const AudioCodecRow &row, int32_t size) {
  for (int i = 0; i < row.allowed_packet_size_count; ++i) {
    if (row.allowed_packet_sizes[i] == size)
      return true;
  }
  return false;
}

// iLBC ties the rate to the frame length, the same pairs ACMILBC::SetRate accepts: 240 samples
// need 13300, 160 need 15200. For Speex and Opus there is only a lower bound here. The remaining
// codecs must state exactly the row's rate.
bool IsAllowedRate(const AudioCodecRow &row, const CodecDescription &codec) {
  if (HasName(codec, "isac"))
    return codec.rate == -1 || (codec.rate >= 10000 && codec.rate <= 56000);
  if (HasName(codec, "ilbc"))
    return ((codec.pacsize == 240 || codec.pacsize == 480) && codec.rate == 13300) ||
           ((codec.pacsize == 160 || codec.pacsize == 320) && codec.rate == 15200);
  if (HasName(codec, "speex") || HasName(codec, "opus") || HasName(codec, "opus-uwb"))
    return codec.rate > 2000;
  return codec.rate == row.codec.rate;
}

} // namespace

const AudioCodecRow *CodecRow(int row) {
  return row >= 0 && row < kAudioCodecRowCount ? &kRows[row] : nullptr;
}

int CodecSampleRate(int row) {
  const AudioCodecRow *found = CodecRow(row);
  return found != nullptr ? found->codec.plfreq : -1;
}

// 0 is a valid answer, held by rows such as PCMU; -1 means there is no such row.
int CodecBasicBlockSamples(int row) {
  const AudioCodecRow *found = CodecRow(row);
  return found != nullptr ? found->basic_block_samples : -1;
}

int CodecChannelSupport(int row) {
  const AudioCodecRow *found = CodecRow(row);
  return found != nullptr ? found->channel_support : -1;
}

// iSAC keeps its row and can still be found by name, but is reported as not built.
bool IsCodecBuilt(int row) { return CodecRow(row) != nullptr && row != kIsacRow; }

// The first match wins, so with a sampling rate of -1 the order of the rows decides: "CN" with one
// channel gives the 8000 Hz row.
int FindCodecRow(const char *name, int sampling_rate, int channels) {
  if (name == nullptr)
    return -1;
  for (int row = 0; row < kAudioCodecRowCount; ++row) {
    const CodecDescription &codec = kRows[row].codec;
    if (SameName(codec.plname, name) && (sampling_rate == -1 || codec.plfreq == sampling_rate) &&
        codec.channels == channels)
      return row;
  }
  return -1;
}

// The payload type only has to be in range; it need not equal the row's, so a codec can be
// registered under another number.
int CodecNumber(const CodecDescription &codec) {
  const int row = FindCodecRow(codec.plname, codec.plfreq, codec.channels);
  if (row < 0 || !IsValidPayloadType(codec.pltype))
    return -1;
  // Accepted before the size and rate checks; the packet size of 0 in the "red" row would fail
  // them.
  if (HasName(codec, "CN") || HasName(codec, "red"))
    return row;
  if (codec.pacsize <= 0 || !IsAllowedPacketSize(kRows[row], codec.pacsize))
    return -1;
  return IsAllowedRate(kRows[row], codec) ? row : -1;
}

// The cast turns a negative value into a very large one, so one comparison covers both ends: -1
// becomes 4294967295 and is refused.
bool IsValidPayloadType(int payload_type) { return static_cast<unsigned>(payload_type) < 128; }

bool IsCodecRED(const CodecDescription &codec) { return HasName(codec, "RED"); }

bool IsCodecCN(const CodecDescription &codec) { return HasName(codec, "CN"); }

} // namespace webrtc
