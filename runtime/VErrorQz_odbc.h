#pragma once
#include "runtime/VErrorQz_generic.h"

// An error of an ODBC source: "ODBC error " (or "SQL error " for the native code 9918), the
// native code, ". " and the source's message; the action is the given text.
class VErrorQz_odbc : public nexa::VErrorBase {
 public:
  static constexpr nexa::sLONG kSQLNativeCode = 9918;

  VErrorQz_odbc(nexa::VError error, nexa::sLONG nativeCode, const nexa::VString& message, const nexa::VString& actionText);

  void GetErrorDescription(nexa::VString& out) const override;
  void GetActionDescription(nexa::VString& out) const override;
  const nexa::VString& GetMessage() const { return fMessage; }

 private:
  nexa::VString fMessage;
  nexa::VString fActionText;
};

// An error of an SQL statement: the description is the engine's message, taken as it stands (it
// is never a template); with the statement, the failing part start..end is highlighted.
class VErrorQz_SQL : public VErrorQz_formula {
 public:
  VErrorQz_SQL(nexa::VError error, const nexa::VString& message, const nexa::VString& statement, nexa::sLONG start,
               nexa::sLONG end);
  VErrorQz_SQL(nexa::VError error, const nexa::VString& message);

  void GetErrorDescription(nexa::VString& out) const override;

 private:
  nexa::VString fMessage;
};
