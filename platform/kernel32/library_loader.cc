/*
 * Keeps a process-wide table of named libraries behind one mutex and uses the address of a table
 * record as the module handle. LoadLibraryA finds a record by name; GetProcAddress goes from the
 * handle back to the record and asks its lookup function for the entry point. The last error
 * belongs to the calling thread and is written here by a failed load or by SetLastError, so a
 * successful load leaves the earlier value.
 */
#include "platform/kernel32/library_loader.h"

#include <deque>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

constexpr uint32_t kModuleNotFound = 126;

struct Library {
  std::string name;
  kernel32::EntryPointLookup lookup;
  bool available;
};

// Built on first use, so a registration made while other units are still initialising finds a live
// mutex.
std::mutex &RegistryLock() {
  static std::mutex lock;
  return lock;
}
// Records are never removed and never move, so a handle stays valid for the process.
std::deque<Library> &Registry() {
  static std::deque<Library> libraries;
  return libraries;
}

// The caller must hold RegistryLock. Letter case is ignored, so "MF.DLL" finds "mf.dll".
Library *Find(const char *name) {
  for (Library &library : Registry())
    if (strcasecmp(library.name.c_str(), name) == 0)
      return &library;
  return nullptr;
}

thread_local uint32_t last_error = 0;

} // namespace

namespace kernel32 {

bool RegisterLibrary(const char *name, EntryPointLookup lookup) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  // Registering a name again swaps the lookup in place, which keeps handles already given out and
  // the availability setting.
  if (Library *known = Find(name))
    known->lookup = lookup;
  else
    Registry().push_back(Library{name, lookup, true});
  return true;
}

void SetLibraryAvailable(const char *name, bool available) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  if (Library *known = Find(name))
    known->available = available;
}

} // namespace kernel32

HMODULE LoadLibraryA(const char *name) {
  if (name != nullptr) {
    std::lock_guard<std::mutex> hold(RegistryLock());
    Library *library = Find(name);
    if (library != nullptr && library->available)
      return library;
  }
  last_error = kModuleNotFound;
  return nullptr;
}

int FreeLibrary(HMODULE module) { return module != nullptr; }

FARPROC GetProcAddress(HMODULE module, const char *name) {
  if (module == nullptr || name == nullptr)
    return nullptr;
  // The lookup is copied under the lock and called after it is released. The Media Foundation
  // lookup takes its own settings lock, and SetMissingLibrary holds that one while it enters the
  // registry, so calling with both held here could deadlock.
  kernel32::EntryPointLookup lookup;
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    lookup = static_cast<Library *>(module)->lookup;
  }
  return lookup(name);
}

uint32_t GetLastError() { return last_error; }

void SetLastError(uint32_t error) { last_error = error; }
