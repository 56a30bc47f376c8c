/*
 * Drives the decoder's C interface from outside with GoogleTest. Streams come from x264 or are
 * composed bit by bit, then cut into NAL units, damaged or reordered, joined again and decoded.
 * Tests that follow single result codes use a small wrapper owning one instance: each call returns
 * a code and a next pointer, the caller drains waiting pictures, resumes at next, and flushes
 * after the last call. Tests that judge a whole stream leave that loop to DecodeWithOurs. The
 * fixture's tests are skipped when x264 or ffmpeg is missing; the others need neither.
 */
#include "video/h264/decoder/sw_h264_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "video/h264/decoder/bitstream_composer.h"
#include "video/h264/decoder/test_streams.h"

namespace {

using Units = std::vector<std::vector<uint8_t>>;

// The start code is 00 00 01 or 00 00 00 01, so a 1 at index 2 tells the short form. The low five
// bits of the header byte are the type: 0x65 & 31 = 5, an IDR slice. The unit must reach at least
// to its header byte.
uint32_t UnitType(const std::vector<uint8_t> &unit) {
  const size_t header = unit[2] == 1 ? 3 : 4;
  return unit[header] & 31;
}

// first_mb_in_slice of a slice unit: the first Exp-Golomb code after the header byte.
uint32_t FirstMb(const std::vector<uint8_t> &unit) {
  std::vector<uint8_t> payload(unit.begin() + (unit[2] == 1 ? 4 : 5), unit.end());
  uint32_t value = 0, zeros = 0, bit = 0;
  // Bits are read from the top of each byte down. The comma expressions advance the position only
  // after the bit has been tested.
  auto next = [&]() { return (payload[bit / 8] >> (7 - bit % 8)) & 1 ? (++bit, 1u) : (++bit, 0u); };
  while (next() == 0)
    ++zeros;
  // As many bits follow the first 1 as there were zeros before it. The code 00000 1 01101 has five
  // zeros and the value 13, which gives 31 + 13 = 44.
  for (uint32_t i = 0; i < zeros; ++i)
    value = (value << 1) | next();
  return (1u << zeros) - 1 + value;
}

class Decoder {
public:
  explicit Decoder(int32_t noOutputReordering = 0) {
    EXPECT_EQ(SwH264DecoderInit(&instance_, noOutputReordering, 0), 0);
  }
  ~Decoder() { SwH264DecoderRelease(instance_); }
  // Offers everything from offset to the end of the buffer. The next pointer points into that
  // buffer, so the vector must not reallocate before the caller has used it.
  int32_t Decode(std::vector<uint8_t> *bytes, size_t offset, uint8_t **next,
                 uint32_t pictureId = 0) {
    SwH264DecodeInput input = {bytes->data() + offset,
                               static_cast<uint32_t>(bytes->size() - offset), pictureId, 0};
    // Starts as null, so a call that leaves the output alone hands back null and not an
    // indeterminate pointer.
    SwH264DecodeOutput output = {nullptr};
    const int32_t result = SwH264DecoderDecode(instance_, &input, &output);
    *next = output.next;
    return result;
  }
  // Takes every waiting picture.
  std::vector<SwH264OutputPicture> Drain(int32_t flush = 0) {
    std::vector<SwH264OutputPicture> pictures;
    SwH264OutputPicture picture;
    // A result of 2 means a picture was delivered; any other value ends the loop. The flush
    // request goes only with the first call and is then cleared.
    while (SwH264DecoderNextPicture(instance_, &picture, flush) == 2) {
      flush = 0;
      pictures.push_back(picture);
    }
    return pictures;
  }
  SwH264DecoderInstance *get() { return instance_; }

private:
  SwH264DecoderInstance *instance_ = nullptr;
};

TEST(SwH264DecoderTest, ArgumentChecks) {
  EXPECT_EQ(SwH264DecoderInit(nullptr, 0, 0), kSwH264ParamError);
  Decoder decoder;
  uint8_t byte = 0;
  uint8_t marker = 0;
  // Next is preset to a known address so that the check after the refused calls can tell whether
  // one of them wrote to it.
  SwH264DecodeOutput output = {&marker};
  const SwH264DecodeInput empty = {&byte, 0, 0, 0};
  const SwH264DecodeInput noData = {nullptr, 4, 0, 0};
  const SwH264DecodeInput one = {&byte, 1, 0, 0};
  EXPECT_EQ(SwH264DecoderDecode(decoder.get(), &empty, &output), kSwH264ParamError);
  EXPECT_EQ(SwH264DecoderDecode(decoder.get(), &noData, &output), kSwH264ParamError);
  EXPECT_EQ(SwH264DecoderDecode(decoder.get(), nullptr, &output), kSwH264ParamError);
  EXPECT_EQ(SwH264DecoderDecode(decoder.get(), &one, nullptr), kSwH264ParamError);
  EXPECT_EQ(output.next, &marker);
  // Input and output are valid here, so the null instance alone decides the result, and it has its
  // own code.
  EXPECT_EQ(SwH264DecoderDecode(nullptr, &one, &output), kSwH264NotInitialised);
  SwH264StreamInfo info;
  EXPECT_EQ(SwH264DecoderGetInfo(nullptr, &info), kSwH264ParamError);
  EXPECT_EQ(SwH264DecoderGetInfo(decoder.get(), nullptr), kSwH264ParamError);
  // Every decode call so far was refused, so no parameter set has reached the decoder.
  EXPECT_EQ(SwH264DecoderGetInfo(decoder.get(), &info), kSwH264NoSequence);
  SwH264OutputPicture picture;
  EXPECT_EQ(SwH264DecoderNextPicture(nullptr, &picture, 0), kSwH264ParamError);
  EXPECT_EQ(SwH264DecoderNextPicture(decoder.get(), nullptr, 0), kSwH264ParamError);
  // Flushing a decoder that holds no picture is not an error; it reports that there is none.
  EXPECT_EQ(SwH264DecoderNextPicture(decoder.get(), &picture, 1), 0);
  SwH264DecoderRelease(nullptr);
}

class SwH264DecoderStreamTest : public testing::Test {
protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so the tests need no check of their
    // own.
    if (!HaveStreamTools())
      GTEST_SKIP() << "x264 or ffmpeg missing (Debian packages x264, ffmpeg)";
  }
  static Units Encode(int frames, const std::string &options, int variant = 0) {
    return SplitNalUnits(
        EncodeWithX264(MakeSourceVideo(176, 144, frames, variant), 176, 144, options));
  }
};

