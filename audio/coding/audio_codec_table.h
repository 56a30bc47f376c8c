// The built-in audio codec table: 24 constant rows, the one list of codecs that coding, decoding
// and the RTP payload registrations share. A row's index is its codec number. Stateless; any
// thread.
#ifndef AUDIO_CODING_AUDIO_CODEC_TABLE_H_
#define AUDIO_CODING_AUDIO_CODEC_TABLE_H_

#include <cstdint>

#include "audio/coding/codec_description.h"

namespace webrtc {

constexpr int kAudioCodecRowCount = 24;

// The rows whose codecs other code treats apart, by their numbers.
constexpr int kIsacRow = 0;
constexpr int kL16Row = 1;
constexpr int kIlbcRow = 11;
constexpr int kG722Row = 12;
constexpr int kG722StereoRow = 13;
constexpr int kG729Row = 14;
constexpr int kOpusRow = 15;
constexpr int kOpusUwbRow = 16;
constexpr int kMaxAllowedPacketSizes = 6;

struct AudioCodecRow {
  // What the row's codec wrapper reports as its decoder kind.
  int32_t decoder_kind;
  CodecDescription codec;
  int32_t allowed_packet_size_count;
  // Samples per channel; the entries past the count are 0.
  int32_t allowed_packet_sizes[kMaxAllowedPacketSizes];
  // The codec's coding block in samples, 0 where it has none.
  int32_t basic_block_samples;
  // The most channels the codec accepts.
  int32_t channel_support;
};

// The row, or null outside 0..23.
const AudioCodecRow *CodecRow(int row);
// Each -1 outside 0..23.
int CodecSampleRate(int row);
int CodecBasicBlockSamples(int row);
int CodecChannelSupport(int row);
// Whether the row's codec is built in this program: iSAC is not, so its row is never offered or
// sent, though it keeps its number.
bool IsCodecBuilt(int row);

// The first row named `name` (any case, at most 32 characters read) with `channels` channels at
// `sampling_rate` Hz (-1: any rate), or -1.
int FindCodecRow(const char *name, int sampling_rate, int channels);
// The row a description is valid for (name, rate and channels find the row; then the payload
// type, packet size and bit rate must fit it), or -1.
int CodecNumber(const CodecDescription &codec);
// Below 128 as an unsigned number: negative types are not valid either.
bool IsValidPayloadType(int payload_type);
bool IsCodecRED(const CodecDescription &codec);
bool IsCodecCN(const CodecDescription &codec);

} // namespace webrtc

#endif // AUDIO_CODING_AUDIO_CODEC_TABLE_H_
