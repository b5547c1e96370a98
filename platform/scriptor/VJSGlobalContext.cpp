#include "platform/scriptor/VJSGlobalContext.h"

#include <duktape.h>

#include <string>

#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VReal.h"

namespace nexa {

namespace {

VString StackString(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  const char* text = duk_safe_to_lstring(ctx, index, &length);
  VString out;
  out.FromUTF8(std::string_view(text ? text : "", text ? length : 0));
  return out;
}

// The value on top of the stack as a toolbox value; null for undefined and null.
VValueSingle* TopValue(duk_context* ctx) {
  switch (duk_get_type(ctx, -1)) {
    case DUK_TYPE_BOOLEAN: return new VBoolean(duk_get_boolean(ctx, -1) != 0);
    case DUK_TYPE_NUMBER: return new VReal(duk_get_number(ctx, -1));
    case DUK_TYPE_STRING: return new VString(StackString(ctx, -1));
    case DUK_TYPE_OBJECT: {
      if (duk_is_function(ctx, -1)) return new VString(StackString(ctx, -1));
      duk_dup_top(ctx);
      const char* json = duk_json_encode(ctx, -1);
      auto* text = new VString;
      text->FromUTF8(json ? json : "");
      duk_pop(ctx);
      return text;
    }
    default: return nullptr;
  }
}

// The program's function a script calls: kept in a hidden property of the script function.
duk_ret_t CallNative(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  std::vector<VString> arguments;
  for (duk_idx_t i = 0; i < count; ++i) arguments.push_back(StackString(ctx, i));
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, "\xFF" "native");
  auto* function = static_cast<VJSGlobalContext::NativeFunction*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  const std::string answer = function ? (*function)(arguments).ToUTF8() : std::string();
  duk_push_lstring(ctx, answer.data(), answer.size());
  return 1;
}

}  // namespace

void VJSGlobalContext::DefineFunction(const VString& name, NativeFunction function) {
  fFunctions.push_back(std::make_unique<NativeFunction>(std::move(function)));
  duk_context* ctx = fHeap;
  duk_push_global_object(ctx);
  duk_push_c_function(ctx, CallNative, DUK_VARARGS);
  duk_push_pointer(ctx, fFunctions.back().get());
  duk_put_prop_string(ctx, -2, "\xFF" "native");
  const std::string key = name.ToUTF8();
  duk_put_prop_lstring(ctx, -2, key.data(), key.size());
  duk_pop(ctx);
}

VJSGlobalContext* VJSGlobalContext::Create() {
  duk_context* heap = duk_create_heap_default();
  return heap ? new VJSGlobalContext(heap) : nullptr;
}

VJSGlobalContext::~VJSGlobalContext() { duk_destroy_heap(fHeap); }

bool VJSGlobalContext::EvaluateScript(const VString& script, const VString* url, VValueSingle** outValue,
                                      VString* outException) {
  if (outValue) *outValue = nullptr;
  duk_context* ctx = fHeap;
  const std::string source = script.ToUTF8();
  duk_push_lstring(ctx, source.data(), source.size());
  const std::string name = url ? url->ToUTF8() : std::string("eval");
  duk_push_lstring(ctx, name.data(), name.size());
  // Compiling and running are both protected: a syntax error or a throw comes back as the error
  // value on the stack, never as a jump out of this call.
  bool ran = duk_pcompile(ctx, DUK_COMPILE_EVAL) == 0 && duk_pcall(ctx, 0) == DUK_EXEC_SUCCESS;
  if (ran) {
    if (outValue) *outValue = TopValue(ctx);
  } else if (outException) {
    *outException = StackString(ctx, -1);
  }
  duk_pop(ctx);
  return ran;
}

}  // namespace nexa