TEST_F(SwH264DecoderStreamTest, ResultCodesFollowTheUnits) {
  const Units units = Encode(2, "--qp 26 --keyint 30");
  ASSERT_GE(units.size(), 5u);
  size_t firstSlice = 0;
  // Relies on the stream holding an IDR slice, type 5; the units before it are parameter sets and
  // other non-slice data.
  while (UnitType(units[firstSlice]) != 5)
    ++firstSlice;
  Units head(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(firstSlice));
  {
    // A separate instance, so that the decoder used below starts without knowing these parameter
    // sets.
    Decoder decoder;
    std::vector<uint8_t> onlySets = JoinNalUnits(head);
    uint8_t *next = nullptr;
    EXPECT_EQ(decoder.Decode(&onlySets, 0, &next), kSwH264NoPicture);
  }
  Decoder decoder;
  std::vector<uint8_t> all = JoinNalUnits(units);
  // Joining is plain concatenation, so the size of the joined head is the offset of the IDR slice.
  // The next offset is that of the second picture because each picture here is a single slice.
  const size_t idrOffset = JoinNalUnits(head).size();
  const size_t secondOffset = idrOffset + units[firstSlice].size();
  uint8_t *next = nullptr;
  // The first call takes only the units before the slice and stops there, which lets the caller
  // read the stream information before a picture is decoded.
  EXPECT_EQ(decoder.Decode(&all, 0, &next), kSwH264NewSequence);
  EXPECT_EQ(next, all.data() + idrOffset);
  SwH264StreamInfo info;
  ASSERT_EQ(SwH264DecoderGetInfo(decoder.get(), &info), 0);
  EXPECT_EQ(info.width, 176u);
  EXPECT_EQ(info.height, 144u);
  EXPECT_EQ(info.profile, 66u);
  // The code tells whether input remains: the second picture still follows this one, while the
  // later call for that picture uses up the buffer.
  EXPECT_EQ(decoder.Decode(&all, idrOffset, &next, 7), kSwH264PictureReadyInputLeft);
  EXPECT_EQ(next, all.data() + secondOffset);
  std::vector<SwH264OutputPicture> pictures = decoder.Drain();
  EXPECT_EQ(decoder.Decode(&all, secondOffset, &next, 8), kSwH264PictureReady);
  EXPECT_EQ(next, all.data() + all.size());
  // The flush brings out a picture still held back for output ordering. The ids 7 and 8 then show
  // that each picture carries the id of the call that decoded it.
  for (const SwH264OutputPicture &p : decoder.Drain(1))
    pictures.push_back(p);
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].pictureId, 7u);
  EXPECT_EQ(pictures[0].isIdr, 1);
  EXPECT_EQ(pictures[1].pictureId, 8u);
  EXPECT_EQ(pictures[1].isIdr, 0);
}

