/*
 * Tests the adapter with synthetic units and with a real encoder's stream. Helpers build headers
 * bit by bit, WriteUnits sends access units through one muxer and one adapter, and the boxes of
 * the finished file are read back for sample counts, sizes, sync entries and parameter sets.
 * Mp4MuxClose writes the index, so boxes are looked up after it. The last test probes and decodes
 * the file and compares its pictures with those of the raw stream.
 */
#include "recorder/mp4_mux_adapter.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/mp4_file.h"
#include "testing/temp_folder.h"
#include "video/h264/encoder/encoder_test_support.h"

namespace {

using testing_media::AssembledFile;
using testing_media::Be32;
using testing_media::FindBox;

// Builds NAL units bit by bit, for units whose ids the adapter must rewrite.
class UnitBuilder {
public:
  explicit UnitBuilder(uint8_t header) { Bits(header, 8); }
  UnitBuilder &Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
      Bit((value >> i) & 1);
    return *this;
  }
  UnitBuilder &Ue(uint32_t value) {
    // Exp-Golomb: value + 1 in binary, after as many zeros as it has bits below its leading one. 3
    // becomes 4, binary 100, and is written 00100. The sum is 64-bit so that the largest uint32_t
    // does not wrap to 0, which has no leading one.
    const uint64_t coded = uint64_t{value} + 1;
    int bits = 0;
    while ((coded >> bits) > 1)
      ++bits;
    Bits(0, bits);
    for (int i = bits; i >= 0; --i)
      Bit(static_cast<int>((coded >> i) & 1));
    return *this;
  }
  // Stop bit, padding, then the 00 00 00 01 start code in front.
  std::vector<uint8_t> AnnexB() const {
    UnitBuilder done = *this;
    done.Bit(1);
    while (done.used_ % 8)
      done.Bit(0);
    // The vector starts as zeros, so setting byte 3 completes the start code. No emulation
    // prevention is added, so the chosen fields must not form 00 00 followed by a byte of 3 or
    // less.
    std::vector<uint8_t> unit(4 + done.bytes_.size());
    unit[3] = 1;
    std::copy(done.bytes_.begin(), done.bytes_.end(), unit.begin() + 4);
    return unit;
  }

private:
  void Bit(int bit) {
    // A count that is a multiple of 8 means the last byte is full, or that there is none yet.
    if (used_ % 8 == 0)
      bytes_.push_back(0);
    if (bit)
      bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
    ++used_;
  }
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
};

// The id starts at bit 32, after the header and three 8-bit fields. The tail gives two sets with
// one id different content.
std::vector<uint8_t> Sps(uint32_t id, uint32_t tail = 0x5A) {
  return UnitBuilder(0x67).Bits(66, 8).Bits(0xC0, 8).Bits(30, 8).Ue(id).Bits(tail, 8).AnnexB();
}
std::vector<uint8_t> Pps(uint32_t id, uint32_t sps_id) {
  return UnitBuilder(0x68).Ue(id).Ue(sps_id).Bits(0x3, 2).AnnexB();
}
std::vector<uint8_t> Slice(int type, uint32_t pps_id, uint32_t first_mb = 0) {
  return UnitBuilder(static_cast<uint8_t>(0x60 | type))
      .Ue(first_mb)
      .Ue(type == 5 ? 7 : 5)
      .Ue(pps_id)
      .Bits(0x2B, 6)
      .AnnexB();
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> units) {
  std::vector<uint8_t> joined;
  for (const auto &unit : units)
    joined.insert(joined.end(), unit.begin(), unit.end());
  return joined;
}

