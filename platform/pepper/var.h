// A page value: plain numbers and booleans held here, strings held by the host and reference
// counted. Any thread.
#ifndef PLATFORM_PEPPER_VAR_H_
#define PLATFORM_PEPPER_VAR_H_

#include <string>

#include "platform/pepper/c_types.h"

namespace pp {

class Var {
public:
  struct Null {};

  Var();
  explicit Var(Null);
  explicit Var(bool value);
  explicit Var(int32_t value);
  explicit Var(double value);
  explicit Var(const char *utf8);
  explicit Var(const std::string &utf8);
  // Takes a reference of its own on the host's value.
  explicit Var(const PP_Var &var);
  Var(const Var &other);
  Var &operator=(const Var &other);
  ~Var();

  bool is_undefined() const { return var_.type == PP_VARTYPE_UNDEFINED; }
  bool is_null() const { return var_.type == PP_VARTYPE_NULL; }
  bool is_bool() const { return var_.type == PP_VARTYPE_BOOL; }
  bool is_int() const { return var_.type == PP_VARTYPE_INT32; }
  bool is_double() const { return var_.type == PP_VARTYPE_DOUBLE; }
  bool is_string() const { return var_.type == PP_VARTYPE_STRING; }

  bool AsBool() const { return is_bool() && var_.value.as_bool == PP_TRUE; }
  int32_t AsInt() const;
  double AsDouble() const;
  // Empty for anything but a string.
  std::string AsString() const;

  const PP_Var &pp_var() const { return var_; }

private:
  PP_Var var_;
};

} // namespace pp

#endif // PLATFORM_PEPPER_VAR_H_
