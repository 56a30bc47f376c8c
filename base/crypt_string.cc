#include "base/crypt_string.h"

#include <string.h>

#include <cstring>

namespace talk_base {

void EmptyCryptStringImpl::CopyTo(char *dest, bool null_terminate) const {
  if (null_terminate) {
    *dest = '\0';
  }
}

std::unique_ptr<CryptStringImpl> EmptyCryptStringImpl::Copy() const {
  return std::make_unique<EmptyCryptStringImpl>();
}

InsecureCryptStringImpl::~InsecureCryptStringImpl() {
  // Earlier storage of a string that grew is out of reach; the final text is wiped.
  explicit_bzero(&text_[0], text_.size());
}

void InsecureCryptStringImpl::CopyTo(char *dest, bool null_terminate) const {
  std::memcpy(dest, text_.data(), text_.size());
  if (null_terminate) {
    dest[text_.size()] = '\0';
  }
}

std::unique_ptr<CryptStringImpl> InsecureCryptStringImpl::Copy() const {
  return std::make_unique<InsecureCryptStringImpl>(text_);
}

void InsecureCryptStringImpl::CopyRawTo(std::vector<unsigned char> *dest) const {
  dest->assign(text_.begin(), text_.end());
}

CryptString::CryptString() : impl_(std::make_unique<EmptyCryptStringImpl>()) {}

CryptString::CryptString(const CryptStringImpl &impl) : impl_(impl.Copy()) {}

CryptString::CryptString(const CryptString &other) : impl_(other.impl_->Copy()) {}

CryptString &CryptString::operator=(const CryptString &other) {
  if (this != &other) {
    impl_ = other.impl_->Copy();
  }
  return *this;
}

CryptString::~CryptString() = default;

void CryptString::Clear() { impl_ = std::make_unique<EmptyCryptStringImpl>(); }

} // namespace talk_base
