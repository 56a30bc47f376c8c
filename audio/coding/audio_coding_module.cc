/*
 * Ties the abstract coding module to AudioCodingModuleImpl and passes the static codec queries on
 * to the shared table, turning a row into its description.
 */
#include "audio/coding/audio_coding_module.h"

#include "audio/coding/audio_codec_table.h"
#include "audio/coding/audio_coding_module_impl.h"

namespace webrtc {

AudioCodingModule *AudioCodingModule::Create() { return new AudioCodingModuleImpl(); }

void AudioCodingModule::Destroy(AudioCodingModule *module) { delete module; }

int AudioCodingModule::NumberOfCodecs() { return kAudioCodecRowCount; }

const CodecDescription *AudioCodingModule::Codec(int row) {
  const AudioCodecRow *found = CodecRow(row);
  return found != nullptr ? &found->codec : nullptr;
}

} // namespace webrtc
