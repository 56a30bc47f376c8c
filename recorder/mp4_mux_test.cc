/*
 * Tests the muxer through its C functions by comparing the bytes it writes with expected boxes.
 * Most tests open a mux through MuxFixture, add tracks, put samples and call Close, then pick
 * boxes by path out of the returned bytes. The index is written by Close, so the tables can be
 * checked only after it. Allocation failures are tested with a realloc that runs on a budget.
 */
#include "recorder/mp4_mux.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/mp4_file.h"

namespace {

using testing_media::AssembledFile;
using testing_media::Be32;
using testing_media::FindBox;

// The audio track has a default duration of 1024 ticks, used for samples put with duration 0. The
// video default is 0, so tests that check video timing pass their own durations.
const Mp4TrackDesc kVideoDesc = {0x21, {'u', 'n', 'd', '\0'}, kMp4TrackVideo, 90000, 0, 64, 48};
const Mp4TrackDesc kAudioDesc = {0x40, {'u', 'n', 'd', '\0'}, kMp4TrackAudio, 48000, 1024, 1, 0};

// The 32-bit values of a full box's payload (after size, type, version and flags).
std::vector<uint32_t> FullBoxWords(const std::vector<uint8_t> &box) {
  std::vector<uint32_t> words;
  // A missing box gives an empty list, which differs from a box whose count is 0, read as {0}.
  for (size_t at = 12; at + 4 <= box.size(); at += 4)
    words.push_back(Be32(box.data() + at));
  return words;
}

// The file is declared before the mux because opening already writes to it. Close clears the
// pointer, so the destructor closes just a mux that a test left open.
struct MuxFixture {
  MuxFixture() : mux(Mp4MuxOpen(AssembledFile::Callback, &file)) {}
  ~MuxFixture() {
    if (mux)
      Mp4MuxClose(mux);
  }
  std::vector<uint8_t> Close() {
    EXPECT_EQ(kMp4MuxOk, Mp4MuxClose(mux));
    mux = nullptr;
    EXPECT_EQ("", file.fault());
    return file.bytes();
  }
  AssembledFile file;
  Mp4Mux *mux;
};

TEST(Mp4MuxTest, FileTypeBoxOpensTheFile) {
  MuxFixture f;
  const uint8_t expected[24] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'p', '4', '2',
                                0, 0, 0, 0,  'm', 'p', '4', '2', 'i', 's', 'o', 'm'};
  ASSERT_EQ(24u, f.file.bytes().size());
  EXPECT_EQ(0, std::memcmp(expected, f.file.bytes().data(), 24));
  // With no track the index still follows, holding only the movie header.
  const std::vector<uint8_t> bytes = f.Close();
  EXPECT_EQ(108u, FindBox(bytes, "moov/mvhd").size());
  EXPECT_TRUE(FindBox(bytes, "moov/trak").empty());
}

TEST(Mp4MuxTest, CommentBecomesTwentyByteDataBox) {
  MuxFixture f;
  ASSERT_EQ(kMp4MuxOk, Mp4MuxSetComment(f.mux, "xyz"));
  ASSERT_EQ(kMp4MuxOk, Mp4MuxSetComment(f.mux, "abc"));
  const std::vector<uint8_t> bytes = f.Close();
  // The literal is split because the c of cmt is a hex digit and would be read as part of the
  // escape.
  const std::vector<uint8_t> data = FindBox(bytes, "moov/udta/meta/ilst/\xA9"
                                                   "cmt/data");
  // The second comment has replaced the first. The box has 8 bytes of header, 4 of type, where 1
  // is UTF-8 text, 4 of locale, then the text with its terminating zero: 16 + 4 = 20.
  const uint8_t expected[20] = {0, 0, 0, 20, 'd', 'a', 't', 'a', 0,   0,
                                0, 1, 0, 0,  0,   0,   'a', 'b', 'c', 0};
  ASSERT_EQ(20u, data.size());
  EXPECT_EQ(0, std::memcmp(expected, data.data(), 20));
  EXPECT_EQ(36u, FindBox(bytes, "moov/udta/meta/hdlr").size());
}

