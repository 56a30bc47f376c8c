/*
 * Produces test streams and decodes them in two independent ways. MakeSourceVideo feeds
 * EncodeWithX264, whose stream goes to DecodeWithFfmpeg or DecodeWithOurs; both return tightly
 * packed, cropped I420 frames, so tests can compare them byte for byte. The external tools run
 * through the shell on files in a scratch folder that lives as long as the call, and a failed step
 * yields an empty vector. SplitNalUnits and JoinNalUnits let tests drop or alter units in between.
 */
#include "video/h264/decoder/test_streams.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "video/h264/decoder/sw_h264_decoder.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string &path) {
  // A file that cannot be opened reads as empty, the same result callers give for a failed tool.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  // The stream closes on return, so the file is fully written before a command reads it.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder removed with the object.
class ScratchFolder {
public:
  ScratchFolder() {
    // mkdtemp replaces the X characters in place, so this must be a writable array. On failure the
    // path stays empty, which callers test for.
    char name[] = "/tmp/h264_test_XXXXXX";
    if (mkdtemp(name))
      path_ = name;
  }
  ~ScratchFolder() {
    if (!path_.empty())
      std::system(("rm -rf " + path_).c_str());
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

// True only when the shell ran and the command exited with status 0.
bool Run(const std::string &command) { return std::system(command.c_str()) == 0; }

} // namespace

bool HaveStreamTools() {
  // Looks the tools up on the path without starting them.
  return Run("command -v x264 >/dev/null 2>&1") && Run("command -v ffmpeg >/dev/null 2>&1");
}

std::vector<uint8_t> MakeSourceVideo(int width, int height, int frames, int variant) {
  std::vector<uint8_t> yuv;
  // The seed depends only on the variant, so equal arguments give equal bytes. The generator steps
  // once per sample, which makes the noise depend on the order in which samples are visited.
  uint32_t seed = 12345 + variant;
  for (int t = 0; t < frames; ++t) {
    auto sample = [&](int x, int y, int plane) {
      // Positions count in quarter samples, so luma pans by 6/4 = 1.5 samples across and 3/4 down
      // per frame, giving fractional motion.
      const int fx = x * 4 + t * (plane ? 3 : 6) + variant * 40;
      const int fy = y * 4 + t * (plane ? 2 : 3);
      // Adds a gradient, a checkerboard of 6x5 luma samples and a fine texture. The mask wraps the
      // sum, which leaves hard edges.
      int v = ((fx * 7 + fy * 3) / 8 + ((fx / 24 + fy / 20) % 2) * 60 + (fx * fy / 512) % 40) & 255;
      seed = seed * 1103515245u + 12345u;
      // Noise runs from -4 to 4, so the value can reach -4 or 259 and is clamped on return.
      v += static_cast<int>((seed >> 16) % 9) - 4;
      // The block moves 5 samples per frame and wraps before its 32 columns leave the picture. At
      // width 176 it wraps at 144, so frame 29 puts it at 1. Widths up to 40 keep it at 0.
      const int bx = (t * 5) % (width > 40 ? width - 32 : 1);
      if (!plane && x >= bx && x < bx + 32 && y >= height / 3 && y < height / 3 + 24)
        v = 235;
      return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        yuv.push_back(sample(x, y, 0));
    for (int p = 1; p <= 2; ++p)
      for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x)
          yuv.push_back(sample(x * 2, y * 2, p));
  }
  return yuv;
}

std::vector<uint8_t> EncodeWithX264(const std::vector<uint8_t> &yuv, int width, int height,
                                    const std::string &options) {
  ScratchFolder dir;
  if (dir.path().empty())
    return {};
  WriteFile(dir.path() + "/in.yuv", yuv);
  const std::string command =
      "x264 --quiet --profile baseline --threads 1 --demuxer raw --input-csp i420 --input-res " +
      std::to_string(width) + "x" + std::to_string(height) + " --fps 25 " + options + " -o " +
      dir.path() + "/out.264 " + dir.path() + "/in.yuv >/dev/null 2>&1";
  if (!Run(command))
    return {};
  // The file is read into the result before the destructor of dir removes the folder.
  return ReadFile(dir.path() + "/out.264");
}

std::vector<uint8_t> DecodeWithFfmpeg(const std::vector<uint8_t> &stream, std::string *messages) {
  ScratchFolder dir;
  if (dir.path().empty())
    return {};
  WriteFile(dir.path() + "/in.264", stream);
  // Every decoded picture comes out once: no frame-rate conversion drops or repeats any.
  if (!Run("ffmpeg -nostdin -v error -threads 1 -i " + dir.path() +
           "/in.264 -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -y " + dir.path() +
           "/out.yuv 2>" + dir.path() + "/messages.txt"))
    return {};
  // Reached only when ffmpeg exits with 0; after a failure the caller's string is left as it was.
  if (messages) {
    const std::vector<uint8_t> text = ReadFile(dir.path() + "/messages.txt");
    messages->assign(text.begin(), text.end());
  }
  return ReadFile(dir.path() + "/out.yuv");
}

DecodedStream DecodeWithOurs(const std::vector<uint8_t> &stream, bool unitPerCall,
                             int32_t noOutputReordering) {
  DecodedStream decoded;
  SwH264DecoderInstance *decoder = nullptr;
  if (SwH264DecoderInit(&decoder, noOutputReordering, 0) != 0)
    return decoded;
  // Copies the waiting pictures out and appends their cropped planes. As in a plain drain loop,
  // only the first call carries the flush.
  auto drain = [&](int32_t flush) {
    SwH264OutputPicture picture;
    SwH264StreamInfo info;
    while (SwH264DecoderNextPicture(decoder, &picture, flush) == 2) {
      flush = 0;
      if (SwH264DecoderGetInfo(decoder, &info) != 0)
        continue;
      const uint32_t left = info.cropped ? info.cropLeft : 0;
      const uint32_t top = info.cropped ? info.cropTop : 0;
      const uint32_t w = info.cropped ? info.cropWidth : info.width;
      const uint32_t h = info.cropped ? info.cropHeight : info.height;
      const uint8_t *luma = picture.planes;
      // The planes lie back to back with no row padding: for 176x144, Cb starts at 25344 and Cr at
      // 31680.
      const uint8_t *cb = luma + info.width * info.height;
      const uint8_t *cr = cb + info.width * info.height / 4;
      for (uint32_t y = 0; y < h; ++y) {
        const uint8_t *row = luma + (top + y) * info.width + left;
        decoded.frames.insert(decoded.frames.end(), row, row + w);
      }
      for (const uint8_t *plane : {cb, cr})
        for (uint32_t y = 0; y < h / 2; ++y) {
          // Chroma has half the resolution, so crop offsets are halved: a top crop of 8 luma rows
          // skips 4 chroma rows.
          const uint8_t *row = plane + (top / 2 + y) * (info.width / 2) + left / 2;
          decoded.frames.insert(decoded.frames.end(), row, row + w / 2);
        }
      ++decoded.pictures;
      decoded.concealedMbs += picture.concealedMbs;
    }
  };
  std::vector<std::vector<uint8_t>> pieces;
  if (unitPerCall)
    pieces = SplitNalUnits(stream);
  else
    pieces.push_back(stream);
  uint32_t pictureId = 0;
  for (std::vector<uint8_t> &piece : pieces) {
    SwH264DecodeInput input = {piece.data(), static_cast<uint32_t>(piece.size()), 0, 0};
    while (input.size > 0) {
      // Every call takes a new id, even one that yields no picture, so ids rise but may skip
      // between pictures.
      input.pictureId = pictureId++;
      SwH264DecodeOutput output = {nullptr};
      const int32_t result = SwH264DecoderDecode(decoder, &input, &output);
      decoded.results.push_back(result);
      // The error code is already recorded. The rest of this piece is given up, but with one unit
      // per piece the following units are still fed.
      if (result < 0)
        break;
      drain(0);
      // The size must shrink before data moves, as the difference needs the old pointer. When
      // nothing was consumed, the same bytes are offered again.
      input.size -= static_cast<uint32_t>(output.next - input.data);
      input.data = output.next;
    }
  }
  drain(1);
  SwH264DecoderRelease(decoder);
  return decoded;
}

std::vector<std::vector<uint8_t>> SplitNalUnits(const std::vector<uint8_t> &stream) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 2 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      // A zero just before 00 00 01 belongs to a four-byte start code, so the unit starts there.
      // Further zeros stay at the end of the previous unit, and bytes before the first start code
      // are dropped.
      starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  std::vector<std::vector<uint8_t>> units;
  for (size_t n = 0; n < starts.size(); ++n) {
    const size_t end = n + 1 < starts.size() ? starts[n + 1] : stream.size();
    units.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(starts[n]),
                       stream.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return units;
}

std::vector<uint8_t> JoinNalUnits(const std::vector<std::vector<uint8_t>> &units) {
  std::vector<uint8_t> stream;
  for (const std::vector<uint8_t> &unit : units)
    stream.insert(stream.end(), unit.begin(), unit.end());
  return stream;
}
