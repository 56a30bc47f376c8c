/*
 * Checks the codec table from outside: CodecNumber judges whole descriptions, FindCodecRow
 * searches by name, rate and channels, and the row queries answer by number. The case tables hold
 * the expected row, with -1 where nothing may match. Row descriptions are read through the static
 * methods of AudioCodingModule, so its forwarding to the table is tested as well.
 */
#include "audio/coding/audio_codec_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/coding/audio_coding_module.h"

namespace webrtc {
namespace {

// The arguments stand in the order the case rows are read in: payload type, name, rate, samples
// per packet, channels, bit rate.
CodecDescription Describe(int pt, const char *name, int rate_hz, int packet, int channels,
                          int bit_rate) {
  CodecDescription codec;
  codec.pltype = pt;
  // At most one byte less than the array is copied, so a long name cannot overwrite the last byte.
  std::strncpy(codec.plname, name, sizeof(codec.plname) - 1);
  codec.plfreq = rate_hz;
  codec.pacsize = packet;
  codec.channels = channels;
  codec.rate = bit_rate;
  return codec;
}

// Most rejected cases differ from a valid description in a single value, which shows the check
// that rejects them. Limits are tried on both sides: iSAC takes 56000 but not 56001, opus takes
// 2001 but not 2000. For iLBC packet size and bit rate depend on each other: 240 samples pass at
// 13300 and fail at 15200. A payload type needs only to be in range, so PCMU with type 5 still
// finds row 7.
TEST(AudioCodecTableTest, ValidityOfDescriptions) {
  struct Case {
    const char *label;
    CodecDescription codec;
    int row;
  };
  const Case cases[] = {
      {"stereo PCMU", Describe(110, "PCMU", 8000, 160, 2, 64000), 9},
      {"stereo PCMU, packet 100", Describe(110, "PCMU", 8000, 100, 2, 64000), -1},
      {"PCMU any payload type", Describe(5, "pcmu", 8000, 480, 1, 64000), 7},
      {"PCMU wrong rate", Describe(0, "PCMU", 8000, 160, 1, 64001), -1},
      {"PCMU three channels", Describe(0, "PCMU", 8000, 160, 3, 64000), -1},
      {"payload type 127", Describe(127, "PCMA", 8000, 160, 1, 64000), 8},
      {"payload type 128", Describe(128, "PCMA", 8000, 160, 1, 64000), -1},
      {"payload type -1", Describe(-1, "PCMA", 8000, 160, 1, 64000), -1},
      {"ISAC adaptive", Describe(103, "ISAC", 16000, 480, 1, -1), 0},
      {"ISAC 56000", Describe(103, "isac", 16000, 960, 1, 56000), 0},
      {"ISAC 56001", Describe(103, "ISAC", 16000, 480, 1, 56001), -1},
      {"ISAC 9999", Describe(103, "ISAC", 16000, 480, 1, 9999), -1},
      {"ILBC 240 at 13300", Describe(102, "ILBC", 8000, 240, 1, 13300), 11},
      {"ILBC 320 at 15200", Describe(102, "iLBC", 8000, 320, 1, 15200), 11},
      {"ILBC 240 at 15200", Describe(102, "ILBC", 8000, 240, 1, 15200), -1},
      {"ILBC 160 at 13300", Describe(102, "ILBC", 8000, 160, 1, 13300), -1},
      {"L16 32 kHz stereo", Describe(112, "L16", 32000, 640, 2, 512000), 6},
      {"L16 44.1 kHz", Describe(112, "L16", 44100, 441, 1, 512000), -1},
      {"G722 stereo", Describe(119, "g722", 16000, 960, 2, 64000), 13},
      {"G729", Describe(18, "G729", 8000, 80, 1, 8000), 14},
      {"opus any rate above 2000", Describe(121, "OPUS", 16000, 960, 1, 2001), 15},
      {"opus 2000", Describe(121, "opus", 16000, 320, 1, 2000), -1},
      {"opus at 32 kHz", Describe(121, "opus", 32000, 640, 1, 32000), -1},
      {"opus-uwb", Describe(69, "Opus-UWB", 32000, 320, 1, 64000), 16},
      {"speex 16 kHz", Describe(114, "speex", 16000, 640, 1, 24600), 18},
      {"speex packet 240", Describe(113, "speex", 8000, 240, 1, 11000), -1},
      {"CN needs no packet size", Describe(98, "cn", 16000, 0, 1, 12345), 20},
      {"red needs no packet size", Describe(127, "RED", 8000, -5, 1, 0), 23},
      {"telephone-event", Describe(97, "telephone-event", 8000, 240, 1, 0), 22},
      {"telephone-event packet 160", Describe(97, "telephone-event", 8000, 160, 1, 0), -1},
      {"unknown name", Describe(96, "G7221", 16000, 320, 1, 32000), -1},
      {"empty name", Describe(96, "", 8000, 160, 1, 64000), -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.row, CodecNumber(c.codec)) << c.label;
}

TEST(AudioCodecTableTest, NameWithoutTerminatorIsReadToItsEnd) {
  CodecDescription codec = Describe(0, "PCMU", 8000, 160, 1, 64000);
  // The whole array is filled, terminator included, so the comparison has to stop at the array's
  // size by itself.
  std::memset(codec.plname, 'x', sizeof(codec.plname));
  EXPECT_EQ(-1, CodecNumber(codec));
  EXPECT_EQ(-1, FindCodecRow(nullptr, 8000, 1));
}

TEST(AudioCodecTableTest, FindCodecRow) {
  struct Case {
    const char *name;
    int rate_hz, channels, row;
  };
  // With rate -1 the order of the rows decides: "cn" gives 19, the first of its rows, while 32000
  // Hz picks 21. A name match alone is not enough, as stereo opus finds nothing.
  const Case cases[] = {
      {"l16", -1, 1, 1},    {"L16", 32000, 2, 6},  {"L16", 48000, 1, -1}, {"cn", -1, 1, 19},
      {"CN", 32000, 1, 21}, {"pcma", 8000, 2, 10}, {"opus", -1, 2, -1},   {"RED", 8000, 1, 23},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.row, FindCodecRow(c.name, c.rate_hz, c.channels))
        << c.name << " " << c.rate_hz << " " << c.channels;
}

// The rows named in code are the rows the table finds for their codecs.
TEST(AudioCodecTableTest, NamedRowsAreTheirCodecsRows) {
  struct Case {
    int row;
    const char *name;
    int rate_hz, channels;
  };
  // Rows 12 and 13 share the name G722 and differ by channels alone, and "opus" must not be taken
  // for "opus-uwb", which it begins.
  const Case cases[] = {
      {kIsacRow, "ISAC", 16000, 1},       {kL16Row, "L16", 8000, 1},
      {kIlbcRow, "ILBC", 8000, 1},        {kG722Row, "G722", 16000, 1},
      {kG722StereoRow, "G722", 16000, 2}, {kG729Row, "G729", 8000, 1},
      {kOpusRow, "opus", 16000, 1},       {kOpusUwbRow, "opus-uwb", 32000, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.row, FindCodecRow(c.name, c.rate_hz, c.channels)) << c.name << " " << c.channels;
}

TEST(AudioCodecTableTest, RowQueries) {
  EXPECT_EQ(24, AudioCodingModule::NumberOfCodecs());
  struct Case {
    int row;
    const char *name;
    int payload_type, rate_hz, block, channel_support;
    bool built;
  };
  // Rows -1 and 24 are the nearest numbers outside the table; there the description is null, the
  // number queries give -1 and the codec counts as not built.
  const Case cases[] = {
      {-1, nullptr, 0, -1, -1, -1, false}, {0, "ISAC", 103, 16000, 0, 1, false},
      {4, "L16", 109, 8000, 0, 2, true},   {11, "ILBC", 102, 8000, 0, 1, true},
      {12, "G722", 9, 16000, 0, 2, true},  {16, "opus-uwb", 69, 32000, 320, 1, true},
      {21, "CN", 99, 32000, 960, 1, true}, {22, "telephone-event", 97, 8000, 240, 1, true},
      {23, "red", 127, 8000, 0, 1, true},  {24, nullptr, 0, -1, -1, -1, false},
  };
  for (const Case &c : cases) {
    const CodecDescription *codec = AudioCodingModule::Codec(c.row);
    EXPECT_EQ(c.built, IsCodecBuilt(c.row)) << c.row;
    EXPECT_EQ(c.rate_hz, CodecSampleRate(c.row)) << c.row;
    EXPECT_EQ(c.block, CodecBasicBlockSamples(c.row)) << c.row;
    EXPECT_EQ(c.channel_support, CodecChannelSupport(c.row)) << c.row;
    // A null name marks a row outside the table, whose null description must not reach the checks
    // below.
    if (c.name == nullptr) {
      EXPECT_EQ(nullptr, codec) << c.row;
      continue;
    }
    // An assertion that ends the test, because the next lines dereference the pointer.
    ASSERT_NE(nullptr, codec) << c.row;
    EXPECT_STREQ(c.name, codec->plname);
    EXPECT_EQ(c.payload_type, codec->pltype) << c.row;
  }
}

// Every row's own description is valid for that row, so each codec can be named by its row.
TEST(AudioCodecTableTest, EveryRowDescribesItself) {
  for (int row = 0; row < AudioCodingModule::NumberOfCodecs(); ++row) {
    const CodecDescription codec = *AudioCodingModule::Codec(row);
    // The search returns the first match, so this also fails if two rows share name, rate and
    // channels, or if a row's default packet size or bit rate breaks its own rules.
    EXPECT_EQ(row, CodecNumber(codec)) << row << " " << codec.plname;
    EXPECT_EQ(row == 23, IsCodecRED(codec)) << row;
    EXPECT_EQ(row >= 19 && row <= 21, IsCodecCN(codec)) << row;
  }
}

TEST(AudioCodecTableTest, PayloadTypes) {
  struct Case {
    int payload_type;
    bool valid;
  };
  // 1 << 20 has a zero low byte, so a check made after narrowing to eight bits would wrongly
  // accept it.
  const Case cases[] = {{0, true}, {127, true}, {128, false}, {-1, false}, {1 << 20, false}};
  for (const Case &c : cases)
    EXPECT_EQ(c.valid, IsValidPayloadType(c.payload_type)) << c.payload_type;
}

} // namespace
} // namespace webrtc