TEST(Mp4MuxTest, RemovedCommentWritesNoUserData) {
  MuxFixture f;
  ASSERT_EQ(kMp4MuxOk, Mp4MuxSetComment(f.mux, "abc"));
  ASSERT_EQ(kMp4MuxOk, Mp4MuxSetComment(f.mux, nullptr));
  EXPECT_TRUE(FindBox(f.Close(), "moov/udta").empty());
}

TEST(Mp4MuxTest, SampleTablesFollowTheSamples) {
  // Kind 1 starts a sync sample and 0 a plain one. stts is the number of runs, then pairs of
  // length and duration: 33, 33, 34 gives 2 runs, 2 of 33 and 1 of 34. stss is a count and sample
  // numbers from 1; it is left out when all samples are sync and present with count 0 when none
  // is.
  const struct {
    const char *name;
    std::vector<uint32_t> durations;
    std::vector<int32_t> kinds;
    std::vector<uint32_t> stts;
    std::vector<uint32_t> stss; // empty: no box
  } cases[] = {
      {"runs of equal durations", {33, 33, 34}, {1, 1, 1}, {2, 2, 33, 1, 34}, {}},
      {"one run", {40, 40}, {1, 1}, {1, 2, 40}, {}},
      {"sync samples listed", {33, 33, 34}, {1, 0, 1}, {2, 2, 33, 1, 34}, {2, 1, 3}},
      {"first sample not sync", {10}, {0}, {1, 1, 10}, {0}},
  };
  for (const auto &c : cases) {
    MuxFixture f;
    ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kVideoDesc));
    std::vector<uint32_t> offsets;
    for (size_t i = 0; i < c.durations.size(); ++i) {
      // Length and fill byte differ by sample, so a swapped or shifted sample shows in the checks
      // below.
      const std::vector<uint8_t> data(10 + i, static_cast<uint8_t>(i));
      ASSERT_EQ(kMp4MuxOk,
                Mp4MuxPutSample(f.mux, 0, data.data(), static_cast<uint32_t>(data.size()),
                                c.durations[i], c.kinds[i]));
    }
    const std::vector<uint8_t> bytes = f.Close();
    const std::string stbl = "moov/trak/mdia/minf/stbl/";
    EXPECT_EQ(c.stts, FullBoxWords(FindBox(bytes, stbl + "stts"))) << c.name;
    EXPECT_EQ(c.stss, FullBoxWords(FindBox(bytes, stbl + "stss"))) << c.name;
    // 12 bytes of header, a 4-byte count and one 12-byte entry: a single entry describes all
    // chunks, as each holds one sample.
    EXPECT_EQ(28u, FindBox(bytes, stbl + "stsc").size()) << c.name;
    // Every sample sits in its own "mdat" right behind its header, in order.
    const std::vector<uint32_t> sizes = FullBoxWords(FindBox(bytes, stbl + "stsz"));
    const std::vector<uint32_t> chunks = FullBoxWords(FindBox(bytes, stbl + "stco"));
    ASSERT_EQ(c.durations.size() + 2, sizes.size()) << c.name;
    ASSERT_EQ(c.durations.size() + 1, chunks.size()) << c.name;
    // The 24-byte ftyp and an 8-byte mdat header put the first sample at 32. It has 10 bytes, so
    // the next is at 32 + 10 + 8 = 50.
    uint32_t expected_offset = 24 + 8;
    for (size_t i = 0; i < c.durations.size(); ++i) {
      EXPECT_EQ(10 + i, sizes[2 + i]) << c.name << " sample " << i;
      EXPECT_EQ(expected_offset, chunks[1 + i]) << c.name << " sample " << i;
      EXPECT_EQ(0, std::memcmp(bytes.data() + expected_offset - 4, "mdat", 4)) << c.name;
      EXPECT_EQ(i, bytes[expected_offset]) << c.name;
      expected_offset += static_cast<uint32_t>(10 + i + 8);
    }
  }
}

