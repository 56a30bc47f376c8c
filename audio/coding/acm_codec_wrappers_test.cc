/*
 * Tests the codec wrappers that MakeCodecWrapper builds for the rows of the codec table, from
 * buffering 10 ms blocks to packets and decoder definitions. EncodeTone feeds a continuous sine
 * through a wrapper and collects its packets; a second wrapper supplies the decode entries, and
 * ToneSnrDb measures how well the tone survived. Other tests cover the buffer limits, released
 * encoders, row lookup, failed allocations, iLBC frame lengths and the Opus rate and complexity
 * rules. A wrapper needs SetupEncoder before it takes blocks, and most rows need SetupDecoder
 * before they give a definition.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/g711.h"
#include "audio/codecs/g722.h"
#include "audio/coding/acm_g722.h"
#include "audio/coding/acm_opus.h"
#include "audio/coding/acm_pcmu.h"
#include "audio/coding/audio_codec_table.h"
#include "audio/coding/make_codec_wrapper.h"
#include "testing/fake_clock.h"

namespace webrtc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Returns a copy, so a test can change the packet size without touching the table. The row must
// exist, as the lookup result is not checked.
CodecDescription RowCodec(int row) { return CodecRow(row)->codec; }

// Interleaved 10 ms blocks of a tone, the same in every channel.
std::vector<int16_t> ToneBlock(int rate, int channels, int block_index, double frequency = 440,
                               double amplitude = 8000) {
  const int samples = rate / 100;
  std::vector<int16_t> block(samples * channels);
  for (int i = 0; i < samples; ++i) {
    // Counting from the start of the signal keeps the phase running across blocks: at 8000 Hz,
    // block 2 starts at sample 160.
    const int n = block_index * samples + i;
    const auto v =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * frequency * n / rate)));
    for (int c = 0; c < channels; ++c)
      block[i * channels + c] = v;
  }
  return block;
}

// The length passed on is per channel: a stereo block at 8000 Hz holds 160 values but is announced
// as 80.
int16_t Add(ACMGenericCodec &codec, const CodecDescription &desc, uint32_t timestamp, int index) {
  const std::vector<int16_t> block = ToneBlock(desc.plfreq, desc.channels, index);
  return codec.Add10MsBlock(timestamp, block.data(), static_cast<uint16_t>(desc.plfreq / 100),
                            static_cast<uint8_t>(desc.channels));
}

// One coded packet with the timestamp that EncodePacket reported for it.
struct Packet {
  std::vector<uint8_t> bytes;
  uint32_t timestamp;
};

// Feeds `blocks` 10 ms blocks (timestamps in the frame's rate) and collects every packet.
std::vector<Packet> EncodeTone(ACMGenericCodec &codec, const CodecDescription &desc, int blocks) {
  std::vector<Packet> packets;
  for (int i = 0; i < blocks; ++i) {
    // One block is a hundredth of a second, so at 16000 Hz the timestamps run 0, 160, 320.
    const uint32_t timestamp = static_cast<uint32_t>(i * desc.plfreq / 100);
    EXPECT_EQ(0, Add(codec, desc, timestamp, i)) << desc.plname << " block " << i;
    std::vector<uint8_t> payload(15360);
    int16_t length = 0;
    uint32_t packet_timestamp = 0;
    int32_t type = 0;
    const int16_t result = codec.EncodePacket(payload.data(), &length, &packet_timestamp, &type);
    EXPECT_GE(result, 0) << desc.plname << " block " << i;
    // A result of 0 means that no whole frame is buffered yet, which is normal for frames longer
    // than 10 ms.
    if (result > 0 && type == 1) {
      payload.resize(length);
      packets.push_back({payload, packet_timestamp});
    }
  }
  return packets;
}

// Signal to residual of the best-fitting sine at `frequency`, from `begin` on.
double ToneSnrDb(const std::vector<int16_t> &y, int rate, double frequency, size_t begin) {
  // Projects the signal on a sine and a cosine of the known frequency. Phase and gain are thereby
  // free, so a codec's delay or level change does not count as noise; only what the fitted tone
  // cannot explain does.
  const double omega = 2 * kPi * frequency / rate;
  double s = 0, c = 0;
  const size_t n = y.size() - begin;
  for (size_t i = begin; i < y.size(); ++i) {
    s += y[i] * std::sin(omega * i);
    c += y[i] * std::cos(omega * i);
  }
  // The sum of a squared sine over n samples is about n / 2, so 2 / n turns the sums into
  // amplitudes.
  s *= 2.0 / n;
  c *= 2.0 / n;
  double signal = 0, residual = 0;
  for (size_t i = begin; i < y.size(); ++i) {
    const double fit = s * std::sin(omega * i) + c * std::cos(omega * i);
    signal += fit * fit;
    residual += (y[i] - fit) * (y[i] - fit);
  }
  // The floor keeps a perfect match from dividing by zero.
  return 10 * std::log10(signal / std::max(residual, 1e-9));
}

// Splits a stereo G.722 payload back into the two channels' codes.
void DeinterleaveNibbles(const std::vector<uint8_t> &payload, std::vector<uint8_t> *left,
                         std::vector<uint8_t> *right) {
  // The high nibbles of both channels come first, then the low ones: bytes 0xAC 0xBD give left
  // 0xAB and right 0xCD. An odd last byte is ignored.
  for (size_t k = 0; k + 1 < payload.size(); k += 2) {
    left->push_back(static_cast<uint8_t>((payload[k] & 0xF0) | (payload[k + 1] >> 4)));
    right->push_back(static_cast<uint8_t>(((payload[k] & 0x0F) << 4) | (payload[k + 1] & 0x0F)));
  }
}

// Every row whose codec is sent: encode a tone, take the decoder definition from a wrapper of the
// decoding side and decode with its entries; the tone comes back with the codec's quality.
TEST(ACMCodecWrappersTest, EveryCodedRowRoundTripsThroughItsDecoderDefinition) {
  struct Case {
    int row;
    int expected_kind;
    // The noise-shaped mu-law encoder trades plain SNR for noise that follows the signal.
    double min_snr_db;
  };
  // The uncompressed rows must come back almost exactly, at 60 dB, while the speech coders only
  // need to keep the tone recognisable.
  const Case cases[] = {
      {1, kDecoderPcm16b8k, 60},
      {2, kDecoderPcm16b16k, 60},
      {3, kDecoderPcm16b32k, 60},
      {4, kDecoderPcm16b8kStereo, 60},
      {5, kDecoderPcm16b16kStereo, 60},
      {6, kDecoderPcm16b32kStereo, 60},
      {7, kDecoderPcmu, 15},
      {8, kDecoderPcma, 30},
      {9, kDecoderPcmuStereo, 15},
      {10, kDecoderPcmaStereo, 30},
      {11, kDecoderIlbc, 15},
      {12, kDecoderG722, 20},
      {13, kDecoderG722Stereo, 20},
      {14, kDecoderG729, 10},
      {15, kDecoderOpus, 15},
      {16, kDecoderOpus32k, 15},
      {17, kDecoderSpeex8k, 8},
      {18, kDecoderSpeex16k, 8},
  };
  for (const Case &c : cases) {
    const CodecDescription desc = RowCodec(c.row);
    const std::string name = std::string(desc.plname) + " row " + std::to_string(c.row);
    // The second argument is -1 for a wrapper on the coding side and 0 for one on the decoding
    // side, here and in the other tests.
    auto encoder = MakeCodecWrapper(desc, -1);
    ASSERT_TRUE(encoder) << name;
    ASSERT_EQ(c.row, encoder->codec_row()) << name;
    ASSERT_EQ(0, encoder->SetupEncoder(desc)) << name;
    // A hundred blocks are one second of sound.
    const std::vector<Packet> packets = EncodeTone(*encoder, desc, 100);
    ASSERT_FALSE(packets.empty()) << name;

    auto decoder = MakeCodecWrapper(desc, 0);
    ASSERT_TRUE(decoder) << name;
    // Being ready must come from SetupDecoder, not from construction.
    EXPECT_FALSE(decoder->IsDecoderReady()) << name;
    ASSERT_TRUE(decoder->SetupDecoder(desc)) << name;
    EXPECT_TRUE(decoder->IsDecoderReady()) << name;
    ACMDecoderDef def;
    ASSERT_EQ(0, decoder->DecoderDefinition(def, desc)) << name;
    EXPECT_EQ(c.expected_kind, def.kind) << name;
    // The wrapper and the table each state the decoder kind, and the two must agree.
    EXPECT_EQ(CodecRow(c.row)->decoder_kind, def.kind) << name;
    EXPECT_EQ(desc.pltype, def.payload_type) << name;
    ASSERT_TRUE(def.decode) << name;
    ASSERT_TRUE(def.decoded_samples) << name;

    std::vector<int16_t> decoded;
    G722State *right_decoder = nullptr;
    if (c.row == 13) {
      ASSERT_EQ(0, G722_Create(&right_decoder));
      G722_Init(right_decoder);
    }
    for (const Packet &packet : packets) {
      std::vector<std::vector<uint8_t>> pieces;
      // G.729 codes 10 ms into 10 bytes, so the packet is cut into single frames and decoded one
      // by one.
      if (c.row == 14) {
        for (size_t k = 0; k < packet.bytes.size(); k += 10)
          pieces.emplace_back(packet.bytes.begin() + k, packet.bytes.begin() + k + 10);
      } else {
        pieces.push_back(packet.bytes);
      }
      for (const auto &piece : pieces) {
        std::vector<int16_t> samples(5760);
        int16_t speech = 0;
        // The stereo G.722 payload is split first, because the decode entry is given the codes of
        // one channel. The left one is enough for the check, since the tone is the same in both.
        if (c.row == 13) {
          std::vector<uint8_t> left, right;
          DeinterleaveNibbles(piece, &left, &right);
          const auto l = static_cast<int16_t>(left.size());
          const int16_t count = def.decode(def.instance, left.data(), l, samples.data(), &speech);
          ASSERT_GT(count, 0) << name;
          decoded.insert(decoded.end(), samples.begin(), samples.begin() + count);
          continue;
        }
        const auto length = static_cast<int16_t>(piece.size());
        // The announced count is compared with the decoded one, because a caller relies on it
        // before decoding.
        const int16_t expected = def.decoded_samples(def.instance, piece.data(), length);
        const int16_t count =
            def.decode(def.instance, piece.data(), length, samples.data(), &speech);
        ASSERT_EQ(expected, count) << name;
        ASSERT_GT(count, 0) << name;
        // One channel of interleaved output.
        for (int i = 0; i < count; i += desc.channels)
          decoded.push_back(samples[i]);
      }
    }
    G722_Free(right_decoder);
    const int frame = desc.pacsize;
    // The expected number is the sampling rate over the frame length, for example 8000 / 160 = 50.
    // One packet more or less is allowed for a partial frame at the end.
    EXPECT_NEAR(static_cast<double>(packets.size()), 100.0 * desc.plfreq / 100 / frame, 1) << name;
    // The first quarter is left out so that the codec's start-up does not lower the result.
    EXPECT_GT(ToneSnrDb(decoded, desc.plfreq, 440, decoded.size() / 4), c.min_snr_db) << name;
    // Packets step by one frame on the row's RTP clock (G.722 halved, opus-uwb at 48 kHz).
    const uint32_t step = c.row == 12 || c.row == 13 ? frame / 2
                          : c.row == 16              ? frame * 3 / 2
                                                     : frame;
    // A G.722 frame of 320 samples at 16 kHz advances the timestamp by 160, and an opus-uwb frame
    // of 640 samples at 32 kHz by 960.
    for (size_t i = 1; i < packets.size(); ++i)
      ASSERT_EQ(step, packets[i].timestamp - packets[i - 1].timestamp) << name << " packet " << i;
  }
}

TEST(ACMCodecWrappersTest, BufferRules) {
  const CodecDescription pcmu = RowCodec(7);
  auto codec = MakeCodecWrapper(pcmu, -1);
  ASSERT_TRUE(codec);
  const std::vector<int16_t> block = ToneBlock(8000, 1, 0);
  EXPECT_EQ(-1, codec->Add10MsBlock(0, block.data(), 80, 1)) << "no encoder set up yet";
  CodecDescription large = pcmu;
  // Six blocks now make a packet, so the buffer can be filled without one being due.
  large.pacsize = 480;
  ASSERT_EQ(0, codec->SetupEncoder(large));
  EXPECT_EQ(-1, codec->Add10MsBlock(0, block.data(), 79, 1)) << "wrong block size";
  // A refused block must leave nothing behind.
  EXPECT_EQ(0, codec->buffered_samples());
  EXPECT_EQ(0, codec->Add10MsBlock(0, block.data(), 80, 1));
  EXPECT_EQ(0, codec->Add10MsBlock(0, block.data(), 80, 1)) << "same timestamp replaces";
  // The second block with timestamp 0 overwrote the first, so there are 80 samples and not 160.
  EXPECT_EQ(80, codec->buffered_samples());
  EXPECT_EQ(1, codec->buffered_timestamps());
  for (int i = 1; i < 32; ++i)
    ASSERT_EQ(0, codec->Add10MsBlock(i * 80, block.data(), 80, 1)) << i;
  // The buffer is now full: 32 blocks of 80 samples.
  EXPECT_EQ(2560, codec->buffered_samples());
  // The negative result tells how many old samples were dropped. The new block is still stored, so
  // the number of timestamps stays at 32.
  EXPECT_EQ(-80, codec->Add10MsBlock(32 * 80, block.data(), 80, 1)) << "the 33rd block";
  EXPECT_EQ(32, codec->buffered_timestamps());
  EXPECT_EQ(80, codec->missed_samples());
  // The oldest block went: the packet starts with the second one.
  std::vector<uint8_t> payload(15360);
  int16_t length = 0;
  uint32_t timestamp = 0;
  int32_t type = 0;
  // Mu-law takes one byte per sample, so the frame of 480 samples gives 480 bytes.
  EXPECT_EQ(480, codec->EncodePacket(payload.data(), &length, &timestamp, &type));
  EXPECT_EQ(80u, timestamp);
  EXPECT_EQ(1, type);

  // Stereo: a replaced block takes both channels with it.
  const CodecDescription stereo = RowCodec(9);
  auto pair = MakeCodecWrapper(stereo, -1);
  ASSERT_EQ(0, pair->SetupEncoder(stereo));
  const std::vector<int16_t> two = ToneBlock(8000, 2, 0);
  EXPECT_EQ(0, pair->Add10MsBlock(5, two.data(), 80, 2));
  EXPECT_EQ(0, pair->Add10MsBlock(5, two.data(), 80, 2));
  // The buffer counts the values of both channels, 2 * 80.
  EXPECT_EQ(160, pair->buffered_samples());
  EXPECT_EQ(-1, pair->Add10MsBlock(6, two.data(), 80, 1)) << "channels of another encoder";
}

// EncodePacket has two ways to give nothing: 0 with cleared outputs while the frame is incomplete,
// and -1 once the encoder is gone. Row 8, A-law, is the exception and still codes its buffered
// frame after the release.
TEST(ACMCodecWrappersTest, PacketsNeedAFrameAndAnEncoder) {
  struct Case {
    int row;
    bool encodes_after_release;
  };
  const Case cases[] = {{1, false},  {7, false},  {8, true},   {11, false},
                        {12, false}, {14, false}, {15, false}, {17, false}};
  for (const Case &c : cases) {
    const CodecDescription desc = RowCodec(c.row);
    auto codec = MakeCodecWrapper(desc, -1);
    ASSERT_EQ(0, codec->SetupEncoder(desc)) << c.row;
    std::vector<uint8_t> payload(15360);
    // The outputs start at odd values so that the zeros checked below must have been written by
    // the call.
    int16_t length = -5;
    uint32_t timestamp = 7;
    int32_t type = 3;
    ASSERT_EQ(0, Add(*codec, desc, 0, 0));
    // A row whose packet is just 10 ms already has its whole frame and skips this check.
    if (desc.pacsize > desc.plfreq / 100) {
      EXPECT_EQ(0, codec->EncodePacket(payload.data(), &length, &timestamp, &type)) << c.row;
      EXPECT_EQ(0, length);
      EXPECT_EQ(0u, timestamp);
      EXPECT_EQ(0, type);
    }
    // Block 0 is in already; the rest fill exactly one frame, so a failure after the release
    // cannot be blamed on missing samples.
    for (int i = 1; i * (desc.plfreq / 100) < desc.pacsize; ++i)
      ASSERT_EQ(0, Add(*codec, desc, i * desc.plfreq / 100, i));
    codec->ReleaseEncoder();
    const int16_t result = codec->EncodePacket(payload.data(), &length, &timestamp, &type);
    if (c.encodes_after_release)
      EXPECT_GT(result, 0) << c.row;
    else
      EXPECT_EQ(-1, result) << c.row;
  }
}

TEST(ACMCodecWrappersTest, FactoryRowsAndMissingCodecs) {
  struct Case {
    const char *name;
    int rate;
    int channels;
    int row;
  };
  // Names match in either case, and rate and channels must fit too: opus is found at 16000 Hz but
  // not at 48000. A row of -1 means that no wrapper is made.
  const Case cases[] = {
      {"pcmu", 8000, 1, 7},       {"PCMU", 8000, 2, 9},    {"pcma", 8000, 2, 10},
      {"g722", 16000, 2, 13},     {"cn", 32000, 1, 21},    {"CN", 48000, 1, -1},
      {"G729", 8000, 1, 14},      {"opus", 16000, 1, 15},  {"opus", 48000, 1, -1},
      {"OPUS-UWB", 32000, 1, 16}, {"speex", 16000, 1, 18}, {"speex", 32000, 1, -1},
      {"L16", 32000, 2, 6},       {"l16", 44100, 1, -1},   {"telephone-event", 8000, 1, 22},
      {"RED", 8000, 1, 23},       {"ISAC", 16000, 1, -1},  {"ILBC", 8000, 1, 11},
      {"G7221", 16000, 1, -1},    {"gsm", 8000, 1, -1},
  };
  for (const Case &c : cases) {
    CodecDescription desc;
    std::strncpy(desc.plname, c.name, sizeof(desc.plname) - 1);
    desc.plfreq = c.rate;
    desc.channels = c.channels;
    auto codec = MakeCodecWrapper(desc, -1);
    if (c.row < 0) {
      EXPECT_FALSE(codec) << c.name << " " << c.rate;
      continue;
    }
    ASSERT_TRUE(codec) << c.name << " " << c.rate;
    EXPECT_EQ(c.row, codec->codec_row()) << c.name;
  }
  // A description of another row is refused without touching the wrapper.
  auto pcmu = MakeCodecWrapper(RowCodec(7), -1);
  // Both descriptions are mu-law, but row 9 is the stereo one, so sharing the codec name is not
  // enough.
  EXPECT_EQ(-1, pcmu->SetupEncoder(RowCodec(9)));
  EXPECT_FALSE(pcmu->SetupDecoder(RowCodec(8)));
}

// These rows differ in where they refuse: comfort noise already fails at SetupEncoder, while
// telephone events and RED set up without error, and telephone events then fail when a packet is
// due.
TEST(ACMCodecWrappersTest, ComfortNoiseEventsAndRedSendNothing) {
  auto cn = MakeCodecWrapper(RowCodec(19), -1);
  EXPECT_EQ(-1, cn->SetupEncoder(RowCodec(19)));
  ACMDecoderDef def;
  // The definition carries a pointer to the decoder, so it is refused until there is one.
  EXPECT_EQ(-1, cn->DecoderDefinition(def, RowCodec(19))) << "decoder not set up";
  ASSERT_TRUE(cn->SetupDecoder(RowCodec(19)));
  ASSERT_EQ(0, cn->DecoderDefinition(def, RowCodec(19)));
  EXPECT_EQ(kDecoderCng, def.kind);
  EXPECT_TRUE(def.instance);
  // The definition holds the instance but no decode entry, so a user has to go by the kind.
  EXPECT_FALSE(def.decode);

  for (int row : {22, 23}) {
    const CodecDescription desc = RowCodec(row);
    auto codec = MakeCodecWrapper(desc, -1);
    ASSERT_EQ(0, codec->SetupEncoder(desc)) << row;
  }
  // Telephone events: a whole frame buffered, and coding it fails.
  CodecDescription events = RowCodec(22);
  auto dtmf = MakeCodecWrapper(events, -1);
  ASSERT_EQ(0, dtmf->SetupEncoder(events));
  // Three blocks of 80 samples make the frame, so the -1 below comes from the coding and not from
  // a short buffer.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(0, Add(*dtmf, events, i * 80, i));
  std::vector<uint8_t> payload(15360, 0xEE);
  int16_t length = 0;
  uint32_t timestamp = 0;
  int32_t type = 0;
  EXPECT_EQ(-1, dtmf->EncodePacket(payload.data(), &length, &timestamp, &type));
  EXPECT_EQ(0, length);
  // The fill pattern shows that the failed call wrote no payload.
  EXPECT_EQ(0xEE, payload[0]);
  ASSERT_EQ(0, dtmf->DecoderDefinition(def, events)) << "no decoder flags needed";
  EXPECT_EQ(kDecoderTelephoneEvent, def.kind);
}

// A failing state allocation leaves its channel to the plain mu-law encoder: the channel's
// bytes are G.711's, never left uncoded.
TEST(ACMCodecWrappersTest, PcmuChannelWithoutStateUsesThePlainEncoder) {
  // Functions of a local class cannot use the test's ordinary variables, so the counter is static.
  // It is reset for each allocator.
  static int calls;
  struct Allocators {
    // The first channel gets a real state and the second gets none.
    static PcmuEncState *SecondFails() { return ++calls == 2 ? nullptr : PcmuEnc_Create(); }
    static PcmuEncState *AllFail() { return nullptr; }
  };
  for (auto allocate : {&Allocators::SecondFails, &Allocators::AllFail}) {
    calls = 0;
    const CodecDescription stereo = RowCodec(9);
    // Built directly, not through the factory, because only the constructor takes the allocator.
    ACMPCMU codec(9, allocate);
    ASSERT_EQ(0, codec.SetupEncoder(stereo));
    std::vector<int16_t> left, right;
    for (int i = 0; i < 2; ++i) {
      std::vector<int16_t> block = ToneBlock(8000, 2, i);
      for (int k = 0; k < 80; ++k) {
        // The right channel is made quieter so that swapped channels would be noticed.
        block[2 * k + 1] = static_cast<int16_t>(block[2 * k + 1] / 3);
        left.push_back(block[2 * k]);
        right.push_back(block[2 * k + 1]);
      }
      ASSERT_EQ(0, codec.Add10MsBlock(i * 80, block.data(), 80, 2));
    }
    std::vector<uint8_t> payload(15360);
    int16_t length = 0;
    uint32_t timestamp = 0;
    int32_t type = 0;
    // Two blocks are 160 samples per channel, and one byte for each of both channels makes 320.
    ASSERT_EQ(320, codec.EncodePacket(payload.data(), &length, &timestamp, &type));
    std::vector<uint8_t> plain(160);
    G711_EncodeU(right.data(), 160, plain.data());
    for (int k = 0; k < 160; ++k)
      ASSERT_EQ(plain[k], payload[2 * k + 1]) << "channel 1 byte " << k;
    G711_EncodeU(left.data(), 160, plain.data());
    // With only the second allocation failing, channel 0 is coded by its own state, whose bytes
    // may differ from the plain encoder's, so it is compared only when both fail.
    if (allocate == &Allocators::AllFail) {
      for (int k = 0; k < 160; ++k)
        ASSERT_EQ(plain[k], payload[2 * k]) << "channel 0 byte " << k;
    }
  }
}

// iLBC packet sizes choose the frame length on the coding side; the decoding side takes every
// frame by its length whatever mode its init entries set, and may state no packet size.
TEST(ACMCodecWrappersTest, IlbcPacketSizesAndFrameLengths) {
  struct Case {
    int pacsize;
    int packet_bytes; // -1: the encoder refuses the size
    bool decoder_accepts;
  };
  // 160 and 240 samples are the 20 and 30 ms frames of 38 and 50 bytes; 320 and 480 hold two of
  // them. A size of 0 states nothing, which the encoder refuses and the decoder accepts.
  const Case cases[] = {{160, 38, true},  {320, 76, true}, {240, 50, true}, {480, 100, true},
                        {400, -1, false}, {80, -1, false}, {0, -1, true}};
  for (const Case &c : cases) {
    CodecDescription desc = RowCodec(11);
    desc.pacsize = c.pacsize;
    auto encoder = MakeCodecWrapper(desc, -1);
    ASSERT_TRUE(encoder);
    if (c.packet_bytes < 0) {
      EXPECT_EQ(-1, encoder->SetupEncoder(desc)) << c.pacsize;
    } else {
      ASSERT_EQ(0, encoder->SetupEncoder(desc)) << c.pacsize;
      // 96 blocks are 7680 samples, a whole number of packets for each accepted size.
      const std::vector<Packet> packets = EncodeTone(*encoder, desc, 96);
      ASSERT_FALSE(packets.empty()) << c.pacsize;
      for (const Packet &packet : packets)
        ASSERT_EQ(static_cast<size_t>(c.packet_bytes), packet.bytes.size()) << c.pacsize;
    }
    auto decoder = MakeCodecWrapper(desc, 0);
    EXPECT_EQ(c.decoder_accepts, decoder->SetupDecoder(desc)) << c.pacsize;
    ACMDecoderDef def;
    // A refused setup must also leave the wrapper without a definition.
    EXPECT_EQ(c.decoder_accepts ? 0 : -1, decoder->DecoderDefinition(def, desc)) << c.pacsize;
  }

  // Coded 20 and 30 ms frames through a decoder set to 20 ms, then re-initialised to 30 ms.
  std::vector<uint8_t> frames[2];
  for (int k = 0; k < 2; ++k) {
    CodecDescription desc = RowCodec(11);
    desc.pacsize = k == 0 ? 160 : 240;
    auto encoder = MakeCodecWrapper(desc, -1);
    ASSERT_EQ(0, encoder->SetupEncoder(desc));
    // Six blocks are 480 samples, enough for three 20 ms packets or two of 30 ms; the first one is
    // kept.
    frames[k] = EncodeTone(*encoder, desc, 6).at(0).bytes;
  }
  auto decoder = MakeCodecWrapper(RowCodec(11), 0);
  ASSERT_TRUE(decoder->SetupDecoder(RowCodec(11)));
  ACMDecoderDef def;
  ASSERT_EQ(0, decoder->DecoderDefinition(def, RowCodec(11)));
  EXPECT_EQ(kDecoderIlbc, def.kind);
  EXPECT_EQ(8000, def.sampling_rate_hz);
  std::vector<int16_t> samples(kMaxDecodedSamples);
  int16_t speech = 0;
  for (bool after_init : {false, true}) {
    if (after_init) {
      ASSERT_EQ(0, def.init(def.instance));
    }
    // The order 30, 20, 30 ms makes the decoder change its frame length in both directions, once
    // before and once after the init entry has run.
    for (const auto &[frame, expected] :
         {std::make_pair(&frames[1], 240), std::make_pair(&frames[0], 160),
          std::make_pair(&frames[1], 240)}) {
      const auto length = static_cast<int16_t>(frame->size());
      EXPECT_EQ(expected, def.decoded_samples(def.instance, frame->data(), length));
      EXPECT_EQ(expected, def.decode(def.instance, frame->data(), length, samples.data(), &speech))
          << frame->size() << " bytes, after init " << after_init;
    }
  }
  // The loss entry leaves the concealment to the decoding side.
  EXPECT_EQ(0, def.conceal(def.instance, samples.data(), 1));
}

// Each pair of codes becomes two bytes, high nibbles first and left before right: 0xAB and 0xCD
// give 0xAC, then 0xBD. DeinterleaveNibbles undoes this.
TEST(ACMCodecWrappersTest, G722StereoInterleavesNibbles) {
  const uint8_t left[] = {0xAB};
  const uint8_t right[] = {0xCD};
  uint8_t out[2] = {};
  ACMG722::InterleaveNibbles(left, right, 1, out);
  EXPECT_EQ(0xAC, out[0]);
  EXPECT_EQ(0xBD, out[1]);
}

TEST(ACMCodecWrappersTest, OpusRatesAndUltraWidebandPacketSizes) {
  auto opus = MakeCodecWrapper(RowCodec(15), -1);
  ASSERT_EQ(0, opus->SetupEncoder(RowCodec(15)));
  // Rates just outside 6000 to 510000 bit/s are refused, and an accepted rate shows in the
  // description while the packet size stays at 320.
  EXPECT_EQ(-1, opus->SetRate(5999));
  EXPECT_EQ(-1, opus->SetRate(510001));
  EXPECT_EQ(0, opus->SetRate(24000));
  EXPECT_EQ(24000, opus->encoder_description().rate);
  EXPECT_EQ(320, opus->encoder_description().pacsize);

  auto uwb = MakeCodecWrapper(RowCodec(16), -1);
  ASSERT_EQ(0, uwb->SetupEncoder(RowCodec(16)));
  struct Case {
    int rate;
    int pacsize;
  };
  // The packet grows as the rate falls: at 32000 Hz, 1920 samples are 60 ms, 1280 are 40 ms and
  // 640 are 20 ms. 10000 and 10001 lie on either side of a limit, and the order goes up and down
  // so that the size must follow the new rate and not the last size.
  for (const Case &c : {Case{8000, 1280}, Case{7000, 1920}, Case{10001, 640}, Case{10000, 1280}}) {
    EXPECT_EQ(0, uwb->SetRate(c.rate)) << c.rate;
    EXPECT_EQ(c.pacsize, uwb->encoder_description().pacsize) << c.rate;
  }
  // Other wrappers take only their row's rate.
  auto pcmu = MakeCodecWrapper(RowCodec(7), -1);
  EXPECT_EQ(0, pcmu->SetRate(64000));
  EXPECT_EQ(-1, pcmu->SetRate(32000));
}

// A clock that moves on by a fixed step at every reading: each encode seems to take that long.
class SteppingClock : public talk_base::ScopedFakeClock {
public:
  // The time is taken before the clock moves on, so two readings around an encode differ by
  // exactly one step. The base method is const, hence the cast.
  int64_t TimeNanos() const override {
    const int64_t now = ScopedFakeClock::TimeNanos();
    const_cast<SteppingClock *>(this)->AdvanceTimeMillis(step_ms);
    return now;
  }
  int64_t step_ms = 0;
};

// Walks the complexity through each case in turn: down while encoding is slow, held for 10 s after
// a change, up by one step of 2, still between the two limits, and up again. The phases build on
// each other, so their order matters.
TEST(ACMCodecWrappersTest, OpusComplexityFollowsTheEncodeTime) {
  // The clock is declared before the wrapper, so that the wrapper's readings come from it from the
  // start.
  SteppingClock clock;
  const CodecDescription desc = RowCodec(15);
  ACMOpus opus(15);
  ASSERT_EQ(0, opus.SetupEncoder(desc));
  uint32_t timestamp = 0;
  int block = 0;
  // Encodes `packets` 20 ms packets.
  auto encode = [&](int packets) {
    for (int p = 0; p < packets; ++p) {
      // Block number and timestamp live outside the lambda, so the tone and its timestamps run on
      // from one call to the next. Two blocks of 160 samples make the 20 ms packet.
      for (int k = 0; k < 2; ++k, ++block, timestamp += 160)
        ASSERT_EQ(0, Add(opus, desc, timestamp, block));
      std::vector<uint8_t> payload(15360);
      int16_t length = 0;
      uint32_t ts = 0;
      int32_t type = 0;
      ASSERT_GT(opus.EncodePacket(payload.data(), &length, &ts, &type), 0);
    }
  };
  // 10 ms to code 20 ms: well above a sixth, so each rise of the smoothed time past it steps down.
  clock.step_ms = 10;
  // A sixth of 20 ms is about 3.3 ms, so 10 ms is far over it, and 120 packets leave room for at
  // least two steps down.
  encode(120);
  EXPECT_LE(opus.complexity(), ACMOpus::kMaxComplexity - 4);
  const int lowered = opus.complexity();
  // Fast again (0 ms), but the complexity climbs only after 10 s have passed since its change.
  clock.step_ms = 0;
  // With a step of 0 the clock stands still while encoding, so the waiting time cannot run out
  // here.
  encode(10);
  EXPECT_EQ(lowered, opus.complexity());
  clock.AdvanceTimeMillis(10001);
  encode(1);
  // One step is 2, and a single packet after the wait is enough to take it.
  EXPECT_EQ(lowered + 2, opus.complexity());
  encode(1);
  EXPECT_EQ(lowered + 2, opus.complexity()) << "at most one step per 10 s";
  // 2 ms for 20 ms lies between a twelfth and a sixth: once the smoothed time has settled
  // there, no step either way, however long.
  clock.step_ms = 2;
  // The limits for 20 ms are about 1.7 and 3.3 ms. The first 300 packets let the smoothed time
  // rise from near 0 to 2 ms before the long wait, since a low value left over would allow a step
  // up.
  encode(300);
  clock.AdvanceTimeMillis(20000);
  encode(100);
  EXPECT_EQ(lowered + 2, opus.complexity());
  // 1 ms is below a twelfth, and more than 10 s passed since the last change: one step up.
  clock.step_ms = 1;
  // At 1 ms per reading the 100 packets take far less than 10 s, so a second step cannot follow
  // the first.
  encode(100);
  EXPECT_EQ(lowered + 4, opus.complexity());
}

} // namespace
} // namespace webrtc
