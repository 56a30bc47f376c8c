// The host's string values by id, reference counted. Any thread.
#ifndef PLATFORM_PEPPER_BROWSER_VAR_TABLE_H_
#define PLATFORM_PEPPER_BROWSER_VAR_TABLE_H_

#include <map>
#include <mutex>
#include <string>

#include "platform/pepper/c_types.h"

namespace pepper_browser {

class VarTable {
public:
  PP_Var MakeString(const char *data, uint32_t length);
  void AddRef(const PP_Var &var);
  void Release(const PP_Var &var);
  // The text stays valid while the var lives; null for anything but a live string.
  const char *Text(const PP_Var &var, uint32_t *length);
  size_t size();

private:
  struct Entry {
    std::string text;
    int references;
  };
  std::mutex lock_;
  std::map<int64_t, Entry> strings_;
  int64_t next_id_ = 1;
};

} // namespace pepper_browser

#endif // PLATFORM_PEPPER_BROWSER_VAR_TABLE_H_