TEST(Mp4MuxTest, AppendedBytesJoinTheSampleBeingBuilt) {
  MuxFixture f;
  ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kVideoDesc));
  const uint8_t part[3] = {1, 2, 3};
  ASSERT_EQ(kMp4MuxOk, Mp4MuxPutSample(f.mux, 0, part, 3, 900, kMp4SampleStartSync));
  ASSERT_EQ(kMp4MuxOk, Mp4MuxPutSample(f.mux, 0, part, 3, 0, kMp4SampleAppend));
  // The sample is still open here, so Close has to write it out. Both parts count as one sample of
  // 6 bytes.
  const std::vector<uint8_t> bytes = f.Close();
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 6}),
            FullBoxWords(FindBox(bytes, "moov/trak/mdia/minf/stbl/stsz")));
}

TEST(Mp4MuxTest, DurationsInHeadersAndDefaultDuration) {
  MuxFixture f;
  ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kAudioDesc));
  const uint8_t frame[4] = {};
  // 3 x 1024 at 48 kHz: 64 ms.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(kMp4MuxOk, Mp4MuxPutSample(f.mux, 0, frame, 4, 0, kMp4SampleStartSync));
  const std::vector<uint8_t> bytes = f.Close();
  // The movie and track headers count milliseconds, 3072 / 48 = 64, while the media header keeps
  // the track's own ticks.
  EXPECT_EQ(64u, Be32(FindBox(bytes, "moov/mvhd").data() + 24));
  EXPECT_EQ(64u, Be32(FindBox(bytes, "moov/trak/tkhd").data() + 28));
  EXPECT_EQ(3072u, Be32(FindBox(bytes, "moov/trak/mdia/mdhd").data() + 24));
  EXPECT_TRUE(FindBox(bytes, "moov/trak/mdia/minf/stbl/stss").empty());
}

TEST(Mp4MuxTest, LongTrackDurationNeedsNoOverflow) {
  MuxFixture f;
  ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kVideoDesc));
  const uint8_t frame[1] = {};
  // 20 hours at 90 kHz: the tick sum times 1000 passes 32 bits, the milliseconds do not.
  const uint32_t hour = 90000u * 3600u;
  // Each sample lasts 324,000,000 ticks and twenty last 6,480,000,000; divided by 90 that is
  // 72,000,000 ms, which fits the 32-bit field.
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(kMp4MuxOk, Mp4MuxPutSample(f.mux, 0, frame, 1, hour, kMp4SampleStartSync));
  const std::vector<uint8_t> bytes = f.Close();
  EXPECT_EQ(72000000u, Be32(FindBox(bytes, "moov/mvhd").data() + 24));
  EXPECT_EQ(72000000u, Be32(FindBox(bytes, "moov/trak/tkhd").data() + 28));
}

TEST(Mp4MuxTest, TrackWithoutSamplesHasNoTrakButCountsInNextId) {
  MuxFixture f;
  ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kVideoDesc));
  ASSERT_EQ(1, Mp4MuxAddTrack(f.mux, &kAudioDesc));
  const uint8_t frame[4] = {};
  ASSERT_EQ(kMp4MuxOk, Mp4MuxPutSample(f.mux, 1, frame, 4, 0, kMp4SampleStartSync));
  const std::vector<uint8_t> bytes = f.Close();
  EXPECT_EQ(1u, testing_media::FindBoxes(bytes, "moov/trak").size());
  // The id is the track index plus 1, so leaving out the empty first track does not renumber the
  // second.
  EXPECT_EQ(2u, Be32(FindBox(bytes, "moov/trak/tkhd").data() + 20)); // track id
  EXPECT_EQ(3u, Be32(FindBox(bytes, "moov/mvhd").data() + 104));     // next track id
  // The first track sets the movie's duration, even without samples.
  EXPECT_EQ(0u, Be32(FindBox(bytes, "moov/mvhd").data() + 24));
}

