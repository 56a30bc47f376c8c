/*
 * Drives the encoder over frames of an I420 sequence and gives tests the means to judge the
 * result. TestEncoder owns the encoder's two memory blocks; a successful picture adds its bytes to
 * the stream and its planes to the reconstruction. Psnr and FirstDifference compare such a
 * reconstruction with another sequence, while TraceHeaders turns a stream into name and value
 * pairs that ValuesOf filters. A SlicePool has to fill the configuration before a TestEncoder
 * copies it.
 */
#include "video/h264/encoder/encoder_test_support.h"

#include "video/h264/encoder/sw_h264_encoder_inspect.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

TestEncoder::TestEncoder(const SwH264EncoderConfig &config) : config_(config) {
  size_t persistent = 0, scratch = 0;
  result_ = SwH264EncoderQuerySizes(&config, &persistent, &scratch);
  if (result_ != 0)
    return;
  persistent_.assign(persistent, 0);
  // The 16 spare bytes let EncodePicture move the start up to a 16-byte boundary without losing
  // any of the requested size.
  scratch_.assign(scratch + 16, 0);
  result_ = SwH264EncoderInit(persistent_.data(), &config);
}

int32_t TestEncoder::Encode(const std::vector<uint8_t> &sequence, int index,
                            const SwH264FrameParams &params) {
  return EncodePicture(sequence, index, &params);
}

int32_t TestEncoder::EncodeWithoutParams(const std::vector<uint8_t> &sequence, int index) {
  return EncodePicture(sequence, index, nullptr);
}

int32_t TestEncoder::EncodePicture(const std::vector<uint8_t> &sequence, int index,
                                   const SwH264FrameParams *params) {
  const int w = config_.width, h = config_.height;
  // For 16x16 this is 384 bytes, 256 of luma and two chroma planes of 64, so index 2 covers bytes
  // 768 to 1151.
  const size_t frame = static_cast<size_t>(w) * h * 3 / 2;
  // The caller's planes, padded to whole macroblocks when the size allows it in place.
  std::vector<uint8_t> planes(sequence.begin() + static_cast<long>(frame * index),
                              sequence.begin() + static_cast<long>(frame * (index + 1)));
  SwH264Picture picture;
  picture.planes[0] = planes.data();
  picture.planes[1] = planes.data() + w * h;
  picture.planes[2] = planes.data() + w * h + (w / 2) * (h / 2);
  picture.strides[0] = w;
  picture.strides[1] = picture.strides[2] = w / 2;
  const uint8_t *nal = nullptr;
  int32_t length = 0;
  // An address 5 past a boundary gains 11; an aligned one gains 0, because the outer % 16 turns 16
  // into 0.
  uint8_t *scratch =
      scratch_.data() + ((16 - reinterpret_cast<uintptr_t>(scratch_.data()) % 16) % 16);
  const int32_t result =
      SwH264EncodeFrame(persistent_.data(), scratch, params, &picture, &nal, &length);
  // A failed picture leaves last_output_, stream_ and reconstruction_ as they were.
  if (result != 0)
    return result;
  last_output_.assign(nal, nal + length);
  stream_.insert(stream_.end(), nal, nal + length);
  // Without copy_input the encoder reconstructs in the planes it was handed, which are a local
  // copy, so the sequence stays intact; otherwise the picture is fetched through the persistent
  // block.
  if (!config_.copy_input) {
    reconstruction_.insert(reconstruction_.end(), planes.begin(), planes.end());
  } else {
    std::vector<uint8_t> copy(frame);
    SwH264EncoderReconstruction(persistent_.data(), copy.data());
    reconstruction_.insert(reconstruction_.end(), copy.begin(), copy.end());
  }
  return 0;
}

double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (a.size() != b.size() || a.empty())
    return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  // Equal inputs would divide by zero below, so 99 stands for a perfect match.
  if (sum == 0)
    return 99;
  // With every sample off by 1 this is 10 * log10(65025), about 48.1.
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

