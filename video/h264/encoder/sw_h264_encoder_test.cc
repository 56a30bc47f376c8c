// The encoder's interface: the size query's codes and sizes, the frame driver's results and
// what a refused call leaves, the bit writer and NAL framing, and the headers as our own
// decoder's parsers read them.
#include "video/h264/encoder/sw_h264_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/h264/decoder/test_streams.h"
#include "video/h264/encoder/encoder_test_support.h"
#include "video/h264/encoder/sw_h264_bit_writer.h"
#include "video/h264/encoder/sw_h264_headers.h"

namespace {

// Leaves copy_input 0, so sizes that are not multiples of 16 need it set by the test. A
// thread_count of 0 codes on the calling thread, as 1 does.
SwH264EncoderConfig Config(int width, int height) {
  SwH264EncoderConfig c = {};
  c.width = width;
  c.height = height;
  c.layer_count = 1;
  return c;
}

// Both QP limits stay 0, which the encoder turns into 10 to 51.
SwH264FrameParams Params(int frame_type) {
  SwH264FrameParams p = {};
  p.speed = 5;
  p.frame_type = frame_type;
  p.target_bytes = 1500;
  return p;
}

// Stands in where a non-null run_jobs is needed. The size query only checks that it is present and
// never calls it.
void RunNothing(void *, SwH264JobFunction, void **, int32_t) {}

TEST(SwH264EncoderQuerySizes, CodesInCheckOrder) {
  struct Row {
    const char *name;
    SwH264EncoderConfig config;
    int32_t expected;
  };
  std::vector<Row> rows;
  // Takes the configuration by value, so each row changes its own copy and the base stays valid
  // for the next.
  auto with = [](SwH264EncoderConfig c, auto change) {
    change(c);
    return c;
  };
  const SwH264EncoderConfig base = Config(176, 144);
  rows.push_back({"valid", base, 0});
  rows.push_back({"negative key interval", with(base, [](auto &c) { c.key_interval = -1; }), 2});
  rows.push_back({"negative buffer", with(base, [](auto &c) { c.buffer_bytes = -1; }), 2});
  rows.push_back({"zero width", with(base, [](auto &c) { c.width = 0; }), 2});
  rows.push_back({"filler 2", with(base, [](auto &c) { c.filler = 2; }), 2});
  rows.push_back({"copy_input 2", with(base, [](auto &c) { c.copy_input = 2; }), 2});
  rows.push_back({"nine long-term slots", with(base, [](auto &c) { c.long_term_slots = 9; }), 2});
  // Pool and run_jobs are both set, so the count is the only thing that can be refused. The pool
  // address is just compared with null, so any non-null pointer will do.
  rows.push_back({"five threads",
                  with(base,
                       [](auto &c) {
                         c.thread_count = 5;
                         c.pool = &c;
                         c.run_jobs = RunNothing;
                       }),
                  2});
  // This row and the next each leave out one of the two things that slices need, so both halves of
  // the condition are tested.
  rows.push_back({"threads without pool",
                  with(base,
                       [](auto &c) {
                         c.thread_count = 2;
                         c.run_jobs = RunNothing;
                       }),
                  2});
  rows.push_back({"threads without run_jobs",
                  with(base,
                       [](auto &c) {
                         c.thread_count = 4;
                         c.pool = &c;
                       }),
                  2});
  // The input copy lifts the multiple-of-16 rule but not the even-size rule: the height of 481 is
  // still refused.
  rows.push_back({"odd before multiple",
                  with(base,
                       [](auto &c) {
                         c.width = 642;
                         c.height = 481;
                         c.copy_input = 1;
                       }),
                  5});
  // 640 is 40 macroblocks, but 360 is 22 and a half, so the height alone brings the refusal.
  rows.push_back({"640x360 without copy",
                  with(base,
                       [](auto &c) {
                         c.width = 640;
                         c.height = 360;
                       }),
                  4});
  rows.push_back({"640x360 with copy",
                  with(base,
                       [](auto &c) {
                         c.width = 640;
                         c.height = 360;
                         c.copy_input = 1;
                       }),
                  0});
  // Breaks two rules at once, an odd width and a filler of 3. The range checks run first, so the
  // answer is 2 and not 5.
  rows.push_back({"out of range before odd",
                  with(base,
                       [](auto &c) {
                         c.width = 641;
                         c.filler = 3;
                       }),
                  2});
  for (const Row &row : rows) {
    // The 7s are marks: a refused configuration must leave both sizes unwritten.
    size_t persistent = 7, scratch = 7;
    EXPECT_EQ(row.expected, SwH264EncoderQuerySizes(&row.config, &persistent, &scratch))
        << row.name;
    if (row.expected != 0) {
      EXPECT_TRUE(persistent == 7 && scratch == 7) << row.name << ": sizes written on failure";
    }
  }
  size_t size = 0;
  // Each pointer is null in turn. The null check comes before the first read of the configuration,
  // so this cannot crash.
  EXPECT_EQ(1, SwH264EncoderQuerySizes(nullptr, &size, &size));
  EXPECT_EQ(1, SwH264EncoderQuerySizes(&base, nullptr, &size));
  EXPECT_EQ(1, SwH264EncoderQuerySizes(&base, &size, nullptr));
}

TEST(SwH264EncoderQuerySizes, ExactSizes) {
  // QCIF: 11 x 9 macroblocks, 384 x 13 x 11 = 54912 bytes per picture.
  SwH264EncoderConfig c = Config(176, 144);
  size_t persistent = 0, scratch = 0;
  ASSERT_EQ(0, SwH264EncoderQuerySizes(&c, &persistent, &scratch));
  const size_t picture = 54912;
  // With no copy, denoising or long-term slots there is a single picture. Here s is 54928 + 1248 =
  // 56176 and e is 92944 + 1248 = 94192, together 150368 bytes.
  const size_t s = ((picture + 30) & ~size_t{15}) + 1248;
  const size_t e = ((((picture + 31) & ~size_t{15}) + 384 * 99 + 14) & ~size_t{15}) + 1248;
  EXPECT_EQ(s + e, persistent);
  // Follows the scratch area step by step, rounding down to 16 after each. It ends at 62607 bytes
  // for 99 macroblocks in 11 columns, and 5 areas for each of 1 + 1 layers make 626070.
  size_t a = (594 * 99 + 3007) & ~size_t{15};
  a = (a + 8 * 11 + 23) & ~size_t{15};
  a = (a + 16 * 11 + 47) & ~size_t{15};
  a = (a + 4 * 11 + 19) & ~size_t{15};
  for (int i = 0; i < 3; ++i)
    a = (a + 11 + 15) & ~size_t{15};
  EXPECT_EQ(5 * (a + 32 * 11 + 47) * 2, scratch);
  c.long_term_slots = 2;
  c.copy_input = 1;
  ASSERT_EQ(0, SwH264EncoderQuerySizes(&c, &persistent, &scratch));
  // Four pictures: slot 0, the input copy and two long-term slots.
  const size_t s4 = ((4 * picture + 30) & ~size_t{15}) + 1248;
  const size_t e4 = ((((4 * picture + 31) & ~size_t{15}) + 384 * 99 + 14) & ~size_t{15}) + 1248;
  EXPECT_EQ(s4 + e4, persistent);
}

TEST(SwH264EncodeFrame, Results) {
  const std::vector<uint8_t> video = MakeSourceVideo(176, 144, 6);
  SwH264EncoderConfig config = Config(176, 144);
  config.long_term_slots = 1;
  TestEncoder encoder(config);
  ASSERT_TRUE(encoder.ok());
  // Nothing before an IDR picture.
  EXPECT_EQ(3, encoder.Encode(video, 0, Params(2)));
  // Type 5 is intra but not IDR, so it needs the parameter sets of an earlier IDR picture just as
  // type 2 does.
  EXPECT_EQ(3, encoder.Encode(video, 0, Params(5)));
  EXPECT_TRUE(encoder.stream().empty());
  // Automatic typing starts with an IDR picture: SPS, PPS, IDR slice.
  ASSERT_EQ(0, encoder.Encode(video, 0, Params(0)));
  std::vector<std::vector<uint8_t>> units = SplitNalUnits(encoder.last_output());
  ASSERT_EQ(3u, units.size());
  // Index 4 is the header byte behind the four-byte start code. 0x67 is reference importance 3
  // with type 7, a sequence parameter set, and 0x68 is type 8, a picture parameter set.
  EXPECT_EQ(0x67, units[0][4]);
  EXPECT_EQ(0x68, units[1][4]);
  EXPECT_EQ(5, units[2][4] & 31);
  // A slot beyond the configuration is refused and changes nothing.
  SwH264FrameParams bad = Params(99);
  // One long-term slot is configured, so 2 is out of range first as reference and then as storage.
  // The last variant uses -2, since -1 is a valid way to say that the picture is not kept.
  bad.ref_slot = 2;
  bad.store_slot = 0;
  EXPECT_EQ(3, encoder.Encode(video, 1, bad));
  bad.ref_slot = 1;
  bad.store_slot = 2;
  EXPECT_EQ(3, encoder.Encode(video, 1, bad));
  bad.store_slot = -2;
  EXPECT_EQ(3, encoder.Encode(video, 1, bad));
  EXPECT_TRUE(encoder.stream().size() > 0);
  // The IDR picture went to long-term slot 1, which stays the last-stored slot.
  ASSERT_EQ(0, encoder.Encode(video, 1, Params(2)));
  units = SplitNalUnits(encoder.last_output());
  ASSERT_EQ(1u, units.size());
  // Reference importance 3 with type 1, a slice of a picture that is not IDR.
  EXPECT_EQ(0x61, units[0][4]);
  // Type 5: an intra picture with nal_unit_type 1 and no parameter sets.
  ASSERT_EQ(0, encoder.Encode(video, 2, Params(5)));
  units = SplitNalUnits(encoder.last_output());
  ASSERT_EQ(1u, units.size());
  // The same header byte as for the predicted picture above, so the unit count is what shows that
  // no parameter sets were sent.
  EXPECT_EQ(0x61, units[0][4]);
  // Null parameters keep the previous ones (type 5 again).
  ASSERT_EQ(0, encoder.EncodeWithoutParams(video, 3));
  // Type 99 with a negative reference is an IDR picture with parameter sets.
  SwH264FrameParams idr = Params(99);
  idr.ref_slot = -1;
  // The encoder ignores this 0 and stores the IDR picture in slot 1, because the configuration has
  // a long-term slot.
  idr.store_slot = 0;
  ASSERT_EQ(0, encoder.Encode(video, 4, idr));
  EXPECT_EQ(3u, SplitNalUnits(encoder.last_output()).size());
  ASSERT_EQ(0, encoder.Encode(video, 5, Params(1)));
  // Reference importance 0, as a type 1 picture is not kept for prediction.
  EXPECT_EQ(0x01, SplitNalUnits(encoder.last_output())[0][4]);
  // Decodes everything from the first IDR picture on. The refused calls in between must not have
  // disturbed the encoder, or the later pictures would differ.
  EXPECT_TRUE(DecodeWithOurs(encoder.stream()).frames == encoder.reconstruction());
}

TEST(SwH264EncodeFrame, EmptyLongTermSlotIsRefused) {
  const std::vector<uint8_t> video = MakeSourceVideo(64, 48, 4);
  SwH264EncoderConfig config = Config(64, 48);
  config.long_term_slots = 2;
  TestEncoder encoder(config);
  auto slots = [](int ref, int store) {
    SwH264FrameParams p = Params(99);
    p.ref_slot = ref;
    p.store_slot = store;
    return p;
  };
  ASSERT_EQ(0, encoder.Encode(video, 0, slots(-1, 0))); // IDR into slot 1
  // Slot 2 is within the configured two, so the range check lets it through and the refusal comes
  // from the slot being empty.
  EXPECT_EQ(3, encoder.Encode(video, 1, slots(2, 0))) << "slot 2 holds nothing yet";
  // Codes picture 1 again, since the refused attempt added nothing to the stream. Slot 1 is filled
  // because the IDR picture went there.
  ASSERT_EQ(0, encoder.Encode(video, 1, slots(1, 2)));
  ASSERT_EQ(0, encoder.Encode(video, 2, slots(2, 0)));
  // A new IDR picture empties the long-term slots again.
  ASSERT_EQ(0, encoder.Encode(video, 3, slots(-1, 0)));
  // Slot 2 was filled by picture 1, so only the emptying by the new IDR picture can explain this
  // refusal.
  EXPECT_EQ(3, encoder.Encode(video, 3, slots(2, -1)));
  EXPECT_TRUE(DecodeWithOurs(encoder.stream()).frames == encoder.reconstruction());
}

// A layer record whose output area is `capacity` bytes of `area`.
SwH264Layer OutputLayer(std::vector<uint8_t> &area, int32_t capacity) {
  SwH264Layer layer = {};
  // The 0xEE bytes reveal writes past the capacity. The 64 extra bytes leave room for the
  // alignment below, at most 15, and for such a write to land in. The layer points into area, so
  // area must outlive it.
  area.assign(static_cast<size_t>(capacity) + 64, 0xEE);
  // Moves up to the next multiple of 16: a remainder of 5 adds 11. The outer modulo turns 16 into
  // 0 for an address that is already aligned.
  layer.output = area.data() + ((16 - reinterpret_cast<uintptr_t>(area.data()) % 16) % 16);
  layer.output_capacity = capacity;
  return layer;
}

TEST(SwH264NalFraming, EmulationPreventionAndBounds) {
  struct Row {
    std::vector<uint8_t> rbsp;
    std::vector<uint8_t> escaped; // header byte onwards, trailing bits included
  };
  // Two zero bytes followed by a byte of 3 or less get a 0x03 between them, while 4 passes
  // unchanged. In the second row the inserted byte restarts the count, and the last two zeros are
  // followed by 0x80, which needs no escape. That 0x80 is the stop bit and its padding.
  const std::vector<Row> rows = {
      {{0x00, 0x00, 0x01}, {0x0C, 0x00, 0x00, 0x03, 0x01, 0x80}},
      {{0x00, 0x00, 0x00, 0x00}, {0x0C, 0x00, 0x00, 0x03, 0x00, 0x00, 0x80}},
      {{0x00, 0x00, 0x04}, {0x0C, 0x00, 0x00, 0x04, 0x80}},
  };
  for (const Row &row : rows) {
    std::vector<uint8_t> area;
    SwH264Layer layer = OutputLayer(area, 256);
    // A unit is started, filled through the layer's bit writer and then finished. Escaping and the
    // trailing bits show only in the finished output.
    SwH264NalStart(&layer, 0x0C);
    for (uint8_t byte : row.rbsp)
      layer.writer.PutBits(8, byte);
    SwH264NalFinish(&layer);
    std::vector<uint8_t> expected = {0, 0, 0, 1};
    expected.insert(expected.end(), row.escaped.begin(), row.escaped.end());
    EXPECT_EQ(expected, std::vector<uint8_t>(layer.output, layer.output + layer.output_length));
  }
  // A unit that does not fit marks the output and adds nothing; filler is cut to the room.
  std::vector<uint8_t> area;
  SwH264Layer layer = OutputLayer(area, 24);
  SwH264NalStart(&layer, 0x0C);
  for (int i = 0; i < 40; ++i)
    layer.writer.PutBits(8, 0xFF);
  SwH264NalFinish(&layer);
  EXPECT_EQ(1, layer.output_overflow);
  // The first byte behind the capacity, with the aligned start converted back to an index into
  // area.
  EXPECT_EQ(0xEE, area[static_cast<size_t>(layer.output - area.data()) + 24]);
  // Refills area, so the previous layer's output must not be read after this.
  SwH264Layer filler = OutputLayer(area, 24);
  const int32_t written = SwH264WriteFiller(&filler, 100);
  EXPECT_EQ(0, filler.output_overflow);
  EXPECT_GT(written, 0);
  // Start code, header byte, filler and one trailing byte. With a capacity of 24 at most 18 filler
  // bytes fit, though 100 were asked for.
  EXPECT_EQ(4 + 1 + written + 1, filler.output_length);
  EXPECT_LE(filler.output_length, 24);
}

std::vector<uint8_t> Written(void (*write)(SwH264BitWriter &)) {
  alignas(4) uint8_t buffer[64] = {};
  SwH264BitWriter writer;
  writer.Init(buffer, buffer + sizeof(buffer));
  write(writer);
  // Pads to a whole byte and gives the length in bits, so the division is exact. The flush has to
  // come before the buffer is read, as the writer may still hold the last bits.
  const int32_t bits = writer.AlignByte();
  writer.Flush();
  return std::vector<uint8_t>(buffer, buffer + bits / 8);
}

TEST(SwH264BitWriter, ExpGolombCodes) {
  // Value 0 is the single bit 1, and 1 is 010; padded with zeros they read 0x80 and 0x40. Signed
  // values are mapped first: 1 becomes 1 and -1 becomes 2, whose code 011 reads 0x60.
  EXPECT_EQ(std::vector<uint8_t>{0x80}, Written([](SwH264BitWriter &w) { w.PutUe(0); }));
  EXPECT_EQ(std::vector<uint8_t>{0x40}, Written([](SwH264BitWriter &w) { w.PutUe(1); }));
  EXPECT_EQ(std::vector<uint8_t>{0x60}, Written([](SwH264BitWriter &w) { w.PutSe(-1); }));
  EXPECT_EQ(std::vector<uint8_t>{0x40}, Written([](SwH264BitWriter &w) { w.PutSe(1); }));
  // 65534 takes 31 bits; the words cross correctly.
  EXPECT_EQ((std::vector<uint8_t>{0x00, 0x01, 0xFF, 0xFF, 0x40}), Written([](SwH264BitWriter &w) {
              // The code is 15 zeros and then 65535 as 16 ones, 31 bits in all. The three bits 101
              // that follow begin in the last bit of the first 32 and end in the next word, hence
              // the final 0x40.
              w.PutUe(65534);
              w.PutBits(3, 5);
            }));
  EXPECT_EQ(31, SwH264UeBits(65534));
  EXPECT_EQ(3, SwH264SeBits(-1));
}

} // namespace