// A caller that puts the next unit into the same buffer must get the new bytes decoded, not the
// unit the decoder held from its previous call at that address.
TEST_F(SwH264DecoderStreamTest, HeldUnitIsNotRecognisedByItsAddressAlone) {
  // With every picture an IDR of two slices, two frames give four slices and one frame gives two.
  // The streams share size and options but differ in content, so the slices of b can be decoded
  // with the parameter sets of a.
  const Units a = Encode(2, "--qp 26 --keyint 1 --slices 2");
  const Units b = Encode(1, "--qp 26 --keyint 1 --slices 2", 1);
  Units aSlices, bSlices, sets;
  for (const std::vector<uint8_t> &unit : a)
    (UnitType(unit) == 5 ? aSlices : sets).push_back(unit);
  for (const std::vector<uint8_t> &unit : b)
    if (UnitType(unit) == 5)
      bSlices.push_back(unit);
  ASSERT_EQ(aSlices.size(), 4u);
  ASSERT_EQ(bSlices.size(), 2u);

  const std::vector<uint8_t> expected = DecodeWithOurs(JoinNalUnits(b)).frames;
  Decoder decoder;
  // The initial size fixes the capacity. A later assign() of a unit up to 64 KiB reuses the same
  // storage, so each unit arrives at the same address, which is the condition under test.
  std::vector<uint8_t> buffer(64 * 1024);
  uint8_t *next = nullptr;
  auto feed = [&](const std::vector<uint8_t> &unit) {
    buffer.assign(unit.begin(), unit.end());
    return decoder.Decode(&buffer, 0, &next);
  };
  // A new-sequence result leaves the slice unconsumed, so the same unit is offered again until the
  // result changes.
  for (const std::vector<uint8_t> &unit : sets)
    while (feed(unit) == kSwH264NewSequence) {
    }
  while (feed(aSlices[0]) == kSwH264NewSequence) { // the first picture loses its second slice
  }
  // This slice opens the second picture while the first still lacks a slice. The decoder finishes
  // the first by concealment and reports it before consuming the new unit.
  EXPECT_EQ(feed(aSlices[2]), kSwH264PictureReadyInputLeft);
  EXPECT_EQ(next, buffer.data()); // held for the next call
  std::vector<SwH264OutputPicture> first = decoder.Drain();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_GT(first[0].concealedMbs, 0u);
  // The caller drops that picture and moves on to another one in the same buffer.
  feed(bSlices[0]);
  EXPECT_EQ(feed(bSlices[1]), kSwH264PictureReady);
  std::vector<SwH264OutputPicture> second = decoder.Drain(1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].concealedMbs, 0u);
  // 176x144 is a whole number of macroblocks, so nothing is cropped and the planes can be compared
  // with the expected I420 frame in one run.
  EXPECT_EQ(std::vector<uint8_t>(second[0].planes, second[0].planes + expected.size()), expected);
}

