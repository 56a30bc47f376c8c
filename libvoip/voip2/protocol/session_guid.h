// The 16-byte identifier of one call session, written on the wire as 32 lowercase hexadecimal
// digits. A plain value, usable on any thread.
#ifndef LIBVOIP_VOIP2_PROTOCOL_SESSION_GUID_H_
#define LIBVOIP_VOIP2_PROTOCOL_SESSION_GUID_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace im {

class SessionGuid {
public:
  static constexpr size_t kSize = 16;

  // The zero value: sixteen '0' characters (0x30), not sixteen zero bytes.
  SessionGuid();

  void Clear();
  bool IsZero() const;
  bool operator==(const SessionGuid &other) const;
  bool operator!=(const SessionGuid &other) const { return !(*this == other); }
  // Byte-wise unsigned order, for ordered maps.
  bool operator<(const SessionGuid &other) const;

  std::string ToString() const;
  // Reads up to 32 hexadecimal digits, high nibble first; a missing digit counts as 0 and text
  // after the 32nd character is ignored. False at the first other character, with the bytes
  // before it already written.
  bool FromString(const std::string &text);
  // The decimal id up to the first '@' as sixteen lowercase hexadecimal characters; the zero value
  // for an id that reads 0.
  void FromNumericId(const std::string &id);
  // Secure random bytes; false when the random source fails.
  bool Generate();

  // The raw 16 bytes, as the binary formats carry them.
  const uint8_t *data() const { return bytes_; }
  std::string Bytes() const;
  // False, changing nothing, unless `length` is exactly 16.
  bool FromBytes(const char *bytes, size_t length);

private:
  uint8_t bytes_[kSize];
};

} // namespace im

#endif // LIBVOIP_VOIP2_PROTOCOL_SESSION_GUID_H_
