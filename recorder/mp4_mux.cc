#include "recorder/mp4_mux.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/byte_order.h"

namespace {

constexpr int32_t kMaxTracks = 8;
constexpr size_t kFirstSampleTableBytes = 256;
constexpr uint32_t kFixedOne = 0x00010000;
// Box fields (ISO/IEC 14496-12): the movie's clock, rate and volume 1.0 in 8.8 fixed point, the
// matrix's w of 1.0 in 2.30 fixed point, a track that is enabled, in the movie and in its preview.
constexpr uint32_t kMovieTimescaleHz = 1000;
constexpr uint16_t kFixedOne88 = 0x0100;
constexpr uint32_t kMatrixOne230 = 0x40000000;
constexpr uint32_t kTrackEnabledInMovieAndPreview = 7;
// The visual sample entry: 72 dpi in 16.16, colour with depth 24, no colour table.
constexpr uint32_t kResolution72Dpi = 0x00480000;
constexpr uint16_t kDepthColour = 0x0018;
constexpr uint16_t kNoColourTable = 0xFFFF;
// avcC (ISO/IEC 14496-15): version 1; NAL unit lengths of 4 bytes and the set count under their
// reserved bits.
constexpr uint8_t kAvcConfigurationVersion = 1;
constexpr uint8_t kFourByteNalLengths = 0xFF;
constexpr uint8_t kSequenceSetCountReserved = 0xE0;
// esds (ISO/IEC 14496-1): descriptor tags, and an AAC audio stream.
constexpr uint32_t kEsDescriptorTag = 3;
constexpr uint32_t kDecoderConfigDescriptorTag = 4;
constexpr uint32_t kDecoderSpecificInfoTag = 5;
constexpr uint8_t kObjectTypeAac = 0x40;
constexpr uint8_t kAudioStreamType = 0x14;

// A byte buffer that grows by Mp4GrowCapacity through the context's allocator.
struct GrowableBuffer {
  uint8_t *data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};

struct SampleEntry {
  uint32_t size;
  uint32_t offset;
  uint32_t duration;
  uint32_t sync;
};

struct Track {
  Mp4TrackDesc desc;
  GrowableBuffer samples; // SampleEntry records
  GrowableBuffer pending; // bytes of the sample being built
  bool has_pending = false;
  GrowableBuffer first_sets;  // audio: decoder configuration; video: sequence parameter sets
  GrowableBuffer second_sets; // video: picture parameter sets
  uint32_t first_set_count = 0;
  uint32_t second_set_count = 0;

  uint32_t sample_count() const {
    return static_cast<uint32_t>(samples.size / sizeof(SampleEntry));
  }
  SampleEntry *entries() const { return reinterpret_cast<SampleEntry *>(samples.data); }
};

} // namespace

struct Mp4Mux {
  Mp4WriteCallback write = nullptr;
  void *token = nullptr;
  Mp4ReallocFunction allocate = nullptr;
  Track *tracks[kMaxTracks] = {};
  int32_t track_count = 0;
  uint64_t offset = 0;
  char *comment = nullptr;
};

size_t Mp4GrowCapacity(size_t capacity, size_t request) {
  const size_t grown = capacity + std::max(capacity / 2, request + 1024);
  return grown / 1024 * 1024;
}