TEST_F(SwH264DecoderStreamTest, LostSlicesAreConcealed) {
  // A still, smooth picture: a plane through the neighbours of a lost row (intra) and the
  // co-located row of the reference (inter) both come close to what the encoder coded.
  std::vector<uint8_t> still;
  for (int t = 0; t < 3; ++t) {
    for (int y = 0; y < 144; ++y)
      for (int x = 0; x < 176; ++x)
        still.push_back(static_cast<uint8_t>(40 + x / 2 + y / 3));
    // Both chroma planes are flat: 2 * 88 * 72 samples of 128. Luma peaks at 40 + 87 + 47 = 174,
    // so the cast never wraps.
    still.insert(still.end(), 2 * 88 * 72, 128);
  }
  // Nine slices of one macroblock row each; the fifth of the second picture is lost.
  // The plane moves in steps of four samples, the copy only shows the coding error.
  const struct {
    const char *options;
    int worstError;
  } cases[] = {{"--qp 26 --keyint 1 --slices 9", 12}, {"--qp 26 --slices 9", 4}};
  for (const auto &c : cases) {
    const char *options = c.options;
    const Units units = SplitNalUnits(EncodeWithX264(still, 176, 144, options));
    int slices = 0;
    Units kept;
    for (const std::vector<uint8_t> &unit : units) {
      const uint32_t type = UnitType(unit);
      // The counter moves only on slice units, because && stops early on others. Index 9 + 4 = 13
      // is the fifth slice of the second picture, and with 11 macroblocks to a row it starts at
      // macroblock 4 * 11 = 44.
      if ((type == 1 || type == 5) && slices++ == 9 + 4) {
        EXPECT_EQ(FirstMb(unit), 44u) << options;
        continue;
      }
      kept.push_back(unit);
    }
    const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(kept));
    EXPECT_EQ(decoded.pictures, 3) << options;
    EXPECT_EQ(decoded.concealedMbs, 11u) << options;
    // The reference decodes the complete stream, so it shows what the lost row should have looked
    // like.
    const std::vector<uint8_t> reference = DecodeWithFfmpeg(JoinNalUnits(units));
    ASSERT_EQ(reference.size(), decoded.frames.size()) << options;
    const size_t frame = 176 * 144 * 3 / 2;
    int worst = 0;
    // Macroblock row 4 covers luma rows 64 to 79; the frame offset of 38016 bytes selects the
    // second picture.
    for (size_t y = 64; y < 80; ++y)
      for (size_t x = 0; x < 176; ++x)
        worst = std::max(worst, std::abs(int{decoded.frames[frame + y * 176 + x]} -
                                         int{reference[frame + y * 176 + x]}));
    EXPECT_LE(worst, c.worstError) << options;
  }
}

