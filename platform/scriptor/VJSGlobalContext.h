#pragma once
// JavaScript contexts, on the duktape engine: each context is a heap of its own with its global
// object, kept between evaluations.
#include <functional>
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

struct duk_hthread;

namespace nexa {

class VValueSingle;

class VJSGlobalContext : public VRefCountable {
 public:
  // Null when the engine cannot start.
  static VJSGlobalContext* Create();

  // Runs the script (the URL names it in error messages; null for none). True when it ran to
  // its end; its value then comes back as a new text, real or Boolean the caller owns (null for
  // undefined and null; objects and arrays as their JSON text). False when it does not compile
  // or throws, with the exception's text.
  bool EvaluateScript(const VString& script, const VString* url, VValueSingle** outValue,
                      VString* outException = nullptr);

  // A global function of the scripts that calls back into the program: it gets the arguments as
  // texts (as the script would convert them) and answers a text.
  using NativeFunction = std::function<VString(const std::vector<VString>& arguments)>;
  void DefineFunction(const VString& name, NativeFunction function);

 protected:
  ~VJSGlobalContext() override;

 private:
  explicit VJSGlobalContext(duk_hthread* heap) : fHeap(heap) {}
  duk_hthread* fHeap;
  std::vector<std::unique_ptr<NativeFunction>> fFunctions;
};

}  // namespace nexa