namespace {

bool Reserve(Mp4Mux *mux, GrowableBuffer &buffer, size_t request) {
  if (buffer.size + request <= buffer.capacity)
    return true;
  const size_t capacity = Mp4GrowCapacity(buffer.capacity, request);
  void *grown = mux->allocate(buffer.data, capacity);
  if (!grown)
    return false;
  buffer.data = static_cast<uint8_t *>(grown);
  buffer.capacity = capacity;
  return true;
}

bool Append(Mp4Mux *mux, GrowableBuffer &buffer, const void *bytes, size_t length) {
  if (!Reserve(mux, buffer, length))
    return false;
  if (length > 0)
    std::memcpy(buffer.data + buffer.size, bytes, length);
  buffer.size += length;
  return true;
}

void Release(Mp4Mux *mux, GrowableBuffer &buffer) {
  if (buffer.data)
    mux->allocate(buffer.data, 0);
  buffer = GrowableBuffer();
}

void Emit(Mp4Mux *mux, const uint8_t *data, uint32_t size) {
  mux->write(mux->offset, data, size, mux->token);
  mux->offset += size;
}

// Writes the track's pending sample as one "mdat" box and fixes its entry.
void CompletePending(Mp4Mux *mux, Track &track) {
  if (!track.has_pending)
    return;
  const uint32_t length = static_cast<uint32_t>(track.pending.size);
  uint8_t header[8];
  webrtc::StoreBigEndian32(header, length + 8);
  std::memcpy(header + 4, "mdat", 4);
  Emit(mux, header, sizeof(header));
  SampleEntry &entry = track.entries()[track.sample_count() - 1];
  entry.size = length;
  entry.offset = static_cast<uint32_t>(mux->offset);
  if (length > 0)
    Emit(mux, track.pending.data, length);
  track.pending.size = 0;
  track.has_pending = false;
}

Track *FindTrack(Mp4Mux *mux, int32_t index) {
  if (!mux || index < 0 || index >= mux->track_count)
    return nullptr;
  return mux->tracks[index];
}

// Adds a 16-bit length and the bytes, unless an equal entry is stored already.
int32_t AddParameterSet(Mp4Mux *mux, GrowableBuffer &list, uint32_t &count, const uint8_t *bytes,
                        uint32_t length) {
  if (length > 0xFFFF)
    return kMp4MuxMissingArgument;
  for (size_t at = 0; at + 2 <= list.size;) {
    const uint32_t stored = (list.data[at] << 8) | list.data[at + 1];
    if (stored == length && std::memcmp(list.data + at + 2, bytes, length) == 0)
      return kMp4MuxOk;
    at += 2 + stored;
  }
  const uint8_t prefix[2] = {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  if (!Reserve(mux, list, 2 + length))
    return kMp4MuxOutOfMemory;
  Append(mux, list, prefix, 2);
  Append(mux, list, bytes, length);
  ++count;
  return kMp4MuxOk;
}

// The index is built in one buffer sized up front; BoxWriter refuses to pass its end.
class BoxWriter {
public:
  BoxWriter(uint8_t *data, size_t capacity) : data_(data), capacity_(capacity) {}

  bool ok() const { return ok_; }
  size_t size() const { return size_; }

  void U8(uint32_t value) { Be(value, 1); }
  void U16(uint32_t value) { Be(value, 2); }
  void U24(uint32_t value) { Be(value, 3); }
  void U32(uint32_t value) { Be(value, 4); }
  void Zeros(size_t count) {
    for (size_t i = 0; i < count; ++i)
      U8(0);
  }
  void Raw(const void *bytes, size_t length) {
    if (!Room(length))
      return;
    if (length > 0)
      std::memcpy(data_ + size_, bytes, length);
    size_ += length;
  }
  void Type(const char *four) { Raw(four, 4); }

  // Opens a box; End patches its size.
  size_t Begin(const char *type) {
    const size_t start = size_;
    U32(0);
    Type(type);
    return start;
  }
  size_t BeginFull(const char *type, uint32_t version_and_flags) {
    const size_t start = Begin(type);
    U32(version_and_flags);
    return start;
  }
  void End(size_t start) {
    if (ok_)
      webrtc::StoreBigEndian32(data_ + start, static_cast<uint32_t>(size_ - start));
  }

private:
  bool Room(size_t length) {
    if (!ok_ || size_ + length > capacity_)
      ok_ = false;
    return ok_;
  }
  void Be(uint32_t value, int bytes) {
    if (!Room(bytes))
      return;
    for (int i = bytes - 1; i >= 0; --i)
      data_[size_++] = static_cast<uint8_t>(value >> (8 * i));
  }

  uint8_t *data_;
  size_t capacity_;
  size_t size_ = 0;
  bool ok_ = true;
};

uint64_t SumDurations(const Track &track) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < track.sample_count(); ++i)
    sum += track.entries()[i].duration;
  return sum;
}

// Milliseconds of a track, 32-bit as the header fields are.
uint32_t DurationMs(const Track &track) {
  if (track.desc.timescale == 0)
    return 0;
  return static_cast<uint32_t>(SumDurations(track) * 1000 / track.desc.timescale);
}