// Exp-Golomb fields of an escaped unit starting after `skip_bits`.
std::vector<uint32_t> ReadUes(const std::vector<uint8_t> &unit, size_t skip_bits, int count) {
  const std::vector<uint8_t> rbsp = webrtc::H264RemoveEmulationPrevention(unit.data(), unit.size());
  size_t at = skip_bits;
  auto bit = [&]() -> int {
    // Reading past the end gives ones, so the search for a leading one ends even on a truncated
    // unit.
    const int b = at < rbsp.size() * 8 ? (rbsp[at / 8] >> (7 - at % 8)) & 1 : 1;
    ++at;
    return b;
  };
  std::vector<uint32_t> values;
  for (int i = 0; i < count; ++i) {
    int zeros = 0;
    while (bit() == 0)
      ++zeros;
    uint32_t suffix = 0;
    for (int z = 0; z < zeros; ++z)
      suffix = (suffix << 1) | bit();
    // For 00100, zeros is 2 and the suffix 0, so the value is 4 - 1 + 0 = 3.
    values.push_back((1u << zeros) - 1 + suffix);
  }
  return values;
}

// The avcC's parameter sets: first list, then second.
void ReadAvcC(const std::vector<uint8_t> &file, std::vector<std::vector<uint8_t>> &sps,
              std::vector<std::vector<uint8_t>> &pps) {
  // The box comes with its 8-byte header and five fixed bytes follow, so the sequence set count is
  // at 13, in the low five bits. A missing or short box leaves both lists as they were, and the
  // caller's size checks then fail.
  const std::vector<uint8_t> avcc = FindBox(file, "moov/trak/mdia/minf/stbl/stsd/avc1/avcC");
  if (avcc.size() < 14)
    return;
  size_t at = 13;
  const int sps_count = avcc[at++] & 0x1F;
  for (int i = 0; i < sps_count; ++i) {
    const size_t length = (avcc[at] << 8) | avcc[at + 1];
    sps.emplace_back(avcc.begin() + at + 2, avcc.begin() + at + 2 + length);
    at += 2 + length;
  }
  const int pps_count = avcc[at++];
  for (int i = 0; i < pps_count; ++i) {
    const size_t length = (avcc[at] << 8) | avcc[at + 1];
    pps.emplace_back(avcc.begin() + at + 2, avcc.begin() + at + 2 + length);
    at += 2 + length;
  }
}

struct Written {
  std::vector<bool> results;
  std::vector<uint8_t> file;
  uint32_t samples = 0;
  std::vector<uint32_t> sample_sizes;
  std::vector<uint32_t> sync; // stss entries, empty: all sync
  bool has_written = false;
};

// Tables and waiting flags carry over from one access unit to the next, and a refused access unit
// does not stop the run.
Written WriteUnits(const std::vector<std::vector<uint8_t>> &access_units) {
  Written w;
  AssembledFile file;
  Mp4Mux *mux = Mp4MuxOpen(AssembledFile::Callback, &file);
  webrtc::MP4MuxAdapter adapter;
  for (const auto &au : access_units)
    w.results.push_back(adapter.WriteAccessUnit(mux, au.data(), au.size(), 64, 48, 33));
  w.has_written = adapter.HasWritten();
  Mp4MuxClose(mux);
  w.file = file.bytes();
  const std::vector<uint8_t> stsz = FindBox(w.file, "moov/trak/mdia/minf/stbl/stsz");
  // The sample count is at 16, after the box header, version and flags, and common size; the sizes
  // start at 20. Without samples there is no track box, so the count stays 0.
  if (stsz.size() >= 20) {
    w.samples = Be32(stsz.data() + 16);
    for (uint32_t i = 0; i < w.samples; ++i)
      w.sample_sizes.push_back(Be32(stsz.data() + 20 + 4 * i));
  }
  const std::vector<uint8_t> stss = FindBox(w.file, "moov/trak/mdia/minf/stbl/stss");
  for (size_t at = 16; at + 4 <= stss.size(); at += 4)
    w.sync.push_back(Be32(stss.data() + at));
  return w;
}

