// Linux stand-in for the system's run-time library loading and per-thread last error: libraries
// are the ones the stand-ins register by name, each answering its entry points; the registry is
// process-wide and any thread may use it.
#ifndef PLATFORM_KERNEL32_LIBRARY_LOADER_H_
#define PLATFORM_KERNEL32_LIBRARY_LOADER_H_

#include <cstdint>

using HMODULE = void *;
using FARPROC = void (*)();

// Null (last error 126) for a library no stand-in registered, or one made unavailable.
HMODULE LoadLibraryA(const char *name);
int FreeLibrary(HMODULE module);
// Null for an entry point the library does not have.
FARPROC GetProcAddress(HMODULE module, const char *name);
uint32_t GetLastError();
void SetLastError(uint32_t error);

namespace kernel32 {

using EntryPointLookup = FARPROC (*)(const char *name);
// Makes `name` (any letter case) loadable; answers true so that a header can register at start.
bool RegisterLibrary(const char *name, EntryPointLookup lookup);
// Makes a registered library fail to load, or load again, for tests of loading rules.
void SetLibraryAvailable(const char *name, bool available);

} // namespace kernel32

#endif // PLATFORM_KERNEL32_LIBRARY_LOADER_H_
