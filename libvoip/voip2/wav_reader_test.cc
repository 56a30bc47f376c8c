/*
 * Checks the WAV reader, and the MP3 decoder beside it, on sounds generated in the test itself.
 * The WAV cases assemble a file from chunks in memory, write it to a temporary folder, open it
 * through the file factory and read it in playout-sized blocks. Resampled output is judged by
 * length, dominant frequency and RMS with tolerances, since exact samples are only expected when a
 * block is read at its own rate. The MP3 cases need an external encoder for their input and skip
 * the tone test without it.
 */
#include "libvoip/voip2/wav_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/processing/resampler.h"
#include "libvoip/voip2/mp3_decoder.h"
#include "libvoip/voip2/test_sounds.h"
#include "testing/temp_folder.h"

namespace voip2 {
namespace {

class WavReaderTest : public ::testing::Test {
protected:
  // Null when the reader refuses the contents, which the bad-file cases rely on. Each call
  // overwrites the same file.
  std::unique_ptr<WavReader> Open(const std::string &contents) {
    EXPECT_TRUE(folder_.WriteFile("sound.wav", contents));
    return WavReader::CreateFromFile(0, folder_.path() + "sound.wav", webrtc::Resampler::Create());
  }

  // Reads 10 ms blocks at `rate` until the reader reports the end.
  static std::vector<int16_t> ReadAll(WavReader *reader, int rate, size_t max_blocks = 1000) {
    std::vector<int16_t> all;
    // Whole blocks are collected, including the one that raised the end, so the result can exceed
    // the sound by a partly or wholly silent block. At 16000 Hz a block is 160 samples, and the
    // default limit of 1000 blocks is 10 seconds.
    const size_t block = rate / 100;
    std::vector<int16_t> samples(block);
    bool end = false;
    for (size_t i = 0; i < max_blocks && !end; ++i) {
      EXPECT_TRUE(reader->Read(samples.data(), block, rate, &end));
      all.insert(all.end(), samples.begin(), samples.end());
    }
    EXPECT_TRUE(end);
    return all;
  }

  talk_base::TempFolder folder_;
};

TEST_F(WavReaderTest, StereoFileReadAtAnotherRateKeepsLengthAndPitch) {
  // One second of 1 kHz at 44000 Hz stereo, played out at 16000 Hz.
  auto reader = Open(ToneWav(1000, 44000, 2, 44000));
  ASSERT_TRUE(reader);
  EXPECT_EQ(44000, reader->sample_rate());
  EXPECT_EQ(2, reader->channels());
  const std::vector<int16_t> out = ReadAll(reader.get(), 16000);
  EXPECT_NEAR(16000.0, static_cast<double>(out.size()), 16000 * 0.05);
  // Cuts off both ends, so that the resampler's start and the closing silence do not disturb the
  // frequency and RMS.
  const std::vector<int16_t> middle(out.begin() + 2000, out.begin() + 14000);
  EXPECT_EQ(1000, DominantFrequency(middle, 16000));
  // Each frame is the sum of its two channels: twice the amplitude of one.
  EXPECT_NEAR(2 * 8000 / std::sqrt(2.0), Rms(middle), 800);
}

// 44100 Hz against a 48000 Hz playout reduces to 147:160, which the resampler has no
// conversion for: the read fails rather than playing at a wrong pitch.
TEST_F(WavReaderTest, RateWithoutAConversionFailsTheRead) {
  auto reader = Open(ToneWav(1000, 44100, 1, 4410));
  ASSERT_TRUE(reader);
  std::vector<int16_t> out(480);
  bool end = false;
  EXPECT_FALSE(reader->Read(out.data(), out.size(), 48000, &end));
  // The refused rate fails at the resampler's Reset, before a byte is taken from the stream. The
  // next read therefore sets up 44100 Hz afresh and starts at the first sample; 441 samples are 10
  // ms.
  EXPECT_TRUE(reader->Read(out.data(), 441, 44100, &end)) << "its own rate still plays";
}

TEST_F(WavReaderTest, StereoSumIsClipped) {
  const std::vector<int16_t> loud(2 * 4800, 30000);
  const std::string wav = Riff(Chunk("fmt ", FmtBody(1, 2, 48000, 16), 16) +
                               Chunk("data", SampleBytes(loud), loud.size() * 2));
  auto reader = Open(wav);
  ASSERT_TRUE(reader);
  std::vector<int16_t> out(480);
  bool end = false;
  ASSERT_TRUE(reader->Read(out.data(), out.size(), 48000, &end));
  ASSERT_TRUE(reader->Read(out.data(), out.size(), 48000, &end));
  // Each sum is 60000. Cast to 16 bits without clipping it would become -5536, so a value near the
  // positive limit proves the clamp. This is sample 680 of 4800, far from either end.
  EXPECT_GE(out[200], 32000);
}

TEST_F(WavReaderTest, ShortDataChunkStopsAtItsEndWithSilence) {
  // The data chunk names 0.1 s although 0.5 s follow; a LIST chunk sits before it.
  const std::string samples = SampleBytes(Tone(440, 8000, 1, 4000));
  // The size of 1600 bytes covers 800 of the 4000 samples. The LIST body has 7 bytes, and the
  // single zero after it is the pad byte that RIFF puts behind a chunk of odd length.
  const std::string wav =
      Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16), 16) + Chunk("LIST", "INFOabc", 7) +
           std::string(1, '\0') + Chunk("data", samples, 1600));
  auto reader = Open(wav);
  ASSERT_TRUE(reader);
  const std::vector<int16_t> out = ReadAll(reader.get(), 8000);
  EXPECT_GE(out.size(), 800u);
  // Reading on through the bytes behind the chunk would give about 4000 samples.
  EXPECT_LE(out.size(), 1200u);
  // Past the end only silence follows.
  std::vector<int16_t> after(240);
  // Read only ever sets the flag, so it starts as false again to show that a read past the end
  // reports the end anew.
  bool end = false;
  ASSERT_TRUE(reader->Read(after.data(), after.size(), 8000, &end));
  EXPECT_TRUE(end);
  // The first 80 samples are left out, as the resampler may still be giving out the tail of the
  // tone there.
  EXPECT_LT(Rms(std::vector<int16_t>(after.begin() + 80, after.end())), 50);
}