void WriteMatrix(BoxWriter &w) {
  const uint32_t matrix[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kMatrixOne230};
  for (uint32_t value : matrix)
    w.U32(value);
}

void WriteMvhd(BoxWriter &w, const Mp4Mux *mux) {
  const size_t box = w.BeginFull("mvhd", 0);
  w.U32(0);
  w.U32(0);
  w.U32(kMovieTimescaleHz);
  w.U32(mux->track_count > 0 ? DurationMs(*mux->tracks[0]) : 0);
  w.U32(kFixedOne);
  w.U16(kFixedOne88);
  w.Zeros(10);
  WriteMatrix(w);
  w.Zeros(24);
  w.U32(static_cast<uint32_t>(mux->track_count + 1));
  w.End(box);
}

void WriteTkhd(BoxWriter &w, const Track &track, uint32_t track_id) {
  const bool video = track.desc.kind == kMp4TrackVideo;
  const size_t box = w.BeginFull("tkhd", kTrackEnabledInMovieAndPreview);
  w.U32(0);
  w.U32(0);
  w.U32(track_id);
  w.U32(0);
  w.U32(DurationMs(track));
  w.Zeros(8);
  w.U16(0);
  w.U16(0);
  w.U16(kFixedOne88);
  w.U16(0);
  WriteMatrix(w);
  w.U32(video ? track.desc.width << 16 : 0);
  w.U32(video ? track.desc.height << 16 : 0);
  w.End(box);
}

uint32_t PackedLanguage(const char *language) {
  uint32_t packed = 0;
  for (int i = 0; i < 3; ++i)
    packed = (packed << 5) | (static_cast<uint8_t>(language[i]) & 0x1F);
  return packed;
}

// The expandable size of an object descriptor: 7 bits a byte, the high bit marks more.
void WriteDescriptorHeader(BoxWriter &w, uint32_t tag, uint32_t length) {
  w.U8(tag);
  int groups = 1;
  while (groups < 4 && (length >> (7 * groups)) != 0)
    ++groups;
  for (int i = groups - 1; i >= 0; --i)
    w.U8(((length >> (7 * i)) & 0x7F) | (i > 0 ? 0x80 : 0));
}

uint32_t DescriptorSize(uint32_t length) {
  uint32_t header = 2;
  while (header < 5 && (length >> (7 * (header - 1))) != 0)
    ++header;
  return header + length;
}

void WriteEsds(BoxWriter &w, const Track &track) {
  const size_t box = w.BeginFull("esds", 0);
  if (track.first_sets.size >= 2) {
    const uint32_t config_length = webrtc::LoadBigEndian16(track.first_sets.data);
    const uint8_t *config = track.first_sets.data + 2;
    const uint32_t specific = DescriptorSize(config_length);
    const uint32_t decoder = DescriptorSize(13 + specific);
    WriteDescriptorHeader(w, kEsDescriptorTag, 3 + decoder);
    w.U16(0);
    w.U8(0);
    WriteDescriptorHeader(w, kDecoderConfigDescriptorTag, 13 + specific);
    w.U8(kObjectTypeAac);
    w.U8(kAudioStreamType);
    w.U24(768 * track.desc.width);
    w.U32(0);
    w.U32(0);
    WriteDescriptorHeader(w, kDecoderSpecificInfoTag, config_length);
    w.Raw(config, config_length);
  }
  w.End(box);
}

