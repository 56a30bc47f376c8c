#include "base/base64.h"

#include <array>
#include <cstdint>

namespace talk_base {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Classes of input bytes besides the symbol values 0-63.
constexpr uint8_t kPadClass = 0xFD;
constexpr uint8_t kSpaceClass = 0xFE;
constexpr uint8_t kIllegalClass = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto &entry : table)
    entry = kIllegalClass;
  for (uint8_t value = 0; value < 64; ++value)
    table[static_cast<unsigned char>(kAlphabet[value])] = value;
  table[static_cast<unsigned char>(kPad)] = kPadClass;
  for (unsigned char c : {'\t', '\n', '\v', '\f', '\r', ' '})
    table[c] = kSpaceClass;
  return table;
}

constexpr std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();

// Up to four symbol values read from one quantum of the input.
struct Quantum {
  uint8_t symbols[4] = {};
  size_t count = 0;
  bool padded = false;
};

// Collects the next quantum from data[*position], advancing *position past what it used.
Quantum NextQuantum(const char *data, size_t length, int flags, size_t *position) {
  const int parse = flags & Base64::DO_PARSE_MASK;
  const bool pad_forbidden = (flags & Base64::DO_PAD_MASK) == Base64::DO_PAD_NO;
  Quantum quantum;
  size_t pads = 0;
  size_t first_pad = 0;
  size_t at = *position;
  while (quantum.count < 4 && at < length) {
    uint8_t cls = kDecodeTable[static_cast<unsigned char>(data[at])];
    if (cls == kIllegalClass || (cls == kPadClass && pad_forbidden)) {
      if (parse != Base64::DO_PARSE_ANY)
        break;
    } else if (cls == kSpaceClass) {
      if (parse == Base64::DO_PARSE_STRICT)
        break;
    } else if (cls == kPadClass) {
      if (quantum.count < 2 || quantum.count + pads >= 4) {
        if (parse != Base64::DO_PARSE_ANY)
          break;
      } else {
        if (pads == 0)
          first_pad = at;
        ++pads;
      }
    } else {
      if (pads > 0) {
        if (parse != Base64::DO_PARSE_ANY)
          break;
        pads = 0;
      }
      quantum.symbols[quantum.count++] = cls;
    }
    ++at;
  }
  quantum.padded = pads > 0 && quantum.count + pads == 4;
  if (pads > 0 && !quantum.padded)
    at = first_pad;
  *position = at;
  return quantum;
}

} // namespace

void Base64::EncodeFromArray(const void *data, size_t length, std::string *result) {
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  result->clear();
  result->reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    *result += kAlphabet[(group >> 18) & 0x3F];
    *result += kAlphabet[(group >> 12) & 0x3F];
    *result += kAlphabet[(group >> 6) & 0x3F];
    *result += kAlphabet[group & 0x3F];
  }
  if (i < length) {
    bool two = i + 1 < length;
    uint32_t group = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    *result += kAlphabet[(group >> 18) & 0x3F];
    *result += kAlphabet[(group >> 12) & 0x3F];
    *result += two ? kAlphabet[(group >> 6) & 0x3F] : kPad;
    *result += kPad;
  }
}

std::string Base64::Encode(const std::string &data) {
  std::string result;
  EncodeFromArray(data.data(), data.size(), &result);
  return result;
}

bool Base64::DecodeFromArray(const char *data, size_t length, int flags, std::string *result,
                             size_t *data_used) {
  result->clear();
  result->reserve(length);
  const int padding = flags & DO_PAD_MASK;
  const int termination = flags & DO_TERM_MASK;
  bool success = true;
  size_t position = 0;
  while (position < length) {
    Quantum q = NextQuantum(data, length, flags, &position);
    const uint8_t *s = q.symbols;
    uint8_t unused_bits = 0;
    switch (q.count) {
    case 4:
      *result += static_cast<char>((s[0] << 2) | (s[1] >> 4));
      *result += static_cast<char>(((s[1] << 4) & 0xF0) | (s[2] >> 2));
      *result += static_cast<char>(((s[2] << 6) & 0xC0) | s[3]);
      continue;
    case 3:
      *result += static_cast<char>((s[0] << 2) | (s[1] >> 4));
      *result += static_cast<char>(((s[1] << 4) & 0xF0) | (s[2] >> 2));
      unused_bits = s[2] & 0x03;
      break;
    case 2:
      *result += static_cast<char>((s[0] << 2) | (s[1] >> 4));
      unused_bits = s[1] & 0x0F;
      break;
    case 1:
      unused_bits = s[0];
      break;
    default:
      break;
    }
    // A short quantum ends the input. An empty one (only white space or a stop before any
    // symbol) has nothing that padding could complete.
    if (termination != DO_TERM_ANY && unused_bits != 0)
      success = false;
    if (padding == DO_PAD_YES && q.count > 0 && !q.padded)
      success = false;
    break;
  }
  if (termination == DO_TERM_BUFFER && position != length)
    success = false;
  if (data_used != nullptr)
    *data_used = position;
  return success;
}

bool Base64::Decode(const std::string &data, int flags, std::string *result, size_t *data_used) {
  return DecodeFromArray(data.data(), data.size(), flags, result, data_used);
}

} // namespace talk_base