TEST(MP4MuxAdapterTest, AnnexBInputs) {
  const std::vector<uint8_t> sps = Sps(0), pps = Pps(0, 0), idr = Slice(5, 0), p = Slice(1, 0);
  // A result stands for a whole access unit, and the first refused unit ends it: after Sps(32) the
  // picture set and slice joined to it are not tried. Skipped units still give true. In the
  // change-of-type case the IDR slice is sample 1, the two P slices behind it form sample 2, and
  // the P slice of the next access unit is sample 3.
  const struct {
    const char *name;
    std::vector<std::vector<uint8_t>> access_units;
    std::vector<bool> results;
    uint32_t samples;
    std::vector<uint32_t> sync;
  } cases[] = {
      {"slice before any sequence set", {idr}, {false}, 0, {}},
      {"picture set before any sequence set", {pps}, {false}, 0, {}},
      {"slices before the picture set write nothing",
       {Join({sps, idr}), Join({pps, idr})},
       {true, true},
       1,
       {}},
      {"slices before the IDR write nothing",
       {Join({sps, pps, p}), p, idr, p},
       {true, true, true, true},
       2,
       {1}},
      {"two slices of one picture make one sample",
       {Join({sps, pps, idr, Slice(5, 0, 40)})},
       {true},
       1,
       {}},
      {"a change of type starts a sample", {Join({sps, pps, idr, p, p}), p}, {true, true}, 3, {1}},
      {"sequence set id above 31 is dropped", {Join({Sps(32), pps, idr})}, {false}, 0, {}},
      {"picture set naming an unseen sequence set", {Join({sps, Pps(0, 4), idr})}, {false}, 0, {}},
      {"slice naming an unseen picture set", {Join({sps, pps, Slice(5, 9)})}, {false}, 0, {}},
      {"picture set id above 255 is dropped", {Join({sps, Pps(256, 0)})}, {false}, 0, {}},
      {"picture set ids above 31 are kept apart",
       {Join({sps, Pps(200, 0), Pps(31, 0), Slice(5, 200), Slice(1, 31)})},
       {true},
       2,
       {1}},
      {"truncated sequence set", {{0, 0, 1, 0x67, 0x42}}, {false}, 0, {}},
      {"truncated slice", {Join({sps, pps, {0, 0, 1, 0x65}})}, {false}, 0, {}},
      {"sequence set without a stop bit after its id",
       {{0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0x80}},
       {false},
       0,
       {}},
      {"an IDR before the picture set does not open the file",
       {Join({sps, idr}), Join({pps, p})},
       {true, true},
       0,
       {}},
      {"zero-size and start-code-only input",
       {{}, {0, 0, 1}, {0, 0, 0, 1, 0, 0, 1}},
       {false, true, true},
       0,
       {}},
  };
  for (const auto &c : cases) {
    const Written w = WriteUnits(c.access_units);
    EXPECT_EQ(c.results, w.results) << c.name;
    EXPECT_EQ(c.samples, w.samples) << c.name;
    // An empty sync list means that each sample is sync, which says nothing when there are none.
    if (c.samples > 0) {
      EXPECT_EQ(c.sync, w.sync) << c.name;
    }
  }
}

