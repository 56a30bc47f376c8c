/*
 * Stores copies of strings under increasing ids and counts references to them under one lock. Vars
 * of another type, and ids no longer listed, pass through AddRef and Release without effect.
 */
#include "platform/pepper_browser/var_table.h"

namespace pepper_browser {

PP_Var VarTable::MakeString(const char *data, uint32_t length) {
  std::lock_guard<std::mutex> hold(lock_);
  PP_Var var{};
  var.type = PP_VARTYPE_STRING;
  var.value.as_id = next_id_++;
  // Null data gives an empty string whatever the length; otherwise length bytes are copied,
  // embedded zeros included.
  strings_[var.value.as_id] = Entry{std::string(data ? data : "", data ? length : 0), 1};
  return var;
}

void VarTable::AddRef(const PP_Var &var) {
  if (var.type != PP_VARTYPE_STRING)
    return;
  std::lock_guard<std::mutex> hold(lock_);
  auto found = strings_.find(var.value.as_id);
  if (found != strings_.end())
    ++found->second.references;
}

void VarTable::Release(const PP_Var &var) {
  if (var.type != PP_VARTYPE_STRING)
    return;
  std::lock_guard<std::mutex> hold(lock_);
  auto found = strings_.find(var.value.as_id);
  if (found != strings_.end() && --found->second.references <= 0)
    strings_.erase(found);
}

const char *VarTable::Text(const PP_Var &var, uint32_t *length) {
  if (length)
    *length = 0;
  if (var.type != PP_VARTYPE_STRING)
    return nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  auto found = strings_.find(var.value.as_id);
  if (found == strings_.end())
    return nullptr;
  if (length)
    *length = static_cast<uint32_t>(found->second.text.size());
  // Used after the lock is gone: map nodes stay put when other strings come and go, but the last
  // Release frees this text.
  return found->second.text.c_str();
}

size_t VarTable::size() {
  std::lock_guard<std::mutex> hold(lock_);
  return strings_.size();
}

} // namespace pepper_browser