TEST(Mp4MuxTest, RepeatedParameterSetsAreStoredOnce) {
  MuxFixture f;
  ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kVideoDesc));
  const uint8_t sps[] = {0x67, 0x42, 0xC0, 0x1E, 0x8C};
  const uint8_t other_sps[] = {0x67, 0x42, 0xC0, 0x1E, 0x8D};
  const uint8_t pps[] = {0x68, 0xCE, 0x3C, 0x80};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(kMp4MuxOk, Mp4MuxAddSps(f.mux, 0, sps, sizeof(sps)));
    ASSERT_EQ(kMp4MuxOk, Mp4MuxAddPps(f.mux, 0, pps, sizeof(pps)));
  }
  // Sets are compared by content: this one differs in its last byte alone and is kept as a second
  // set.
  ASSERT_EQ(kMp4MuxOk, Mp4MuxAddSps(f.mux, 0, other_sps, sizeof(other_sps)));
  const uint8_t frame[4] = {};
  ASSERT_EQ(kMp4MuxOk, Mp4MuxPutSample(f.mux, 0, frame, 4, 3000, kMp4SampleStartSync));
  const std::vector<uint8_t> avcc = FindBox(f.Close(), "moov/trak/mdia/minf/stbl/stsd/avc1/avcC");
  // After the 8-byte header come version 1, the three bytes behind the first set's header byte,
  // and FF, whose low two bits stand for 4-byte sample lengths. E2 holds the count 2 in its low
  // five bits, and a 16-bit length precedes each set. The total is 8 + 5 + 1 + 7 + 7 + 1 + 6 = 35.
  const std::vector<uint8_t> expected = {0,    0,    0,    35,   'a',  'v',  'c',  'C',  1,
                                         0x42, 0xC0, 0x1E, 0xFF, 0xE2, 0,    5,    0x67, 0x42,
                                         0xC0, 0x1E, 0x8C, 0,    5,    0x67, 0x42, 0xC0, 0x1E,
                                         0x8D, 1,    0,    4,    0x68, 0xCE, 0x3C, 0x80};
  EXPECT_EQ(expected, avcc);
}

TEST(Mp4MuxTest, AudioDecoderConfigurationInEsds) {
  MuxFixture f;
  ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kAudioDesc));
  const uint8_t config[2] = {0x11, 0x88};
  ASSERT_EQ(kMp4MuxOk, Mp4MuxAddDecoderConfig(f.mux, 0, config, 2));
  // A second configuration is refused even with equal bytes, unlike a repeated parameter set.
  EXPECT_EQ(kMp4MuxSecondDecoderConfig, Mp4MuxAddDecoderConfig(f.mux, 0, config, 2));
  const uint8_t frame[4] = {};
  ASSERT_EQ(kMp4MuxOk, Mp4MuxPutSample(f.mux, 0, frame, 4, 0, kMp4SampleStartSync));
  const std::vector<uint8_t> esds = FindBox(f.Close(), "moov/trak/mdia/minf/stbl/stsd/mp4a/esds");
  // The lengths nest: tag 5 holds the 2 configuration bytes; tag 4 holds 13 bytes of its own and
  // those 4, so 17; tag 3 holds 3 bytes and those 19, so 22. The box header with version and flags
  // adds 12 and tag 3 with its length 2, which makes 36.
  const std::vector<uint8_t> expected = {0, 0,  0, 36, 'e', 's', 'd', 's',  0,    0, 0,    0,
                                         3, 22, 0, 0,  0,   4,   17,  0x40, 0x14, 0, 3,    0,
                                         0, 0,  0, 0,  0,   0,   0,   0,    5,    2, 0x11, 0x88};
  EXPECT_EQ(expected, esds);
}

TEST(Mp4MuxTest, BadArguments) {
  MuxFixture f;
  const uint8_t byte = 0;
  EXPECT_EQ(nullptr, Mp4MuxOpen(nullptr, nullptr));
  EXPECT_EQ(kMp4MuxMissingArgument, Mp4MuxAddTrack(f.mux, nullptr));
  EXPECT_EQ(kMp4MuxMissingArgument, Mp4MuxAddTrack(nullptr, &kVideoDesc));
  EXPECT_EQ(kMp4MuxMissingArgument, Mp4MuxPutSample(f.mux, 0, &byte, 1, 0, 0)); // no track
  ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kVideoDesc));
  EXPECT_EQ(kMp4MuxMissingArgument, Mp4MuxPutSample(f.mux, 0, nullptr, 1, 0, 0));
  EXPECT_EQ(kMp4MuxMissingArgument, Mp4MuxPutSample(f.mux, 7, &byte, 1, 0, 0));
  EXPECT_EQ(kMp4MuxMissingArgument, Mp4MuxPutSample(f.mux, -1, &byte, 1, 0, 0));
  EXPECT_EQ(kMp4MuxMissingArgument, Mp4MuxClose(nullptr));
}