// Damaged input from the network: never a crash or an access outside a buffer (ASan), only the
// documented result codes.
TEST_F(SwH264DecoderStreamTest, DamagedStreams) {
  const Units units = Encode(12, "--qp 28 --slices 3 --ref 3 --keyint 6");
  struct Case {
    const char *name;
    std::function<Units(Units)> damage;
    bool expectPictures;
  };
  uint32_t seed = 99;
  // A fixed seed makes the damage repeat from run to run. The state carries on between calls, so
  // the cases that use it damage the stream differently in the two feeding modes.
  auto random = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const Case cases[] = {
      {"slices before any parameter set",
       [](Units u) {
         Units out;
         for (auto &unit : u)
           if (UnitType(unit) == 1 || UnitType(unit) == 5)
             out.push_back(unit);
         return out;
       },
       false},
      {"every unit truncated",
       [](Units u) {
         // Parameter sets stay whole so that the slices can still be tied to a sequence; a unit of
         // 100 bytes keeps 53.
         for (auto &unit : u)
           if (UnitType(unit) != 7 && UnitType(unit) != 8)
             unit.resize(unit.size() / 2 + 3);
         return u;
       },
       true},
      {"every fourth unit lost",
       [](Units u) {
         Units out;
         // Units 4, 8, 12 and so on are dropped; unit 0 is kept by the first condition.
         for (size_t i = 0; i < u.size(); ++i)
           if (i < 4 || i % 4 != 0)
             out.push_back(u[i]);
         return out;
       },
       true},
      {"bytes flipped",
       [&](Units u) {
         for (auto &unit : u)
           if (UnitType(unit) == 1 || UnitType(unit) == 5)
             for (int i = 0; i < 3; ++i)
               unit[6 + random() % (unit.size() - 6)] ^= static_cast<uint8_t>(1 + random() % 255);
         return u;
       },
       true},
      {"random bytes after the parameter sets",
       [&](Units u) {
         // Keeps the first three units and adds 40 of random content, whose header byte is random
         // too, so their types vary.
         Units out(u.begin(), u.begin() + 3);
         for (int n = 0; n < 40; ++n) {
           std::vector<uint8_t> unit = {0, 0, 0, 1, static_cast<uint8_t>(random())};
           for (int i = 0; i < 200; ++i)
             unit.push_back(static_cast<uint8_t>(random()));
           out.push_back(unit);
         }
         return out;
       },
       false},
  };
  for (const Case &c : cases) {
    for (bool unitPerCall : {false, true}) {
      // Each damage function takes the units by value, so every run starts from the intact stream.
      const DecodedStream decoded = DecodeWithOurs(JoinNalUnits(c.damage(units)), unitPerCall);
      for (int32_t result : decoded.results)
        EXPECT_TRUE(result == -2 || (result >= 1 && result <= 4)) << c.name << ": " << result;
      // Damage must not produce more pictures than the 12 that were encoded.
      EXPECT_LE(decoded.pictures, 12) << c.name;
      if (c.expectPictures) {
        EXPECT_GT(decoded.pictures, 0) << c.name;
      }
    }
  }
  const DecodedStream noSets = DecodeWithOurs(JoinNalUnits(cases[0].damage(units)));
  EXPECT_EQ(noSets.results.back(), kSwH264StreamError);
}

TEST_F(SwH264DecoderStreamTest, SequenceBeyondTheSetLimitsIsRefused) {
  // 176x144 is 99 macroblocks, and its buffer holds at least one frame: the cap and one
  // macroblock below it.
  std::vector<uint8_t> stream = JoinNalUnits(Encode(2, "--qp 26 --ref 5"));
  struct Case {
    uint32_t maxFrameMbs;
    uint32_t maxDpbMbs;
    int32_t firstResult;
  };
  const Case cases[] = {
      {99, 184320, kSwH264NewSequence},
      {98, 184320, kSwH264StreamError},
      {99, 98, kSwH264StreamError},
  };
  for (const Case &c : cases) {
    Decoder decoder;
    // The limits are set before any data goes in, so a refusal shows in the very first decode
    // result.
    ASSERT_EQ(SwH264DecoderSetLimits(decoder.get(), c.maxFrameMbs, c.maxDpbMbs), 0);
    std::vector<uint8_t> copy = stream;
    uint8_t *next = nullptr;
    EXPECT_EQ(decoder.Decode(&copy, 0, &next), c.firstResult)
        << c.maxFrameMbs << " " << c.maxDpbMbs;
  }
  Decoder decoder;
  EXPECT_EQ(SwH264DecoderSetLimits(decoder.get(), 0, 1), kSwH264ParamError);
  EXPECT_EQ(SwH264DecoderSetLimits(nullptr, 1, 1), kSwH264ParamError);
}

TEST_F(SwH264DecoderStreamTest, WithoutReorderingPicturesComeInDecodingOrder) {
  const std::vector<uint8_t> stream = JoinNalUnits(Encode(10, "--qp 26 --ref 2"));
  const DecodedStream reordered = DecodeWithOurs(stream, false, 0);
  const DecodedStream direct = DecodeWithOurs(stream, false, 1);
  EXPECT_EQ(direct.pictures, 10);
  // Baseline has no B slices, and here decoding order is also display order, so both modes must
  // give identical frames.
  EXPECT_EQ(direct.frames, reordered.frames);
}

