// Holder of a secret text (a proxy or account password) that callers read only by copying it
// out. A value, used on one thread at a time.
#ifndef BASE_CRYPT_STRING_H_
#define BASE_CRYPT_STRING_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace talk_base {

class CryptStringImpl {
public:
  virtual ~CryptStringImpl() = default;
  virtual size_t GetLength() const = 0;
  virtual void CopyTo(char *dest, bool null_terminate) const = 0;
  virtual std::string UrlEncode() const = 0;
  virtual std::unique_ptr<CryptStringImpl> Copy() const = 0;
  virtual void CopyRawTo(std::vector<unsigned char> *dest) const = 0;
};

class EmptyCryptStringImpl : public CryptStringImpl {
public:
  size_t GetLength() const override { return 0; }
  void CopyTo(char *dest, bool null_terminate) const override;
  std::string UrlEncode() const override { return std::string(); }
  std::unique_ptr<CryptStringImpl> Copy() const override;
  void CopyRawTo(std::vector<unsigned char> *dest) const override { dest->clear(); }
};

// Keeps the text in memory as it is; wipes it when destroyed.
class InsecureCryptStringImpl : public CryptStringImpl {
public:
  InsecureCryptStringImpl() = default;
  explicit InsecureCryptStringImpl(const std::string &text) : text_(text) {}
  ~InsecureCryptStringImpl() override;

  std::string &password() { return text_; }
  const std::string &password() const { return text_; }

  size_t GetLength() const override { return text_.size(); }
  void CopyTo(char *dest, bool null_terminate) const override;
  std::string UrlEncode() const override { return text_; }
  std::unique_ptr<CryptStringImpl> Copy() const override;
  void CopyRawTo(std::vector<unsigned char> *dest) const override;

private:
  std::string text_;
};

// Owns one implementation; copies clone it, so every holder has its own.
class CryptString {
public:
  CryptString();
  explicit CryptString(const CryptStringImpl &impl);
  CryptString(const CryptString &other);
  CryptString &operator=(const CryptString &other);
  ~CryptString();

  size_t GetLength() const { return impl_->GetLength(); }
  void CopyTo(char *dest, bool null_terminate) const { impl_->CopyTo(dest, null_terminate); }
  std::string UrlEncode() const { return impl_->UrlEncode(); }
  void CopyRawTo(std::vector<unsigned char> *dest) const { impl_->CopyRawTo(dest); }
  void Clear();

private:
  std::unique_ptr<CryptStringImpl> impl_;
};

} // namespace talk_base

#endif // BASE_CRYPT_STRING_H_