TEST_F(WavReaderTest, DataChunkLongerThanFileEndsAtTheFileEnd) {
  // The chunk claims almost 2 GB but holds 800 samples, so the end has to come from the stream
  // running out and not from the position reaching the stated size.
  const std::string wav = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16), 16) +
                               Chunk("data", SampleBytes(Tone(440, 8000, 1, 800)), 0x7FFFFFF0));
  auto reader = Open(wav);
  ASSERT_TRUE(reader);
  const std::vector<int16_t> out = ReadAll(reader.get(), 8000);
  EXPECT_LE(out.size(), 1600u);
}

TEST_F(WavReaderTest, RewindRestartsTheSound) {
  auto reader = Open(ToneWav(500, 16000, 1, 1600));
  ASSERT_TRUE(reader);
  const std::vector<int16_t> first = ReadAll(reader.get(), 16000);
  // Without this the second pass would begin past the data and end after a single silent block.
  reader->Rewind();
  const std::vector<int16_t> second = ReadAll(reader.get(), 16000);
  // The lengths may differ by two blocks of 160 samples.
  EXPECT_NEAR(static_cast<double>(first.size()), static_cast<double>(second.size()), 320);
  EXPECT_EQ(500, DominantFrequency(second, 16000));
  EXPECT_NEAR(Rms(first), Rms(second), Rms(first) * 0.1);
}

TEST_F(WavReaderTest, BadFilesGiveNoReader) {
  const std::string fmt = Chunk("fmt ", FmtBody(1, 1, 8000, 16), 16);
  const std::string data = Chunk("data", std::string(320, '\0'), 320);
  // Each entry departs from a valid file in one respect. The cut at 30 bytes falls inside the fmt
  // body, which spans bytes 20 to 35, and format tag 3 is floating point.
  struct Case {
    const char *name;
    std::string contents;
  } cases[] = {
      {"empty", ""},
      {"not riff", "RIFX" + Riff(fmt + data).substr(4)},
      {"not wave", Riff(fmt + data).replace(8, 4, "AVI ")},
      {"truncated header", Riff(fmt + data).substr(0, 30)},
      {"data before fmt", Riff(data + fmt)},
      {"no data chunk", Riff(fmt)},
      {"float format", Riff(Chunk("fmt ", FmtBody(3, 1, 8000, 32), 16) + data)},
      {"8 bits", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8), 16) + data)},
      {"three channels", Riff(Chunk("fmt ", FmtBody(1, 3, 8000, 16), 16) + data)},
      {"zero channels", Riff(Chunk("fmt ", FmtBody(1, 0, 8000, 16), 16) + data)},
      {"zero rate", Riff(Chunk("fmt ", FmtBody(1, 1, 0, 16), 16) + data)},
      {"short fmt", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16).substr(0, 12), 12) + data)},
      {"chunk past the end", Riff(fmt + Chunk("LIST", "", 0x7FFFFFF0))},
      {"too many chunks",
       [&] {
         std::string chunks = fmt;
         // The chunks are empty and well formed, so only their number can be the reason for the
         // refusal.
         for (int i = 0; i < 20; ++i)
           chunks += Chunk("junk", "", 0);
         return Riff(chunks + data);
       }()},
  };
  for (const Case &c : cases)
    EXPECT_FALSE(Open(c.contents)) << c.name;
  EXPECT_FALSE(
      WavReader::CreateFromFile(0, folder_.path() + "missing.wav", webrtc::Resampler::Create()));
}