void WriteSampleEntry(BoxWriter &w, const Track &track) {
  if (track.desc.kind == kMp4TrackAudio) {
    const size_t entry = w.Begin("mp4a");
    w.Zeros(6);
    w.U16(1);
    w.Zeros(8);
    w.U16(track.desc.width);
    w.U16(16);
    w.U16(0);
    w.U16(0);
    w.U32(track.desc.timescale << 16);
    WriteEsds(w, track);
    w.End(entry);
    return;
  }
  const size_t entry = w.Begin("avc1");
  w.Zeros(6);
  w.U16(1);
  w.Zeros(16);
  w.U16(track.desc.width);
  w.U16(track.desc.height);
  w.U32(kResolution72Dpi);
  w.U32(kResolution72Dpi);
  w.U32(0);
  w.U16(1);
  w.Zeros(32);
  w.U16(kDepthColour);
  w.U16(kNoColourTable);
  const size_t avcc = w.Begin("avcC");
  w.U8(kAvcConfigurationVersion);
  const uint8_t *sps = track.first_sets.data;
  const bool has_profile = track.first_sets.size >= 6 && webrtc::LoadBigEndian16(sps) >= 4;
  for (int i = 1; i <= 3; ++i)
    w.U8(has_profile ? sps[2 + i] : 0);
  w.U8(kFourByteNalLengths);
  w.U8(kSequenceSetCountReserved | (track.first_set_count & 0x1F));
  w.Raw(track.first_sets.data, track.first_sets.size);
  w.U8(track.second_set_count & 0xFF);
  w.Raw(track.second_sets.data, track.second_sets.size);
  w.End(avcc);
  w.End(entry);
}

void WriteStbl(BoxWriter &w, const Track &track) {
  const uint32_t count = track.sample_count();
  const SampleEntry *entries = track.entries();
  const size_t stbl = w.Begin("stbl");

  const size_t stsd = w.BeginFull("stsd", 0);
  w.U32(1);
  WriteSampleEntry(w, track);
  w.End(stsd);

  uint32_t runs = 0;
  for (uint32_t i = 0; i < count; ++i)
    runs += (i == 0 || entries[i].duration != entries[i - 1].duration) ? 1 : 0;
  const size_t stts = w.BeginFull("stts", 0);
  w.U32(runs);
  for (uint32_t i = 0; i < count;) {
    uint32_t end = i + 1;
    while (end < count && entries[end].duration == entries[i].duration)
      ++end;
    w.U32(end - i);
    w.U32(entries[i].duration);
    i = end;
  }
  w.End(stts);

  const size_t stsc = w.BeginFull("stsc", 0);
  w.U32(1);
  w.U32(1);
  w.U32(1);
  w.U32(1);
  w.End(stsc);

  const size_t stsz = w.BeginFull("stsz", 0);
  w.U32(0);
  w.U32(count);
  for (uint32_t i = 0; i < count; ++i)
    w.U32(entries[i].size);
  w.End(stsz);

  const size_t stco = w.BeginFull("stco", 0);
  w.U32(count);
  for (uint32_t i = 0; i < count; ++i)
    w.U32(entries[i].offset);
  w.End(stco);

  uint32_t syncs = 0;
  for (uint32_t i = 0; i < count; ++i)
    syncs += entries[i].sync ? 1 : 0;
  if (syncs != count) {
    const size_t stss = w.BeginFull("stss", 0);
    w.U32(syncs);
    for (uint32_t i = 0; i < count; ++i) {
      if (entries[i].sync)
        w.U32(i + 1);
    }
    w.End(stss);
  }
  w.End(stbl);
}

void WriteTrak(BoxWriter &w, const Track &track, uint32_t track_id) {
  const bool video = track.desc.kind == kMp4TrackVideo;
  const size_t trak = w.Begin("trak");
  WriteTkhd(w, track, track_id);
  const size_t mdia = w.Begin("mdia");

  const size_t mdhd = w.BeginFull("mdhd", 0);
  w.U32(0);
  w.U32(0);
  w.U32(track.desc.timescale);
  w.U32(static_cast<uint32_t>(SumDurations(track)));
  w.U16(PackedLanguage(track.desc.language));
  w.U16(0);
  w.End(mdhd);

  const size_t hdlr = w.BeginFull("hdlr", 0);
  w.U32(0);
  w.Type(video ? "vide" : "soun");
  w.Zeros(12);
  w.Raw(video ? "VideoHandler" : "SoundHandler", 13);
  w.End(hdlr);

  const size_t minf = w.Begin("minf");
  if (video) {
    const size_t vmhd = w.BeginFull("vmhd", 1);
    w.Zeros(8);
    w.End(vmhd);
  } else {
    const size_t smhd = w.BeginFull("smhd", 0);
    w.Zeros(4);
    w.End(smhd);
  }
  const size_t dinf = w.Begin("dinf");
  const size_t dref = w.BeginFull("dref", 0);
  w.U32(1);
  const size_t url = w.BeginFull("url ", 1);
  w.End(url);
  w.End(dref);
  w.End(dinf);
  WriteStbl(w, track);
  w.End(minf);
  w.End(mdia);
  w.End(trak);
}