TEST(SwH264DecoderComposedTest, OutOfRangeParameterSetsAreRefused) {
  // An SPS of 600 x 600 macroblocks, beyond what a parameter set may ask: refused, so the PPS
  // naming it finds no SPS and the slice after them fails for want of parameter sets.
  BitstreamComposer sps;
  sps.U(8, 66);
  sps.U(8, 0);
  sps.U(8, 51);
  sps.Ue(0);
  sps.Ue(0);
  sps.Ue(2);
  sps.Ue(1);
  sps.U(1, 0);
  // Width and height are coded minus one, so 599 stands for 600 macroblocks.
  sps.Ue(599);
  sps.Ue(599);
  sps.U(3, 0b110);
  sps.U(1, 0);
  sps.Trailing();
  BitstreamComposer pps;
  pps.Ue(0);
  pps.Ue(0);
  pps.U(2, 0);
  pps.Ue(0);
  pps.Ue(0);
  pps.Ue(0);
  pps.U(3, 0);
  pps.Se(0);
  pps.Se(0);
  pps.Se(0);
  pps.U(3, 0);
  pps.Trailing();
  BitstreamComposer slice;
  // First macroblock 0, slice type 7 (I) and PPS id 0. The header can stop there because the
  // parameter set lookup already fails.
  slice.Ue(0);
  slice.Ue(7);
  slice.Ue(0);
  slice.Trailing();
  std::vector<uint8_t> stream = JoinNalUnits({BitstreamComposer::Nal(3, 7, sps.Bytes()),
                                              BitstreamComposer::Nal(3, 8, pps.Bytes()),
                                              BitstreamComposer::Nal(3, 5, slice.Bytes())});
  Decoder decoder;
  uint8_t *next = nullptr;
  EXPECT_EQ(decoder.Decode(&stream, 0, &next), kSwH264StreamError);
  SwH264StreamInfo info;
  EXPECT_EQ(SwH264DecoderGetInfo(decoder.get(), &info), kSwH264NoSequence);
}

// A stream that switches from 720p to CIF: the 720p pictures still waiting when the CIF
// parameter sets arrive carry their own size, not the one the stream information now gives.
TEST_F(SwH264DecoderStreamTest, EveryPictureCarriesItsOwnSizeAcrossASizeChange) {
  const std::vector<uint8_t> first =
      EncodeWithX264(MakeSourceVideo(1280, 720, 2), 1280, 720, "--qp 30 --bframes 0");
  const std::vector<uint8_t> second =
      EncodeWithX264(MakeSourceVideo(352, 288, 2, 1), 352, 288, "--qp 30 --bframes 0");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  std::vector<uint8_t> stream = first;
  stream.insert(stream.end(), second.begin(), second.end());

  Decoder decoder;
  std::vector<std::pair<uint32_t, uint32_t>> sizes;
  size_t offset = 0;
  // The cap on calls ends the test if the decoder stops advancing through the stream.
  for (int calls = 0; offset < stream.size() && calls < 1000; ++calls) {
    uint8_t *next = nullptr;
    const int32_t result = decoder.Decode(&stream, offset, &next);
    // Stops the test on an error before next, which may still be null, is used to work out the
    // offset.
    ASSERT_GE(result, 0);
    // Drained without a flush, so pictures held for ordering stay in the decoder across the size
    // change.
    for (const SwH264OutputPicture &picture : decoder.Drain())
      sizes.emplace_back(picture.width, picture.height);
    offset = static_cast<size_t>(next - stream.data());
  }
  for (const SwH264OutputPicture &picture : decoder.Drain(1))
    sizes.emplace_back(picture.width, picture.height);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {1280, 720}, {1280, 720}, {352, 288}, {352, 288}};
  EXPECT_EQ(sizes, expected);
}

} // namespace
