#include "base/md5.h"

#include <algorithm>
#include <cstring>

#include "base/text_encoding.h"

namespace talk_base {

namespace {

// Per-step shift amounts and sine-derived constants of RFC 1321, section 3.4.
const uint8_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

uint32_t RotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

uint32_t LoadLittleEndian(const uint8_t *bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void StoreLittleEndian(uint32_t value, uint8_t *bytes) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i)
    words[i] = LoadLittleEndian(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int step = 0; step < 64; ++step) {
    uint32_t mixed;
    int word;
    switch (step / 16) {
    case 0:
      mixed = (b & c) | (~b & d);
      word = step;
      break;
    case 1:
      mixed = (d & b) | (~d & c);
      word = (5 * step + 1) % 16;
      break;
    case 2:
      mixed = b ^ c ^ d;
      word = (3 * step + 5) % 16;
      break;
    default:
      mixed = c ^ (b | ~d);
      word = (7 * step) % 16;
      break;
    }
    uint32_t rotated = RotateLeft(a + mixed + kSines[step] + words[word], kShifts[step]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

} // namespace

void MD5Init(MD5Context *context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->bit_count[0] = 0;
  context->bit_count[1] = 0;
}

void MD5Update(MD5Context *context, const void *data, uint32_t length) {
  if (length == 0)
    return;
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  size_t buffered = (context->bit_count[0] >> 3) & 0x3F;
  uint32_t low_bits = context->bit_count[0] + (length << 3);
  if (low_bits < context->bit_count[0])
    ++context->bit_count[1];
  context->bit_count[0] = low_bits;
  context->bit_count[1] += length >> 29;

  size_t remaining = length;
  if (buffered > 0) {
    size_t fill = 64 - buffered;
    if (remaining < fill) {
      std::memcpy(context->block + buffered, bytes, remaining);
      return;
    }
    std::memcpy(context->block + buffered, bytes, fill);
    Transform(context->state, context->block);
    bytes += fill;
    remaining -= fill;
  }
  for (; remaining >= 64; bytes += 64, remaining -= 64)
    Transform(context->state, bytes);
  if (remaining > 0)
    std::memcpy(context->block, bytes, remaining);
}

void MD5Final(uint8_t digest[kMD5DigestLength], MD5Context *context) {
  uint8_t length_bytes[8];
  StoreLittleEndian(context->bit_count[0], length_bytes);
  StoreLittleEndian(context->bit_count[1], length_bytes + 4);
  size_t buffered = (context->bit_count[0] >> 3) & 0x3F;
  // Pad with 0x80 and zeros to 56 bytes modulo 64, then the bit count.
  static const uint8_t kPadding[64] = {0x80};
  size_t pad_length = buffered < 56 ? 56 - buffered : 120 - buffered;
  MD5Update(context, kPadding, static_cast<uint32_t>(pad_length));
  MD5Update(context, length_bytes, 8);
  for (int i = 0; i < 4; ++i)
    StoreLittleEndian(context->state[i], digest + 4 * i);
  // volatile keeps the wipe from being optimised away as a dead store.
  volatile uint8_t *wipe = reinterpret_cast<volatile uint8_t *>(context);
  for (size_t i = 0; i < sizeof(*context); ++i)
    wipe[i] = 0;
}

std::string MD5Hex(const std::string &text) {
  MD5Context context;
  MD5Init(&context);
  // Fed in pieces so that texts beyond 4 GiB are hashed whole.
  size_t offset = 0;
  do {
    size_t piece = std::min<size_t>(text.size() - offset, 0x40000000);
    MD5Update(&context, text.data() + offset, static_cast<uint32_t>(piece));
    offset += piece;
  } while (offset < text.size());
  uint8_t digest[kMD5DigestLength];
  MD5Final(digest, &context);
  return hex_encode(reinterpret_cast<const char *>(digest), sizeof(digest));
}

} // namespace talk_base
