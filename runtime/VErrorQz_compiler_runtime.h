#pragma once
#include "runtime/VErrorQz_generic.h"

// A runtime error of compiled code: code -20000 - n, described by entry n of string list 159;
// no action.
class VErrorQz_compiler_runtime : public nexa::VErrorBase {
 public:
  static constexpr nexa::sWORD kFirstCode = -20000;
  static constexpr nexa::sLONG kTextList = 159;

  explicit VErrorQz_compiler_runtime(nexa::sWORD code);

  // The n of code -20000 - n.
  nexa::sLONG GetRuntimeErrorNumber() const;
  void GetErrorDescription(nexa::VString& out) const override;
  void GetActionDescription(nexa::VString& out) const override;
};