TEST_F(WavReaderTest, ExtensibleFormatIsRead) {
  // 0xFFFE is the tag of the extensible format, whose fmt body is 40 bytes: the usual 16 and 24
  // more. The extension is left at zero here, so the test expects acceptance without a filled-in
  // sub-format.
  std::string ext = FmtBody(0xFFFE, 1, 8000, 16) + std::string(24, '\0');
  auto reader = Open(Riff(Chunk("fmt ", ext, 40) + Chunk("data", std::string(160, '\0'), 160)));
  EXPECT_TRUE(reader);
}

TEST(WavReaderMemoryTest, MemoryBlockGivesItsDuration) {
  // 320 bytes of 8 kHz mono: 20 ms.
  const std::string bytes = SampleBytes(Tone(400, 8000, 1, 160));
  auto reader = WavReader::CreateFromMemory(0, bytes.data(), bytes.size(), 8000, 1,
                                            webrtc::Resampler::Create());
  ASSERT_TRUE(reader);
  const std::vector<int16_t> tone = Tone(400, 8000, 1, 160);
  std::vector<int16_t> out(80);
  bool end = false;
  // At its own rate the block comes out unchanged, then silence follows.
  for (int half = 0; half < 2; ++half) {
    ASSERT_TRUE(reader->Read(out.data(), 80, 8000, &end));
    // The second read uses up the last sample and still reports no end: the flag is raised only
    // once silence has to be fed, which the third read does.
    EXPECT_FALSE(end);
    EXPECT_EQ(std::vector<int16_t>(tone.begin() + 80 * half, tone.begin() + 80 * half + 80), out);
  }
  ASSERT_TRUE(reader->Read(out.data(), 80, 8000, &end));
  EXPECT_TRUE(end);
  EXPECT_EQ(std::vector<int16_t>(80, 0), out);
  EXPECT_FALSE(WavReader::CreateFromMemory(0, bytes.data(), bytes.size(), 0, 1,
                                           webrtc::Resampler::Create()));
  EXPECT_FALSE(WavReader::CreateFromMemory(0, bytes.data(), bytes.size(), 8000, 3,
                                           webrtc::Resampler::Create()));
  EXPECT_FALSE(WavReader::CreateFromMemory(0, nullptr, 0, 8000, 1, webrtc::Resampler::Create()));
}

class Mp3DecoderTest : public ::testing::Test {
protected:
  // An MP3 of 1 s of 1 kHz at 22050 Hz mono, made by ffmpeg from a WAV of ours.
  std::string MakeMp3() {
    folder_.WriteFile("tone.wav", ToneWav(1000, 22050, 1, 22050));
    const std::string command = "ffmpeg -v quiet -y -i '" + folder_.path() +
                                "tone.wav' -codec:a libmp3lame -b:a 64k '" + folder_.path() +
                                "tone.mp3' </dev/null";
    // An empty result stands for a missing or failing encoder; the caller then skips instead of
    // failing.
    if (std::system(command.c_str()) != 0)
      return std::string();
    return folder_.ReadFile("tone.mp3");
  }

  talk_base::TempFolder folder_;
};

TEST_F(Mp3DecoderTest, DecodesAToneAndAHalfFile) {
  const std::string mp3 = MakeMp3();
  if (mp3.empty())
    GTEST_SKIP() << "ffmpeg with libmp3lame is missing (package ffmpeg)";
  DecodedSound sound;
  ASSERT_TRUE(DecodeMp3File(folder_.path() + "tone.mp3", &sound));
  EXPECT_EQ(22050, sound.sample_rate);
  EXPECT_EQ(1, sound.channels);
  // The margin allows for the padding that MP3 encoding adds around the sound.
  EXPECT_NEAR(22050.0, static_cast<double>(sound.samples.size()), 3000);
  const std::vector<int16_t> middle(sound.samples.begin() + 4000, sound.samples.begin() + 18000);
  EXPECT_EQ(1000, DominantFrequency(middle, 22050));

  DecodedSound half;
  const auto *bytes = reinterpret_cast<const uint8_t *>(mp3.data());
  // Half of the bytes will usually end inside a frame; decoding must still succeed and give what
  // came before the cut.
  ASSERT_TRUE(DecodeMp3(bytes, mp3.size() / 2, &half));
  EXPECT_LT(half.samples.size(), sound.samples.size());
}

TEST_F(Mp3DecoderTest, GarbageAndMissingFilesFail) {
  DecodedSound sound;
  std::string garbage(4096, '\0');
  for (size_t i = 0; i < garbage.size(); ++i)
    garbage[i] = static_cast<char>((i * 7919) % 251);
  EXPECT_FALSE(
      DecodeMp3(reinterpret_cast<const uint8_t *>(garbage.data()), garbage.size(), &sound));
  EXPECT_TRUE(sound.samples.empty());
  EXPECT_FALSE(DecodeMp3(nullptr, 0, &sound));
  EXPECT_FALSE(DecodeMp3File(folder_.path() + "missing.mp3", &sound));
  // A valid sound in another container must be refused as well.
  const std::string wav = ToneWav(440, 8000, 1, 800);
  EXPECT_FALSE(DecodeMp3(reinterpret_cast<const uint8_t *>(wav.data()), wav.size(), &sound));
}

} // namespace
} // namespace voip2
