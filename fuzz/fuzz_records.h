// Splits one fuzz input into records: a control byte, a 2-byte big-endian length and that many
// bytes. Targets whose modules keep state from packet to packet build it from the records of a
// single input, so that every finding replays from its input alone.
#ifndef FUZZ_FUZZ_RECORDS_H_
#define FUZZ_FUZZ_RECORDS_H_

#include <cstddef>
#include <cstdint>

class FuzzRecords {
public:
  FuzzRecords(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  // The next whole record; false at the end of the input or at a record that runs past it.
  bool Next(uint8_t *control, const uint8_t **bytes, size_t *length) {
    if (size_ - offset_ < 3)
      return false;
    const size_t claimed = (size_t{data_[offset_ + 1]} << 8) | data_[offset_ + 2];
    if (claimed > size_ - offset_ - 3)
      return false;
    *control = data_[offset_];
    *bytes = data_ + offset_ + 3;
    *length = claimed;
    offset_ += 3 + claimed;
    return true;
  }

private:
  const uint8_t *const data_;
  const size_t size_;
  size_t offset_ = 0;
};

#endif // FUZZ_FUZZ_RECORDS_H_
