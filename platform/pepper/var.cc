#include "platform/pepper/var.h"

#include <cstring>

#include "platform/pepper/c_interfaces.h"
#include "platform/pepper/module.h"

namespace pp {
namespace {

// The newest var interface the host has; 1.2 and 1.1 share their layout up to VarToUtf8.
struct VarInterface {
  const PPB_Var_1_1 *current = nullptr;
  const PPB_Var_1_0 *oldest = nullptr;
};

VarInterface FindVarInterface() {
  VarInterface found;
  found.current = BrowserInterface<PPB_Var_1_1>({PPB_VAR_INTERFACE_1_2, PPB_VAR_INTERFACE_1_1});
  if (!found.current)
    found.oldest = BrowserInterface<PPB_Var_1_0>({PPB_VAR_INTERFACE_1_0});
  return found;
}

bool IsCounted(const PP_Var &var) { return var.type >= PP_VARTYPE_STRING; }

void AddRef(const PP_Var &var) {
  if (!IsCounted(var))
    return;
  VarInterface vars = FindVarInterface();
  if (vars.current)
    vars.current->AddRef(var);
  else if (vars.oldest)
    vars.oldest->AddRef(var);
}

void Release(const PP_Var &var) {
  if (!IsCounted(var))
    return;
  VarInterface vars = FindVarInterface();
  if (vars.current)
    vars.current->Release(var);
  else if (vars.oldest)
    vars.oldest->Release(var);
}

PP_Var MakeString(const char *data, uint32_t length) {
  VarInterface vars = FindVarInterface();
  if (vars.current)
    return vars.current->VarFromUtf8(data, length);
  if (vars.oldest)
    return vars.oldest->VarFromUtf8(Module::Get()->pp_module(), data, length);
  PP_Var none{};
  none.type = PP_VARTYPE_NULL;
  return none;
}

PP_Var Plain(PP_VarType type) {
  PP_Var var{};
  var.type = type;
  return var;
}

} // namespace

Var::Var() : var_(Plain(PP_VARTYPE_UNDEFINED)) {}

Var::Var(Null) : var_(Plain(PP_VARTYPE_NULL)) {}

Var::Var(bool value) : var_(Plain(PP_VARTYPE_BOOL)) {
  var_.value.as_bool = value ? PP_TRUE : PP_FALSE;
}

Var::Var(int32_t value) : var_(Plain(PP_VARTYPE_INT32)) { var_.value.as_int = value; }

Var::Var(double value) : var_(Plain(PP_VARTYPE_DOUBLE)) { var_.value.as_double = value; }

Var::Var(const char *utf8)
    : var_(MakeString(utf8 ? utf8 : "", utf8 ? static_cast<uint32_t>(std::strlen(utf8)) : 0)) {}

Var::Var(const std::string &utf8)
    : var_(MakeString(utf8.data(), static_cast<uint32_t>(utf8.size()))) {}

Var::Var(const PP_Var &var) : var_(var) { AddRef(var_); }

Var::Var(const Var &other) : var_(other.var_) { AddRef(var_); }

Var &Var::operator=(const Var &other) {
  if (this != &other) {
    AddRef(other.var_);
    Release(var_);
    var_ = other.var_;
  }
  return *this;
}

Var::~Var() { Release(var_); }

int32_t Var::AsInt() const {
  if (is_int())
    return var_.value.as_int;
  if (is_double())
    return static_cast<int32_t>(var_.value.as_double);
  return 0;
}

double Var::AsDouble() const {
  if (is_double())
    return var_.value.as_double;
  if (is_int())
    return var_.value.as_int;
  return 0;
}

std::string Var::AsString() const {
  if (!is_string())
    return std::string();
  VarInterface vars = FindVarInterface();
  uint32_t length = 0;
  const char *text = nullptr;
  if (vars.current)
    text = vars.current->VarToUtf8(var_, &length);
  else if (vars.oldest)
    text = vars.oldest->VarToUtf8(var_, &length);
  return text ? std::string(text, length) : std::string();
}

} // namespace pp