// The first sets become sequence set 0 and picture set 0. New content under id 3 becomes sequence
// set 1, and picture set 7, which names it, becomes 1. The third access unit repeats the first
// content, so it maps back to 0 and 0, adds nothing to the avcC, and its slice names picture set 0
// again.
TEST(MP4MuxAdapterTest, IdsAreRenumberedByPlace) {
  // Stream ids 3 and 200; a second sequence set with different content under the same id 3.
  const Written w = WriteUnits({Join({Sps(3), Pps(200, 3), Slice(5, 200)}),
                                Join({Sps(3, 0x33), Pps(7, 3), Slice(5, 7)}),
                                Join({Sps(3), Pps(200, 3), Slice(1, 200)})});
  EXPECT_EQ((std::vector<bool>{true, true, true}), w.results);
  std::vector<std::vector<uint8_t>> sps, pps;
  ReadAvcC(w.file, sps, pps);
  ASSERT_EQ(2u, sps.size());
  ASSERT_EQ(2u, pps.size());
  EXPECT_EQ(std::vector<uint32_t>{0}, ReadUes(sps[0], 32, 1));
  EXPECT_EQ(std::vector<uint32_t>{1}, ReadUes(sps[1], 32, 1));
  // Every other bit is kept: the byte after the id, the stop bit and the padding.
  EXPECT_EQ(Sps(0), Join({{0, 0, 0, 1}, sps[0]}));
  EXPECT_EQ(Sps(1, 0x33), Join({{0, 0, 0, 1}, sps[1]}));
  // Each pair is the picture set's own id and the sequence set id it names; both have to change
  // together.
  EXPECT_EQ((std::vector<uint32_t>{0, 0}), ReadUes(pps[0], 8, 2));
  EXPECT_EQ((std::vector<uint32_t>{1, 1}), ReadUes(pps[1], 8, 2));
  ASSERT_EQ(3u, w.samples);
  // The slices in the samples name the new picture set ids.
  const std::vector<uint32_t> chunks = [&] {
    // The muxer makes one chunk per sample, so chunk i is sample i, and the offset points at its
    // 4-byte length.
    const std::vector<uint8_t> stco = FindBox(w.file, "moov/trak/mdia/minf/stbl/stco");
    std::vector<uint32_t> offsets;
    for (size_t at = 16; at + 4 <= stco.size(); at += 4)
      offsets.push_back(Be32(stco.data() + at));
    return offsets;
  }();
  const uint32_t expected_pps[3] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    const uint32_t length = Be32(w.file.data() + chunks[i]);
    ASSERT_EQ(w.sample_sizes[i], length + 4);
    const std::vector<uint8_t> unit(w.file.begin() + chunks[i] + 4,
                                    w.file.begin() + chunks[i] + 4 + length);
    EXPECT_EQ(expected_pps[i], ReadUes(unit, 8, 3)[2]) << "sample " << i;
  }
}

// Ids 0 to 31 take 32 places. The 33rd unit reuses id 0 with a new tail, so it counts as new
// content and needs a place of its own; reusing the id does not free the old one.
TEST(MP4MuxAdapterTest, FullTablesRefuseNewSets) {
  std::vector<std::vector<uint8_t>> units;
  for (uint32_t i = 0; i < 33; ++i)
    units.push_back(Sps(i % 32, i));
  const Written w = WriteUnits(units);
  EXPECT_TRUE(w.results[31]);
  EXPECT_FALSE(w.results[32]);
}

TEST(MP4MuxAdapterTest, EmulationPreventionRoundTrip) {
  // A 03 goes after 00 00 when the next byte is 3 or less, 03 itself included, as in the second
  // case. 04 needs none, and a 03 after a single zero is data.
  const struct {
    std::vector<uint8_t> escaped;
    std::vector<uint8_t> rbsp;
  } cases[] = {
      {{0x65, 0, 0, 3, 1, 0x80}, {0x65, 0, 0, 1, 0x80}},
      {{0x65, 0, 0, 3, 0, 0, 3, 3, 0x80}, {0x65, 0, 0, 0, 0, 3, 0x80}},
      {{0x65, 0, 0, 4, 0x80}, {0x65, 0, 0, 4, 0x80}},
      {{0x65, 0, 3, 1}, {0x65, 0, 3, 1}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.rbsp, webrtc::H264RemoveEmulationPrevention(c.escaped.data(), c.escaped.size()));
    EXPECT_EQ(c.escaped, webrtc::H264AddEmulationPrevention(c.rbsp));
  }
  // A 00 00 03 xx inside a slice survives the rewrite of its ids.
  const std::vector<uint8_t> slice = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0, 0, 3, 1, 0, 0, 3, 0, 0x80};
  // After the header, 88 84 reads as first macroblock 0, slice type 7 and picture set 0. Id 0
  // stays 0, so no bit moves and the escapes return to the same places.
  const Written w = WriteUnits({Join({Sps(0), Pps(0, 0), slice})});
  ASSERT_EQ(1u, w.samples);
  EXPECT_EQ(slice.size() - 4 + 4, w.sample_sizes[0]);
}

