// The Node.js addon: registers the module "namecase" when the library is loaded and exports the
// function flex(name, sex, case, kind, language). Runs on the JavaScript thread that calls it.
#include <node.h>
#include <v8.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "namecase/cp1251.h"
#include "namecase/namecase.h"

namespace namecase {
namespace {

// What a truncating conversion of the host's CPU gives for NaN, infinities and numbers out of
// range: a value no caller can mean, so such a sex counts as male and such a language as none.
constexpr int32_t kIndefiniteInteger = std::numeric_limits<int32_t>::min();

int32_t TruncateToInt32(double value) {
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0)
    return kIndefiniteInteger;
  return static_cast<int32_t>(value);
}

int32_t IntegerArgument(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  v8::TryCatch try_catch(context->GetIsolate());
  double number = 0;
  if (!value->NumberValue(context).To(&number))
    return kIndefiniteInteger;
  return TruncateToInt32(number);
}

// The argument's text as a JavaScript string; empty when its conversion throws.
v8::MaybeLocal<v8::String> TextArgument(v8::Local<v8::Context> context,
                                        v8::Local<v8::Value> value) {
  v8::TryCatch try_catch(context->GetIsolate());
  return value->ToString(context);
}

// The cp1251 form of a string, or false when it has a character that cp1251 lacks (a zero
// character included: it would cut the text short).
bool ToCp1251(v8::Isolate *isolate, v8::Local<v8::String> text, std::vector<char> *out) {
  const v8::String::Utf8Value utf8(isolate, text);
  if (*utf8 == nullptr)
    return false;
  const auto length = static_cast<size_t>(utf8.length());
  if (std::memchr(*utf8, '\0', length) != nullptr)
    return false;
  out->assign(length + 1, '\0');
  return Utf8ToCp1251(*utf8, out->data(), length) == 1;
}

void Flex(const v8::FunctionCallbackInfo<v8::Value> &args) {
  v8::Isolate *isolate = args.GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();

  v8::Local<v8::String> name;
  if (!TextArgument(context, args[0]).ToLocal(&name)) {
    args.GetReturnValue().SetEmptyString();
    return;
  }
  args.GetReturnValue().Set(name); // every unusable value leaves the name as it came
  // Each UTF-16 unit of a name that cp1251 can hold is one byte: a longer one is past the limit,
  // and is not worth converting.
  if (static_cast<size_t>(name->Length()) > kMaxNameBytes)
    return;

  v8::Local<v8::String> case_text;
  v8::Local<v8::String> kind_text;
  std::vector<char> name_cp1251;
  std::vector<char> case_cp1251;
  std::vector<char> kind_cp1251;
  if (!TextArgument(context, args[2]).ToLocal(&case_text) ||
      !TextArgument(context, args[3]).ToLocal(&kind_text) ||
      !ToCp1251(isolate, name, &name_cp1251) || !ToCp1251(isolate, case_text, &case_cp1251) ||
      !ToCp1251(isolate, kind_text, &kind_cp1251))
    return;
  const int32_t sex = IntegerArgument(context, args[1]);
  const int32_t language = IntegerArgument(context, args[4]);

  bool declined = false;
  const std::unique_ptr<char[]> result =
      DeclineName(name_cp1251.data(), std::strlen(name_cp1251.data()), case_cp1251.data(), sex,
                  kind_cp1251.data(), language, &declined);
  if (!declined)
    return;
  const std::string utf8 = Cp1251ToUtf8(result.get());
  v8::Local<v8::String> declined_text;
  if (v8::String::NewFromUtf8(isolate, utf8.data(), v8::NewStringType::kNormal,
                              static_cast<int>(utf8.size()))
          .ToLocal(&declined_text))
    args.GetReturnValue().Set(declined_text);
}

void Initialize(v8::Local<v8::Object> exports, v8::Local<v8::Value> /*module*/, void * /*priv*/) {
  v8::Isolate *isolate = v8::Isolate::GetCurrent();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Function> flex;
  v8::Local<v8::String> flex_name;
  if (!v8::FunctionTemplate::New(isolate, Flex)->GetFunction(context).ToLocal(&flex) ||
      !v8::String::NewFromUtf8(isolate, "flex").ToLocal(&flex_name))
    return;
  flex->SetName(flex_name);
  static_cast<void>(exports->Set(context, flex_name, flex).FromMaybe(false));
}

// Node.js refuses a module whose record carries another version than its own, so the record
// carries the version of the headers it is built against.
node::node_module namecase_module = {
    NODE_MODULE_VERSION, // module version
    0,                   // flags
    nullptr,             // library handle
    "..\\index",         // source file name
    Initialize,          // registration function
    nullptr,             // context-aware registration function
    "namecase",          // module name
    nullptr,             // private data
    nullptr,             // link
};

void RegisterNamecase() { node::node_module_register(&namecase_module); }

} // namespace
} // namespace namecase

// The registration function's address, exported and placed among the load-time initialisers so
// that loading the library registers the module.
extern "C" {
__attribute__((visibility("default"), used,
               section(".init_array"))) void (*_register_namecase_)() = namecase::RegisterNamecase;
}
