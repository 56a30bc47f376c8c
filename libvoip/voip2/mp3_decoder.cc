#include "libvoip/voip2/mp3_decoder.h"

#include <mpg123.h>

#include <memory>

#include "base/file_stream.h"

namespace voip2 {
namespace {

// Ring tones are short; these bound what a hostile file can make us hold.
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr size_t kMaxSamples = 48000 * 2 * 600;

struct HandleDeleter {
  void operator()(mpg123_handle *handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

bool InitLibrary() {
  static const bool ok = mpg123_init() == MPG123_OK;
  return ok;
}

} // namespace

bool DecodeMp3(const uint8_t *bytes, size_t length, DecodedSound *sound) {
  *sound = DecodedSound();
  if (!bytes || length == 0 || !InitLibrary())
    return false;
  int error = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
  if (!handle)
    return false;
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(handle.get());
  const long *rates = nullptr;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; ++i)
    mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(handle.get()) != MPG123_OK ||
      mpg123_feed(handle.get(), bytes, length) != MPG123_OK)
    return false;

  unsigned char buffer[16384];
  for (;;) {
    size_t done = 0;
    const int result = mpg123_read(handle.get(), buffer, sizeof(buffer), &done);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(handle.get(), &rate, &channels, &encoding);
      if (sound->sample_rate != 0 && (rate != sound->sample_rate || channels != sound->channels))
        break;
      sound->sample_rate = static_cast<int>(rate);
      sound->channels = channels;
      continue;
    }
    if (done > 0 && sound->sample_rate != 0) {
      const auto *samples = reinterpret_cast<const int16_t *>(buffer);
      sound->samples.insert(sound->samples.end(), samples, samples + done / 2);
      if (sound->samples.size() > kMaxSamples)
        break;
    }
    if (result != MPG123_OK)
      break; // MPG123_NEED_MORE: everything fed is decoded; anything else: damaged stream.
  }
  if (sound->samples.empty() || sound->sample_rate <= 0 || sound->channels < 1 ||
      sound->channels > 2) {
    *sound = DecodedSound();
    return false;
  }
  // Whole frames only.
  sound->samples.resize(sound->samples.size() - sound->samples.size() % sound->channels);
  return true;
}

bool DecodeMp3File(const std::string &path, DecodedSound *sound) {
  *sound = DecodedSound();
  size_t size = 0;
  if (!talk_base::FileStream::SizeOfFile(path, &size) || size == 0 || size > kMaxFileBytes)
    return false;
  talk_base::FileStream file;
  int error = 0;
  if (!file.Open(path, "rb", &error))
    return false;
  std::vector<uint8_t> bytes(size);
  size_t total = 0;
  while (total < size) {
    size_t read = 0;
    if (file.Read(bytes.data() + total, size - total, &read, &error) != talk_base::SR_SUCCESS ||
        read == 0)
      break;
    total += read;
  }
  return DecodeMp3(bytes.data(), total, sound);
}

} // namespace voip2
