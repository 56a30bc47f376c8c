// The engine's work directory: where the voice engine's files and packet captures go. Set once by
// the factory under its lock; read from any thread.
#ifndef LIBVOIP_VOIP2_WORK_DIRECTORY_H_
#define LIBVOIP_VOIP2_WORK_DIRECTORY_H_

#include <string>

namespace voip2 {

// The data path as a folder (a delimiter appended when missing), created when it does not exist.
// False when it cannot be made or is not a directory.
bool PrepareWorkDirectory(const std::string &data_path, std::string *directory);

void SetWorkDirectory(const std::string &directory);
// Empty until the factory set it.
std::string GetWorkDirectory();

} // namespace voip2

#endif // LIBVOIP_VOIP2_WORK_DIRECTORY_H_
