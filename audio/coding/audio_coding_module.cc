#include "audio/coding/audio_coding_module.h"

#include "audio/coding/audio_codec_table.h"

namespace webrtc {

int AudioCodingModule::NumberOfCodecs() { return kAudioCodecRowCount; }

const CodecDescription *AudioCodingModule::Codec(int row) {
  const AudioCodecRow *found = CodecRow(row);
  return found != nullptr ? &found->codec : nullptr;
}

} // namespace webrtc
