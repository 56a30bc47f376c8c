// A channel's stream decoder over video coding's VideoStreamDecoder, decoding on its own thread.
#ifndef VIDEO_ENGINE_BUILTIN_STREAM_DECODER_H_
#define VIDEO_ENGINE_BUILTIN_STREAM_DECODER_H_

#include <memory>

#include "video/engine/vie_stream_decoder.h"

namespace webrtc {

// The class stays in the source file: video_stream_decoder.h clashes with names the RTP
// manager's header brings in.
std::unique_ptr<ViEStreamDecoder> CreateBuiltInStreamDecoder(int channel_id,
                                                             ViEDecodedFrameObserver *observer);

} // namespace webrtc

#endif // VIDEO_ENGINE_BUILTIN_STREAM_DECODER_H_
