// A fresh private folder under the system's temporary folder, removed with everything in it
// when the object is destroyed, unless it is to be kept (a failed run's logs). Removal uses the
// system's tree walk, not the code under test.
#ifndef TESTING_TEMP_FOLDER_H_
#define TESTING_TEMP_FOLDER_H_

#include <string>

namespace talk_base {

class TempFolder {
public:
  TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  ~TempFolder();

  // The folder's path with a trailing "/"; empty when it could not be made.
  const std::string &path() const { return path_; }
  // Writes a file below the folder; false on failure.
  bool WriteFile(const std::string &relative, const std::string &contents) const;
  // The contents of a file below the folder, or empty.
  std::string ReadFile(const std::string &relative) const;
  // The folder stays when the object goes.
  void Keep() { kept_ = true; }

private:
  std::string path_;
  bool kept_ = false;
};

} // namespace talk_base

#endif // TESTING_TEMP_FOLDER_H_
