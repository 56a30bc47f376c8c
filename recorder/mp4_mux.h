// A one-pass MP4 muxer for one H.264 and one AAC track: every sample goes out in its own "mdat"
// box as soon as it is complete, the "moov" index last, and every byte reaches the write
// callback with its file offset (nothing seeks back). One context is used by one thread.
#ifndef RECORDER_MP4_MUX_H_
#define RECORDER_MP4_MUX_H_

#include <cstddef>
#include <cstdint>

enum Mp4TrackKind : uint32_t { kMp4TrackAudio = 0, kMp4TrackVideo = 1 };

// How Mp4MuxPutSample uses its bytes.
enum Mp4SampleKind : int32_t {
  kMp4SampleStart = 0,     // begins a new sample
  kMp4SampleStartSync = 1, // begins a new sync sample
  kMp4SampleAppend = 2,    // adds to the sample being built
};

enum Mp4MuxResult : int32_t {
  kMp4MuxOk = 0,
  kMp4MuxMissingArgument = -1,
  kMp4MuxOutOfMemory = -2,
  kMp4MuxSecondDecoderConfig = -4,
};

struct Mp4TrackDesc {
  uint32_t object_type;
  char language[4]; // ISO 639-2, zero-terminated
  uint32_t kind;    // Mp4TrackKind
  uint32_t timescale;
  uint32_t default_duration;
  uint32_t width; // the channel count for audio
  uint32_t height;
};

typedef void (*Mp4WriteCallback)(uint64_t offset, const uint8_t *data, uint32_t size, void *token);
// realloc's contract; lets a caller run the muxer out of memory.
typedef void *(*Mp4ReallocFunction)(void *block, size_t size);

struct Mp4Mux;

// Writes the "ftyp" box at offset 0; null when memory runs out or the callback is missing.
Mp4Mux *Mp4MuxOpen(Mp4WriteCallback write, void *token);
Mp4Mux *Mp4MuxOpenWithAllocator(Mp4WriteCallback write, void *token, Mp4ReallocFunction allocate);
// The new track's index (from 0), or a negative Mp4MuxResult.
int32_t Mp4MuxAddTrack(Mp4Mux *mux, const Mp4TrackDesc *desc);
// Null text removes the comment.
int32_t Mp4MuxSetComment(Mp4Mux *mux, const char *text);
int32_t Mp4MuxAddDecoderConfig(Mp4Mux *mux, int32_t track, const uint8_t *bytes, uint32_t length);
// Parameter sets equal to a stored one are not stored again.
int32_t Mp4MuxAddSps(Mp4Mux *mux, int32_t track, const uint8_t *bytes, uint32_t length);
int32_t Mp4MuxAddPps(Mp4Mux *mux, int32_t track, const uint8_t *bytes, uint32_t length);
// Duration in the track's timescale; 0 takes the track's default.
int32_t Mp4MuxPutSample(Mp4Mux *mux, int32_t track, const uint8_t *data, uint32_t length,
                        uint32_t duration, int32_t kind);
// Writes the pending samples and the index and frees the context, also on failure (then without
// the index: the file is incomplete).
int32_t Mp4MuxClose(Mp4Mux *mux);

// The file size if the muxer were closed after `extra` more sample bytes; 0 without a context.
// Offsets and sizes in the file are 32-bit, so a caller finishes the file before this passes 4 GiB.
uint64_t Mp4MuxProjectedSize(const Mp4Mux *mux, uint64_t extra);

// The growth rule of the muxer's buffers: the capacity that holds `request` more bytes.
size_t Mp4GrowCapacity(size_t capacity, size_t request);

#endif // RECORDER_MP4_MUX_H_
