#include "base/wav_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/memory_stream.h"

namespace talk_base {
namespace {

std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

std::string Chunk(const std::string &id, const std::string &body) {
  std::string out = id + Le(static_cast<uint32_t>(body.size()), 4) + body;
  if (body.size() % 2)
    out.push_back('\0');
  return out;
}

std::string Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                   const std::string &extra = "") {
  return Chunk("fmt ", Le(tag, 2) + Le(channels, 2) + Le(rate, 4) +
                           Le(rate * channels * bits / 8, 4) + Le(channels * bits / 8, 2) +
                           Le(bits, 2) + extra);
}

std::string Riff(const std::string &chunks) {
  return "RIFF" + Le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

TEST(WavHeaderTest, ReadsTheFormatAndFindsTheSamples) {
  const std::string pcm = Format(1, 2, 48000, 16);
  const std::string samples = Chunk("data", "abcd");
  struct Case {
    const char *name;
    std::string file;
    bool read;
    uint16_t tag;
    size_t data_begin;
    uint32_t data_size;
    bool pcm16;
  };
  const Case cases[] = {
      {"canonical", Riff(pcm + samples), true, 1, 44, 4, true},
      {"list chunk of odd size between", Riff(pcm + Chunk("LIST", "abc") + samples), true, 1, 56, 4,
       true},
      {"chunk before the format", Riff(Chunk("JUNK", "xy") + pcm + samples), true, 1, 54, 4, true},
      {"longer format", Riff(Format(0xFFFE, 1, 8000, 16, std::string(24, 'e')) + samples), true,
       0xFFFE, 68, 4, true},
      {"data size past the end", Riff(pcm + "data" + Le(1000, 4) + "ab"), true, 1, 44, 1000, true},
      {"float samples", Riff(Format(3, 1, 8000, 32) + samples), true, 3, 44, 4, false},
      {"three channels", Riff(Format(1, 3, 8000, 16) + samples), true, 1, 44, 4, false},
      {"rate zero", Riff(Format(1, 1, 0, 16) + samples), true, 1, 44, 4, false},
      {"empty", "", false, 0, 0, 0, false},
      {"not wave", Riff(pcm + samples).replace(8, 4, "AVI "), false, 0, 0, 0, false},
      {"data before format", Riff(samples + pcm), false, 0, 0, 0, false},
      {"format of 12 bytes", Riff(Chunk("fmt ", std::string(12, '\1')) + samples), false, 0, 0, 0,
       false},
      {"no data", Riff(pcm), false, 0, 0, 0, false},
      {"data after 20 chunks",
       Riff(pcm +
            [] {
              std::string padding;
              for (int i = 0; i < 19; ++i)
                padding += Chunk("JUNK", "");
              return padding;
            }() +
            samples),
       false, 0, 0, 0, false},
      {"chunk past the end", Riff(pcm + "LIST" + Le(0x7FFFFFF0, 4)), false, 0, 0, 0, false},
  };
  for (const Case &c : cases) {
    MemoryStream stream(c.file.data(), c.file.size());
    WavHeader header;
    ASSERT_EQ(c.read, ReadWavHeader(&stream, &header)) << c.name;
    if (!c.read)
      continue;
    EXPECT_EQ(c.tag, header.format_tag) << c.name;
    EXPECT_EQ(c.data_begin, header.data_begin) << c.name;
    EXPECT_EQ(c.data_size, header.data_size) << c.name;
    EXPECT_EQ(c.pcm16, header.IsPcm16MonoOrStereo()) << c.name;
    size_t position = 0;
    ASSERT_TRUE(stream.Tell(&position)) << c.name;
    EXPECT_EQ(c.data_begin, position) << c.name;
  }
}

} // namespace
} // namespace talk_base