TEST(Mp4MuxTest, GrowthRule) {
  // The expected size is capacity + max(capacity / 2, request + 1024), rounded down to a multiple
  // of 1024. Rounding takes off at most 1023, so the request still fits.
  const struct {
    size_t capacity;
    size_t request;
    size_t grown;
  } cases[] = {
      {0, 16, 1024},                        // the request and 1024, rounded down
      {0, 256, 1024},     {1024, 16, 2048}, // request + 1024 beats half the capacity
      {4096, 16, 6144},                     // half the capacity beats request + 1024
      {4096, 3000, 7168},                   // 4096 + 4024 rounded down
      {1000, 100, 2048},                    // 1000 + 1124 rounded down
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.grown, Mp4GrowCapacity(c.capacity, c.request)) << c.capacity << " + " << c.request;
}

// Fails every allocation once `budget` is spent.
int g_allocations_left = 0;
void *LimitedRealloc(void *block, size_t size) {
  // Size 0 frees and costs no budget. A refused request leaves the old block valid, as realloc
  // does, so it can still be freed later.
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  if (g_allocations_left-- <= 0)
    return nullptr;
  return std::realloc(block, size);
}

TEST(Mp4MuxTest, OutOfMemoryIsReportedAndCloseWritesNoIndex) {
  // Allocations: context, track, sample table, pending data, then the index.
  for (int budget = 0; budget <= 4; ++budget) {
    g_allocations_left = budget;
    AssembledFile file;
    Mp4Mux *mux = Mp4MuxOpenWithAllocator(AssembledFile::Callback, &file, LimitedRealloc);
    if (budget == 0) {
      EXPECT_EQ(nullptr, mux);
      continue;
    }
    ASSERT_NE(nullptr, mux);
    const int32_t track = Mp4MuxAddTrack(mux, &kVideoDesc);
    // Adding the track takes the second and third allocation, so budgets 1 and 2 fail here. The
    // mux itself was opened and still has to be closed.
    if (budget < 3) {
      EXPECT_EQ(kMp4MuxOutOfMemory, track) << budget;
      Mp4MuxClose(mux);
      continue;
    }
    const uint8_t frame[4] = {};
    const int32_t put = Mp4MuxPutSample(mux, track, frame, 4, 3000, kMp4SampleStartSync);
    EXPECT_EQ(budget == 3 ? kMp4MuxOutOfMemory : kMp4MuxOk, put) << budget;
    // The budget stays spent, so Close fails after the failed put of budget 3 as well as with
    // budget 4, where the index needs the fifth allocation.
    EXPECT_EQ(kMp4MuxOutOfMemory, Mp4MuxClose(mux)) << budget;
    EXPECT_TRUE(FindBox(file.bytes(), "moov").empty()) << budget;
  }
}

TEST(Mp4MuxTest, ProjectedSizeCoversWhatCloseWrites) {
  MuxFixture f;
  ASSERT_EQ(0, Mp4MuxAddTrack(f.mux, &kVideoDesc));
  ASSERT_EQ(1, Mp4MuxAddTrack(f.mux, &kAudioDesc));
  Mp4MuxSetComment(f.mux, "Pelo VOIP codec");
  const std::vector<uint8_t> frame(500, 1);
  uint64_t projected = 0;
  for (int i = 0; i < 50; ++i) {
    // Asked before each put with the size of the coming sample, so the last answer stands for all
    // 50. Their data and mdat headers alone take 50 * 508 = 25,400 bytes, and the answer has to
    // cover the index as well.
    projected = Mp4MuxProjectedSize(f.mux, frame.size());
    ASSERT_EQ(kMp4MuxOk, Mp4MuxPutSample(f.mux, i % 2, frame.data(), 500, 0, kMp4SampleStartSync));
  }
  EXPECT_GE(projected, f.Close().size());
}

} // namespace