void WriteUdta(BoxWriter &w, const char *comment) {
  const size_t udta = w.Begin("udta");
  const size_t meta = w.BeginFull("meta", 0);
  const size_t hdlr = w.BeginFull("hdlr", 0);
  w.U32(0);
  w.Type("mdir");
  w.Zeros(16);
  w.End(hdlr);
  const size_t ilst = w.Begin("ilst");
  const size_t item = w.Begin("\xA9"
                              "cmt");
  const size_t data = w.Begin("data");
  w.U32(1);
  w.U32(0);
  w.Raw(comment, std::strlen(comment) + 1);
  w.End(data);
  w.End(item);
  w.End(ilst);
  w.End(meta);
  w.End(udta);
}

size_t IndexCapacity(const Mp4Mux *mux, uint64_t extra_samples) {
  size_t capacity = mux->comment ? 384 + std::strlen(mux->comment) : 256;
  for (int32_t i = 0; i < mux->track_count; ++i) {
    const Track &track = *mux->tracks[i];
    capacity += 24 * track.sample_count() + track.first_sets.size + track.second_sets.size + 512;
  }
  return capacity + 24 * extra_samples;
}

void FreeContext(Mp4Mux *mux) {
  for (int32_t i = 0; i < mux->track_count; ++i) {
    Track *track = mux->tracks[i];
    Release(mux, track->samples);
    Release(mux, track->pending);
    Release(mux, track->first_sets);
    Release(mux, track->second_sets);
    track->~Track();
    mux->allocate(track, 0);
  }
  if (mux->comment)
    mux->allocate(mux->comment, 0);
  Mp4ReallocFunction allocate = mux->allocate;
  mux->~Mp4Mux();
  allocate(mux, 0);
}

void *SystemRealloc(void *block, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

} // namespace

Mp4Mux *Mp4MuxOpen(Mp4WriteCallback write, void *token) {
  return Mp4MuxOpenWithAllocator(write, token, SystemRealloc);
}

Mp4Mux *Mp4MuxOpenWithAllocator(Mp4WriteCallback write, void *token, Mp4ReallocFunction allocate) {
  if (!write || !allocate)
    return nullptr;
  void *memory = allocate(nullptr, sizeof(Mp4Mux));
  if (!memory)
    return nullptr;
  Mp4Mux *mux = new (memory) Mp4Mux;
  mux->write = write;
  mux->token = token;
  mux->allocate = allocate;
  uint8_t ftyp[24] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'p', '4', '2',
                      0, 0, 0, 0,  'm', 'p', '4', '2', 'i', 's', 'o', 'm'};
  Emit(mux, ftyp, sizeof(ftyp));
  return mux;
}

int32_t Mp4MuxAddTrack(Mp4Mux *mux, const Mp4TrackDesc *desc) {
  if (!mux || !desc)
    return kMp4MuxMissingArgument;
  if (mux->track_count >= kMaxTracks)
    return kMp4MuxOutOfMemory;
  void *memory = mux->allocate(nullptr, sizeof(Track));
  if (!memory)
    return kMp4MuxOutOfMemory;
  Track *track = new (memory) Track;
  track->desc = *desc;
  track->desc.language[3] = '\0';
  if (!Reserve(mux, track->samples, kFirstSampleTableBytes)) {
    track->~Track();
    mux->allocate(track, 0);
    return kMp4MuxOutOfMemory;
  }
  mux->tracks[mux->track_count] = track;
  return mux->track_count++;
}

int32_t Mp4MuxSetComment(Mp4Mux *mux, const char *text) {
  if (!mux)
    return kMp4MuxMissingArgument;
  char *copy = nullptr;
  if (text) {
    const size_t length = std::strlen(text) + 1;
    copy = static_cast<char *>(mux->allocate(nullptr, length));
    if (!copy)
      return kMp4MuxOutOfMemory;
    std::memcpy(copy, text, length);
  }
  if (mux->comment)
    mux->allocate(mux->comment, 0);
  mux->comment = copy;
  return kMp4MuxOk;
}

