#pragma once
// A runtime error of compiled code: number n is the language error -20000 - n, described by
// entry n of string list 159.
#include "runtime/VErrorQz_generic.h"

constexpr nexa::sLONG kCompiledRuntimeErrorBase = -20000;
constexpr nexa::sLONG kCompiledRuntimeErrorList = 159;

class VErrorQz_compiler_runtime : public nexa::VErrorBase {
 public:
  explicit VErrorQz_compiler_runtime(nexa::sLONG n);

  nexa::sLONG GetRuntimeErrorNumber() const;
  void GetErrorDescription(nexa::VString& out) const override;
  void GetActionDescription(nexa::VString& out) const override { out.Clear(); }
};
