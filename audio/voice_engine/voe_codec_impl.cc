/*
 * Answers questions about the codec table and checks a send codec before the transmit mixer gets
 * it. The table calls work without an initialised engine, while SetSendCodec() requires one. Its
 * checks run in a fixed order and the first to fail sets the last error.
 */
#include "audio/voice_engine/voe_codec_impl.h"

#include <strings.h>

#include "audio/coding/audio_codec_table.h"
#include "audio/coding/audio_coding_module.h"
#include "audio/voice_engine/voe_errors.h"

namespace webrtc {

namespace {

// L16 packets of this many samples or more do not fit an RTP packet.
constexpr int kMaxL16PacketSize = 960;

// Ignores case and compares whole names, so "l16" matches "L16" but "RED1" does not match "RED".
// The size bound keeps the comparison inside `plname` even if the array has no terminator.
bool NameIs(const VoiceCodec &codec, const char *name) {
  return strncasecmp(codec.plname, name, sizeof(codec.plname)) == 0;
}

} // namespace

int VoECodecImpl::Release() { return shared_.ReleaseInterface(references_); }

int VoECodecImpl::NumOfCodecs() { return AudioCodingModule::NumberOfCodecs(); }

// A row whose codec this program does not build is answered like one outside the table.
int VoECodecImpl::GetCodec(int index, VoiceCodec &codec) {
  const CodecDescription *row = AudioCodingModule::Codec(index);
  // The null test comes first, so IsCodecBuilt() is asked only about an index that has a row.
  if (row == nullptr || !IsCodecBuilt(index)) {
    shared_.statistics.SetLastError(VE_INVALID_LISTNR, kTraceError, "GetCodec() invalid index");
    return -1;
  }
  codec = *row;
  return 0;
}

int VoECodecImpl::SetSendCodec(const VoiceCodec &codec, bool mbm) {
  voe::Statistics &stats = shared_.statistics;
  if (!stats.Initialized()) {
    stats.SetLastError(VE_NOT_INITED, kTraceError, nullptr);
    return -1;
  }
  // The limit itself is refused: 959 samples pass this check, 960 do not.
  if (NameIs(codec, "L16") && codec.pacsize >= kMaxL16PacketSize) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError, "setSendCodec() invalid L16 packet size");
    return -1;
  }
  // These names are refused before the CodecNumber() lookup, so having a table row would not make
  // them usable as send codecs.
  if (NameIs(codec, "CN") || NameIs(codec, "TELEPHONE-EVENT") || NameIs(codec, "RED")) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError, "setSendCodec() invalid codec name");
    return -1;
  }
  if (codec.channels != 1 && codec.channels != 2) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                       "setSendCodec() invalid number of channels");
    return -1;
  }
  if (CodecNumber(codec) == -1) {
    stats.SetLastError(VE_INVALID_ARGUMENT, kTraceError, "setSendCodec() invalid codec");
    return -1;
  }
  if (shared_.transmit_mixer->SetSendCodec(codec, mbm) < 0) {
    stats.SetLastError(VE_CANNOT_SET_SEND_CODEC, kTraceError,
                       "setSendCodec() failed to set send codec");
    return -1;
  }
  return 0;
}

} // namespace webrtc