std::string FirstDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                            int height) {
  if (a.size() != b.size())
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  const size_t frame = static_cast<size_t>(width) * height * 3 / 2;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i])
      continue;
    // With 16x16 pictures, i = 714 gives f = 1 and o = 330, which is 74 bytes past the luma: plane
    // 2, c = 10, position (2, 1).
    const size_t f = i / frame, o = i % frame;
    const size_t luma = static_cast<size_t>(width) * height;
    int plane = 0, x, y;
    if (o < luma) {
      x = static_cast<int>(o % width);
      y = static_cast<int>(o / width);
    } else {
      const size_t c = (o - luma) % (luma / 4);
      plane = o - luma < luma / 4 ? 1 : 2;
      x = static_cast<int>(c % (width / 2));
      y = static_cast<int>(c / (width / 2));
    }
    return "frame " + std::to_string(f) + " plane " + std::to_string(plane) + " (" +
           std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(a[i]) + " vs " +
           std::to_string(b[i]);
  }
  return "none";
}

std::vector<uint8_t> MakeLavfiVideo(const std::string &source, int width, int height, int frames) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array.
  char folder[] = "/tmp/h264_lavfi_XXXXXX";
  if (!mkdtemp(folder))
    return {};
  const std::string dir = folder;
  // A source may bring options of its own ("cellauto=random_seed=1").
  const char *joint = source.find('=') == std::string::npos ? "=" : ":";
  const std::string command = "ffmpeg -nostdin -v error -f lavfi -i " + source + joint +
                              "size=" + std::to_string(width) + "x" + std::to_string(height) +
                              ":rate=25 -frames:v " + std::to_string(frames) +
                              " -pix_fmt yuv420p -f rawvideo -y " + dir + "/out.yuv";
  std::vector<uint8_t> video;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(dir + "/out.yuv", std::ios::binary);
    video.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Runs whether ffmpeg succeeded or not; after a failure the returned video is empty.
  std::system(("rm -rf " + dir).c_str());
  return video;
}

std::vector<std::pair<std::string, int64_t>> TraceHeaders(const std::vector<uint8_t> &stream) {
  char folder[] = "/tmp/h264_trace_XXXXXX";
  if (!mkdtemp(folder))
    return {};
  const std::string dir = folder;
  {
    // The inner scope closes the file, and so flushes it, before ffmpeg opens it.
    std::ofstream out(dir + "/in.264", std::ios::binary);
    out.write(reinterpret_cast<const char *>(stream.data()),
              static_cast<std::streamsize>(stream.size()));
  }
  const std::string command = "ffmpeg -nostdin -v info -i " + dir +
                              "/in.264 -c copy -bsf:v trace_headers -f null - 2>" + dir +
                              "/trace.txt";
  std::vector<std::pair<std::string, int64_t>> trace;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(dir + "/trace.txt");
    std::string line;
    // "[trace_headers @ 0x...] 24          level_idc        00001010 = 10"
    while (std::getline(in, line)) {
      if (line.rfind("[trace_headers", 0) != 0)
        continue;
      // The value follows the last " = "; trace lines without one carry no value and are skipped.
      const size_t equals = line.rfind(" = ");
      if (equals == std::string::npos)
        continue;
      // The first ] ends the prefix, so the sample line above yields position 24, name level_idc
      // and value 10.
      std::istringstream fields(line.substr(line.find(']') + 1));
      std::string position, name;
      fields >> position >> name;
      trace.emplace_back(name, std::strtoll(line.c_str() + equals + 3, nullptr, 10));
    }
  }
  std::system(("rm -rf " + dir).c_str());
  return trace;
}

std::vector<int64_t> ValuesOf(const std::vector<std::pair<std::string, int64_t>> &trace,
                              const std::string &name) {
  std::vector<int64_t> values;
  for (const auto &[element, value] : trace)
    if (element == name)
      values.push_back(value);
  return values;
}

// The configuration receives a plain pointer to the pool, so this object must outlive every
// encoder run that uses it. Below two slices the configuration is left untouched.
SlicePool::SlicePool(int slices, SwH264EncoderConfig *config) : slices_(slices) {
  if (slices < 2)
    return;
  pool_ = SwH264ThreadPoolCreate(slices);
  config->thread_count = slices;
  config->pool = pool_;
  config->run_jobs = SwH264ThreadPoolRun;
}

SlicePool::~SlicePool() {
  // The count must be the one the pool was created with, hence the const member.
  if (pool_)
    SwH264ThreadPoolDestroy(pool_, slices_);
}