// The real encoder's stream with sequence set id 3 (picture set id 12) through the adapter:
// ffprobe reads the file, the ids are renumbered, and every picture decodes as the raw stream's.
TEST(MP4MuxAdapterTest, EncoderStreamInterop) {
  constexpr int kWidth = 96, kHeight = 64, kFrames = 12;
  const std::vector<uint8_t> pictures = MakeLavfiVideo("testsrc2", kWidth, kHeight, kFrames);
  ASSERT_FALSE(pictures.empty()) << "ffmpeg makes the test picture";
  SwH264EncoderConfig config = {};
  config.width = kWidth;
  config.height = kHeight;
  config.layer_count = 1;
  config.thread_count = 1;
  config.key_interval = 5;
  // Not 0, so that renumbering to 0 can be told from an id passed through unchanged.
  config.sps_id = 3;
  TestEncoder encoder(config);
  ASSERT_TRUE(encoder.ok());
  SwH264FrameParams params = {};
  params.speed = 6;
  params.target_bytes = 800;

  AssembledFile file;
  Mp4Mux *mux = Mp4MuxOpen(AssembledFile::Callback, &file);
  webrtc::MP4MuxAdapter adapter;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(0, encoder.Encode(pictures, i, params));
    const std::vector<uint8_t> &au = encoder.last_output();
    ASSERT_TRUE(adapter.WriteAccessUnit(mux, au.data(), au.size(), kWidth, kHeight, 33)) << i;
  }
  ASSERT_EQ(kMp4MuxOk, Mp4MuxClose(mux));
  talk_base::TempFolder folder;
  const std::string path = folder.path() + "adapter.mp4";
  ASSERT_TRUE(file.Save(path));

  const testing_media::ProbeResult probe = testing_media::ProbeMp4(path);
  ASSERT_TRUE(probe.ran);
  EXPECT_EQ("", probe.errors);
  const testing_media::ProbedStream *video = probe.Find("h264");
  ASSERT_NE(nullptr, video);
  EXPECT_EQ(kWidth, video->width);
  EXPECT_EQ(kHeight, video->height);
  EXPECT_EQ(kFrames, video->frames);
  EXPECT_NEAR(kFrames * 0.033, video->duration, 0.002);
  EXPECT_EQ("", testing_media::DecodeMessages(path));

  const std::vector<std::string> boxes = testing_media::TopLevelBoxes(path);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ("ftyp", boxes.front());
  EXPECT_EQ("moov", boxes.back());
  // One ftyp, one mdat per frame and one moov make 14, so each encoded frame has to become exactly
  // one sample.
  EXPECT_EQ(static_cast<size_t>(kFrames + 2), boxes.size());

  std::vector<uint8_t> annexb;
  ASSERT_TRUE(testing_media::ExtractAnnexB(path, annexb));
  const auto trace = TraceHeaders(annexb);
  const std::vector<int64_t> sps_ids = ValuesOf(trace, "seq_parameter_set_id");
  const std::vector<int64_t> pps_ids = ValuesOf(trace, "pic_parameter_set_id");
  // Without these two checks the loops below would pass on empty lists.
  ASSERT_FALSE(sps_ids.empty());
  ASSERT_FALSE(pps_ids.empty());
  for (int64_t id : sps_ids)
    EXPECT_EQ(0, id);
  for (int64_t id : pps_ids)
    EXPECT_EQ(0, id);
  const auto raw_trace = TraceHeaders(encoder.stream());
  EXPECT_EQ(3, ValuesOf(raw_trace, "seq_parameter_set_id").front());

  std::vector<uint8_t> from_file, from_raw;
  ASSERT_TRUE(testing_media::DecodeVideo(path, from_file));
  ASSERT_TRUE(testing_media::DecodeAnnexB(encoder.stream(), folder.path(), from_raw));
  // A 4:2:0 picture takes 96 * 64 * 3 / 2 = 9216 bytes, so twelve take 110592. Checking this size
  // keeps two short or empty results from counting as equal.
  EXPECT_EQ(static_cast<size_t>(kFrames * kWidth * kHeight * 3 / 2), from_raw.size());
  // Compared as a bool, so a failure reports the first difference instead of printing both
  // buffers.
  EXPECT_TRUE(from_file == from_raw) << FirstDifference(from_file, from_raw, kWidth, kHeight);
}

} // namespace