int32_t Mp4MuxAddDecoderConfig(Mp4Mux *mux, int32_t track_index, const uint8_t *bytes,
                               uint32_t length) {
  Track *track = FindTrack(mux, track_index);
  if (!track || !bytes)
    return kMp4MuxMissingArgument;
  if (track->first_set_count > 0)
    return kMp4MuxSecondDecoderConfig;
  return AddParameterSet(mux, track->first_sets, track->first_set_count, bytes, length);
}

int32_t Mp4MuxAddSps(Mp4Mux *mux, int32_t track_index, const uint8_t *bytes, uint32_t length) {
  Track *track = FindTrack(mux, track_index);
  if (!track || !bytes)
    return kMp4MuxMissingArgument;
  return AddParameterSet(mux, track->first_sets, track->first_set_count, bytes, length);
}

int32_t Mp4MuxAddPps(Mp4Mux *mux, int32_t track_index, const uint8_t *bytes, uint32_t length) {
  Track *track = FindTrack(mux, track_index);
  if (!track || !bytes)
    return kMp4MuxMissingArgument;
  return AddParameterSet(mux, track->second_sets, track->second_set_count, bytes, length);
}

int32_t Mp4MuxPutSample(Mp4Mux *mux, int32_t track_index, const uint8_t *data, uint32_t length,
                        uint32_t duration, int32_t kind) {
  Track *track = FindTrack(mux, track_index);
  if (!track || !data)
    return kMp4MuxMissingArgument;
  if (kind == kMp4SampleAppend && track->has_pending)
    return Append(mux, track->pending, data, length) ? kMp4MuxOk : kMp4MuxOutOfMemory;
  if (!Reserve(mux, track->samples, sizeof(SampleEntry)))
    return kMp4MuxOutOfMemory;
  CompletePending(mux, *track);
  if (!Reserve(mux, track->pending, length))
    return kMp4MuxOutOfMemory;
  const SampleEntry entry = {length, static_cast<uint32_t>(mux->offset),
                             duration ? duration : track->desc.default_duration,
                             kind == kMp4SampleStartSync ? 1u : 0u};
  Append(mux, track->samples, &entry, sizeof(entry));
  Append(mux, track->pending, data, length);
  track->has_pending = true;
  return kMp4MuxOk;
}

int32_t Mp4MuxClose(Mp4Mux *mux) {
  if (!mux)
    return kMp4MuxMissingArgument;
  for (int32_t i = 0; i < mux->track_count; ++i)
    CompletePending(mux, *mux->tracks[i]);
  const size_t capacity = IndexCapacity(mux, 0);
  uint8_t *index = static_cast<uint8_t *>(mux->allocate(nullptr, capacity));
  if (!index) {
    FreeContext(mux);
    return kMp4MuxOutOfMemory;
  }
  BoxWriter w(index, capacity);
  const size_t moov = w.Begin("moov");
  WriteMvhd(w, mux);
  for (int32_t i = 0; i < mux->track_count; ++i) {
    if (mux->tracks[i]->sample_count() > 0)
      WriteTrak(w, *mux->tracks[i], static_cast<uint32_t>(i + 1));
  }
  if (mux->comment)
    WriteUdta(w, mux->comment);
  w.End(moov);
  const bool written = w.ok();
  if (written)
    Emit(mux, index, static_cast<uint32_t>(w.size()));
  mux->allocate(index, 0);
  FreeContext(mux);
  return written ? kMp4MuxOk : kMp4MuxOutOfMemory;
}

uint64_t Mp4MuxProjectedSize(const Mp4Mux *mux, uint64_t extra) {
  if (!mux)
    return 0;
  uint64_t size = mux->offset;
  for (int32_t i = 0; i < mux->track_count; ++i) {
    const Track &track = *mux->tracks[i];
    if (track.has_pending)
      size += 8 + track.pending.size;
  }
  return size + 8 + extra + IndexCapacity(mux, 1);
}
